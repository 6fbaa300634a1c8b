#include "tiposPostgres.h"

namespace {

TipoColumnaPg columna(Oid tipo, ClaseSql tipoSql, const char *nombre, FormaBinaria forma)
{
    return {clasificarTipo(tipoSql, QString::fromLatin1(nombre)), forma, tipo, false};
}

// Texts of no bounded length are character large objects, as psqlODBC shows text and
// xml; so are varchar and char longer than 255 (tipoConLongitud).
TipoColumnaPg textoLargo(Oid tipo, const char *nombre, FormaBinaria forma = FormaBinaria::texto)
{
    return columna(tipo, ClaseSql::textoLargo, nombre, forma);
}

TipoColumnaPg cadena(Oid tipo, FormaBinaria forma)
{
    return columna(tipo, ClaseSql::cadena, "", forma);
}

} // namespace

std::optional<TipoColumnaPg> tipoIncorporado(Oid tipo)
{
    switch (tipo) {
    case 16:
        return columna(tipo, ClaseSql::booleano, "bool", FormaBinaria::booleano);
    case 17:
        return columna(tipo, ClaseSql::binarioLargo, "bytea", FormaBinaria::bytea);
    case 18:
        return cadena(tipo, FormaBinaria::caracter);
    case 19:   // name
    case 705:  // unknown
    case 1042: // bpchar
    case 1043: // varchar
        return cadena(tipo, FormaBinaria::texto);
    case 20:
        return columna(tipo, ClaseSql::entero8, "int8", FormaBinaria::entero8);
    case 21:
        return columna(tipo, ClaseSql::entero2, "int2", FormaBinaria::entero2);
    case 23:
        return columna(tipo, ClaseSql::entero4, "int4", FormaBinaria::entero4);
    case 25:
        return textoLargo(tipo, "text");
    case 26: // oid
    case 28: // xid
    case 29: // cid
        return columna(tipo, ClaseSql::entero4, "oid", FormaBinaria::sinSigno4);
    case 114: // json and jsonb: strings, as psqlODBC showed them (settings rely on it)
        return cadena(tipo, FormaBinaria::texto);
    case 142:
        return textoLargo(tipo, "xml");
    case 700:
        return columna(tipo, ClaseSql::real, "float4", FormaBinaria::real4);
    case 701:
        return columna(tipo, ClaseSql::doble, "float8", FormaBinaria::real8);
    case 790: // money: its text follows lc_monetary
        return columna(tipo, ClaseSql::flotante, "money", FormaBinaria::servidor);
    case 1082:
        return columna(tipo, ClaseSql::fecha, "date", FormaBinaria::fecha);
    case 1083:
        return columna(tipo, ClaseSql::hora, "time", FormaBinaria::hora);
    case 1114:
        return columna(tipo, ClaseSql::fechaHora, "timestamp", FormaBinaria::marcaTiempo);
    case 1184:
        return columna(tipo, ClaseSql::fechaHora, "timestamptz", FormaBinaria::marcaTiempoZona);
    case 1700:
        return columna(tipo, ClaseSql::numerico, "numeric", FormaBinaria::numerico);
    case 2950:
        return columna(tipo, ClaseSql::guid, "uuid", FormaBinaria::uuid);
    case 3802:
        return cadena(tipo, FormaBinaria::jsonb);
    case 2278: // void (SELECT pg_sleep(0)): no bytes, shown as an empty text
        return cadena(tipo, FormaBinaria::texto);
    default:
        return std::nullopt;
    }
}

TipoColumnaPg tipoDeCatalogo(Oid tipo, const QByteArray &nombre, char clase, Oid base)
{
    if (clase == 'd') {
        // The "lo" extension's domain over oid names a large object, as psqlODBC reads it.
        if (nombre == "lo" && base == 26) {
            TipoColumnaPg objeto = columna(base, ClaseSql::binarioLargo, "lo", FormaBinaria::sinSigno4);
            objeto.objetoGrande = true;
            return objeto;
        }
        if (const auto incorporado = tipoIncorporado(base))
            return *incorporado;
        return cadena(base, FormaBinaria::servidor);
    }
    if (clase == 'e') // an enum's binary form is its label
        return cadena(tipo, FormaBinaria::texto);
    if (clase == 'b' && nombre == "citext") // a string through psqlODBC too
        return cadena(tipo, FormaBinaria::texto);
    return cadena(tipo, FormaBinaria::servidor);
}

TipoColumnaPg tipoConLongitud(const TipoColumnaPg &tipo, Oid oid, int modificador)
{
    // psqlODBC's MaxVarcharSize (255): longer varchar and char were memos, and settings
    // saved against such a column rely on it. The modifier holds the length plus 4.
    constexpr int cabecera = 4;
    if ((oid == 1043 || oid == 1042) && modificador - cabecera > 255)
        return textoLargo(oid, "", tipo.forma);
    return tipo;
}
