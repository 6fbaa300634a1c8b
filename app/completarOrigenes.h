#pragma once

#include "origenesDatos.h"

#include <QList>
#include <functional>

class QLineEdit;

// The box offers as completions the data sources the driver manager knows, each with its
// driver beside it; a name is still typed freely. The list is read again each time the box
// takes the focus (a data source defined meanwhile shows up); Down shows it whole.
void ofrecerOrigenesDatos(QLineEdit *caja,
                          std::function<QList<OrigenDatos>()> listar = listarOrigenesDatos);
