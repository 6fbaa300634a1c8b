#pragma once

#include <QString>

// The kind of a result column, from the class of its SQL type and the data source's name for
// the type.
struct TipoCampo {
    QString nombre;         // "String", "Integer", …, "Memo", "Blob"
    bool lob = false;       // a large-object kind
    bool textoLob = false;  // a large object holding text ("Memo")
};

// The SQL types the engines report, by the standard's names; each engine maps its own.
enum class ClaseSql {
    otra,
    cadena,
    textoLargo,
    binario,
    binarioVariable,
    binarioLargo,
    entero1,
    entero2,
    entero4,
    entero8,
    booleano,
    real,
    flotante,
    doble,
    numerico,
    decimal,
    fecha,
    hora,
    fechaHora,
    guid
};

TipoCampo clasificarTipo(ClaseSql clase, const QString &nombreTipo);

// Kinds whose values read best right-aligned in the grid.
bool esTipoNumerico(const QString &nombreTipo);

// A one-bit value (MariaDB's BIT(1), ODBC's SQL_BIT) as "0" or "1", however its driver hands
// it over: the byte itself, or nothing for a zero byte that ends a C string. Any other text
// is returned as it is.
QString textoDeUnBit(const QString &texto);
