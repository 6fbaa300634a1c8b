#include "posicionFilas.h"

#include "registroPerdido.h"

bool PosicionFilas::colocar(qint64 numero)
{
    if (numero < 0 || (total && numero >= *total))
        return false;
    if (numero == fila && filaEnMano())
        return true;
    // Behind the cursor, or its rows no longer coming: run the statement again.
    if (numero <= fila || !filasPendientes())
        ejecutarOtraVez();
    while (fila < numero) {
        if (!traerFila()) {
            agotada = true;
            total = fila + 1;
            return false;
        }
        ++fila;
    }
    return true;
}

void PosicionFilas::colocarExistente(qint64 numero)
{
    if (!colocar(numero))
        registroPerdido();
}

void PosicionFilas::ejecutarDesdeCero()
{
    total.reset();
    ejecutarOtraVez();
}

void PosicionFilas::ejecutarOtraVez()
{
    // Should it fail, the cursor stands before the first row and the next read tries again.
    soltarFilas();
    ejecutarDeNuevo();
}

void PosicionFilas::soltarFilas() noexcept
{
    fila = -1;
    agotada = false;
}

void PosicionFilas::sinFilas() noexcept
{
    agotada = true;
    total = fila + 1;
}
