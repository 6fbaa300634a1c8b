#pragma once

// The kind (as the query shows it) of MariaDB/MySQL result columns, and the text of their
// values: both as the MariaDB ODBC driver gives them through the ODBC engine.

#include "tiposCampo.h"

#include <QByteArray>
#include <QString>
#include <mysql.h>

// How a column's value turns into the text the grid shows.
enum class FormaMariadb {
    texto,   // the client library's text of the value, as is
    binario, // bytes shown as upper-case hexadecimal digits
    bit,     // BIT(1): "0" or "1"
};

struct TipoColumnaMariadb {
    TipoCampo campo;
    FormaMariadb forma = FormaMariadb::texto;
    enum_field_types tipoLectura = MYSQL_TYPE_STRING; // the buffer type a value is read as
};

TipoColumnaMariadb tipoDeCampo(const MYSQL_FIELD &campo);

// The grid's text of a value read as tipoLectura.
QString textoDeValor(const TipoColumnaMariadb &tipo, const char *datos, unsigned long longitud);
