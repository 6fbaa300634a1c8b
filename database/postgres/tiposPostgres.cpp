#include "tiposPostgres.h"

#include <sqlext.h>
#include <sqlucode.h>

namespace {

TipoColumnaPg columna(Oid tipo, SQLSMALLINT tipoSql, const char *nombre, FormaBinaria forma)
{
    return {clasificarTipo(tipoSql, QString::fromLatin1(nombre)), forma, tipo, false};
}

// Texts of no bounded length are character large objects, as psqlODBC shows text and
// xml; a declared length makes a plain string, however long (psqlODBC shows 256 and more
// as a memo only because of its MaxVarcharSize setting).
TipoColumnaPg textoLargo(Oid tipo, const char *nombre, FormaBinaria forma = FormaBinaria::texto)
{
    return columna(tipo, SQL_LONGVARCHAR, nombre, forma);
}

TipoColumnaPg cadena(Oid tipo, FormaBinaria forma)
{
    return columna(tipo, SQL_VARCHAR, "", forma);
}

} // namespace

std::optional<TipoColumnaPg> tipoIncorporado(Oid tipo)
{
    switch (tipo) {
    case 16:
        return columna(tipo, SQL_BIT, "bool", FormaBinaria::booleano);
    case 17:
        return columna(tipo, SQL_LONGVARBINARY, "bytea", FormaBinaria::bytea);
    case 18:
        return cadena(tipo, FormaBinaria::caracter);
    case 19:   // name
    case 705:  // unknown
    case 1042: // bpchar
    case 1043: // varchar
        return cadena(tipo, FormaBinaria::texto);
    case 20:
        return columna(tipo, SQL_BIGINT, "int8", FormaBinaria::entero8);
    case 21:
        return columna(tipo, SQL_SMALLINT, "int2", FormaBinaria::entero2);
    case 23:
        return columna(tipo, SQL_INTEGER, "int4", FormaBinaria::entero4);
    case 25:
        return textoLargo(tipo, "text");
    case 26: // oid
    case 28: // xid
    case 29: // cid
        return columna(tipo, SQL_INTEGER, "oid", FormaBinaria::sinSigno4);
    case 114:
        return textoLargo(tipo, "json");
    case 142:
        return textoLargo(tipo, "xml");
    case 700:
        return columna(tipo, SQL_REAL, "float4", FormaBinaria::real4);
    case 701:
        return columna(tipo, SQL_DOUBLE, "float8", FormaBinaria::real8);
    case 790: // money: its text follows lc_monetary
        return columna(tipo, SQL_FLOAT, "money", FormaBinaria::servidor);
    case 1082:
        return columna(tipo, SQL_TYPE_DATE, "date", FormaBinaria::fecha);
    case 1083:
        return columna(tipo, SQL_TYPE_TIME, "time", FormaBinaria::hora);
    case 1114:
        return columna(tipo, SQL_TYPE_TIMESTAMP, "timestamp", FormaBinaria::marcaTiempo);
    case 1184:
        return columna(tipo, SQL_TYPE_TIMESTAMP, "timestamptz", FormaBinaria::marcaTiempoZona);
    case 1700:
        return columna(tipo, SQL_NUMERIC, "numeric", FormaBinaria::numerico);
    case 2950:
        return columna(tipo, SQL_GUID, "uuid", FormaBinaria::uuid);
    case 3802:
        return textoLargo(tipo, "jsonb", FormaBinaria::jsonb);
    default:
        return std::nullopt;
    }
}

TipoColumnaPg tipoDeCatalogo(Oid tipo, const QByteArray &nombre, char clase, Oid base)
{
    if (clase == 'd') {
        // The "lo" extension's domain over oid names a large object, as psqlODBC reads it.
        if (nombre == "lo" && base == 26) {
            TipoColumnaPg objeto = columna(base, SQL_LONGVARBINARY, "lo", FormaBinaria::sinSigno4);
            objeto.objetoGrande = true;
            return objeto;
        }
        if (const auto incorporado = tipoIncorporado(base))
            return *incorporado;
        return cadena(base, FormaBinaria::servidor);
    }
    if (clase == 'e') // an enum's binary form is its label
        return cadena(tipo, FormaBinaria::texto);
    if (clase == 'b' && nombre == "citext")
        return textoLargo(tipo, "text");
    return cadena(tipo, FormaBinaria::servidor);
}
