#pragma once

// The kind (as the query shows it) and the binary form of PostgreSQL column types.

#include "tiposCampo.h"
#include "valoresPostgres.h"

#include <QByteArray>
#include <optional>
#include <postgres_ext.h>

struct TipoColumnaPg {
    TipoCampo campo;
    FormaBinaria forma = FormaBinaria::servidor;
    Oid tipoValor = InvalidOid; // the type whose binary form the values have
    bool objetoGrande = false;  // "lo": the value is a large object's oid
};

// A type built into every server; nullopt when the catalogue must be asked.
std::optional<TipoColumnaPg> tipoIncorporado(Oid tipo);

// A type as the catalogue describes it: its name, pg_type.typtype and, for a domain, its
// base type. The server reports a domain as its base type; only a table column's declared
// type can be one.
TipoColumnaPg tipoDeCatalogo(Oid tipo, const QByteArray &nombre, char clase, Oid base);

// The kind of a column of type oid with the server's type modifier (PQfmod): a varchar or
// char longer than 255 is a memo.
TipoColumnaPg tipoConLongitud(const TipoColumnaPg &tipo, Oid oid, int modificador);
