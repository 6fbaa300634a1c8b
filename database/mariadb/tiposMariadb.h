#pragma once

// The kind (as the query shows it) of MariaDB/MySQL result columns, and the text of their
// values: both as the MariaDB ODBC driver gives them through the ODBC engine.

#include "tiposCampo.h"

#include <QByteArray>
#include <QString>
#include <mysql.h>

struct TipoColumnaMariadb {
    TipoCampo campo;
    // The buffer type a value is read as: the client library's text of numbers and dates
    // (the driver's too), the bytes themselves of binary strings, BIT and large objects.
    enum_field_types tipoLectura = MYSQL_TYPE_STRING;
};

TipoColumnaMariadb tipoDeCampo(const MYSQL_FIELD &campo);

// The grid's text of a value read as its tipoLectura. The driver hands every value over as a
// C string in UTF-8: it ends at the first NUL, and binary strings and BIT values show their
// bytes read as UTF-8 (where the driver fails on bytes that are no UTF-8, they show U+FFFD).
QString textoDeValor(const char *datos, unsigned long longitud);
