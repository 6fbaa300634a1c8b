#pragma once

#include "rutasPrograma.h"

#include <QString>
#include <functional>

// The thirteen settings as the window's controls hold them (number boxes as their text).
struct Ajustes {
    QString campoLob;             // 1  txtNombreCampoCLOB
    QString rutaDestino;          // 2  txtRuta
    QString campoNombreDocumento; // 3  txtNombreCampoDocumento
    bool reemplazar = false;      // 4  opReemplazar
    bool sinDuplicados = true;    // 5  opAsignacionSinDuplicados
    bool separar = false;         // 6  opSepararDocumentos
    QString posInicio;            // 7  txtDiscriminarPosInicio
    QString nCaracteres;          // 8  txtDiscriminarnCaracteres
    QString usuario;              // 9  txtUsuario
    QString contrasena;           // 10 txtContrasena (protected store)
    QString odbc;                 // 11 txtODBC
    QString nombreBd;             // 12 txtBD
    QString blobSize;             // 13 txtBlobSize
};

// Reads the thirteen settings of rutas' settings file in order, with their defaults; never fails.
Ajustes cargarAjustes(const RutasPrograma &rutas);

// Writes the thirteen settings in order; throws std::runtime_error at the first failure,
// leaving the earlier ones written. When the protected store cannot be reached, the password
// is not written anywhere: a plain value the settings file already holds stays (unless the
// password was emptied), and avisoAlmacen gets a message to show when the password typed is
// not that value; the save goes on.
void guardarAjustes(const RutasPrograma &rutas, const Ajustes &ajustes,
                    const std::function<void(const QString &)> &avisoAlmacen);
