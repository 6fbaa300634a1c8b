/*
 * Throws a fixed std::runtime_error on every call, so control never returns.
 */
#include "registroPerdido.h"

#include <stdexcept>

void registroPerdido()
{
    throw std::runtime_error("tcConsulta: Record not found: the result changed");
}
