#pragma once

#include <QString>
#include <sql.h>

// The kind of a result column, from its SQL type and the data source's name for the type.
struct TipoCampo {
    QString nombre;         // "String", "Integer", …, "Memo", "Blob"
    bool lob = false;       // a large-object kind
    bool textoLob = false;  // a large object holding text ("Memo")
};

TipoCampo clasificarTipo(SQLSMALLINT tipoSql, const QString &nombreTipo);

// Kinds whose values read best right-aligned in the grid.
bool esTipoNumerico(const QString &nombreTipo);
