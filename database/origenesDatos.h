#pragma once

#include <QList>
#include <QString>

// A data source the driver manager knows, with the driver it names.
struct OrigenDatos {
    QString nombre;
    QString controlador;
};

// The user's data sources, then the system's (a name defined in both once, as the user's,
// which is the one a connection uses); empty when the driver manager cannot be asked.
QList<OrigenDatos> listarOrigenesDatos();
