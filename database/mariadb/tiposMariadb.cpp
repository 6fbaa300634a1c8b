/*
 * Turns the metadata of a MariaDB/MySQL result column into the class and type name the grid works
 * with, and the bytes of a value into text. comoDriver maps the field to a pair; tipoDeCampo hands
 * that pair to clasificarTipo and chooses the buffer type for reading. textoDeValor then decodes
 * what was read. Nothing here keeps state between calls.
 */
#include "tiposMariadb.h"

#include <cstring>

namespace {

constexpr unsigned int juegoBinario = 63; // the "binary" character set: bytes, not text

// The SQL type class and the type name the MariaDB ODBC driver reports for a field.
std::pair<ClaseSql, const char *> comoDriver(const MYSQL_FIELD &c)
{
    // Number and date columns report this character set too, so the flag is consulted only in the
    // string and blob branches.
    const bool binario = c.charsetnr == juegoBinario;
    switch (c.type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return {ClaseSql::decimal, "decimal"};
    case MYSQL_TYPE_NULL:
        return {ClaseSql::cadena, "null"};
    case MYSQL_TYPE_TINY:
        return (c.flags & NUM_FLAG) ? std::pair{ClaseSql::entero1, "tinyint"} : std::pair{ClaseSql::cadena, "char"};
    case MYSQL_TYPE_SHORT:
        return {ClaseSql::entero2, "smallint"};
    case MYSQL_TYPE_YEAR:
        return {ClaseSql::entero2, "year"};
    case MYSQL_TYPE_LONG:
        return {ClaseSql::entero4, "integer"};
    case MYSQL_TYPE_INT24:
        return {ClaseSql::entero4, "mediumint"};
    case MYSQL_TYPE_LONGLONG:
        return {ClaseSql::entero8, "bigint"};
    case MYSQL_TYPE_FLOAT:
        return {ClaseSql::real, "float"};
    case MYSQL_TYPE_DOUBLE:
        return {ClaseSql::doble, "double"};
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        return {ClaseSql::fechaHora, "timestamp"};
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
        return {ClaseSql::fechaHora, "datetime"};
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return {ClaseSql::fecha, "date"};
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        return {ClaseSql::hora, "time"};
    // For BIT, length counts bits: BIT(1) becomes booleano, BIT(8) binario.
    case MYSQL_TYPE_BIT:
        return c.length > 1 ? std::pair{ClaseSql::binario, "bit"} : std::pair{ClaseSql::booleano, "bit"};
    case MYSQL_TYPE_TINY_BLOB:
        return binario ? std::pair{ClaseSql::binarioLargo, "tinyblob"} : std::pair{ClaseSql::textoLargo, "tinytext"};
    case MYSQL_TYPE_MEDIUM_BLOB:
        return binario ? std::pair{ClaseSql::binarioLargo, "mediumblob"}
                       : std::pair{ClaseSql::textoLargo, "mediumtext"};
    case MYSQL_TYPE_LONG_BLOB:
        return binario ? std::pair{ClaseSql::binarioLargo, "longblob"} : std::pair{ClaseSql::textoLargo, "longtext"};
    case MYSQL_TYPE_BLOB:
        return binario ? std::pair{ClaseSql::binarioLargo, "blob"} : std::pair{ClaseSql::textoLargo, "text"};
    case MYSQL_TYPE_JSON:
        return {ClaseSql::textoLargo, "longtext"};
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
        return binario ? std::pair{ClaseSql::binarioVariable, "varbinary"} : std::pair{ClaseSql::cadena, "varchar"};
    case MYSQL_TYPE_STRING:
        return binario ? std::pair{ClaseSql::binario, "binary"} : std::pair{ClaseSql::cadena, "char"};
    case MYSQL_TYPE_ENUM:
        return {ClaseSql::cadena, "enum"};
    case MYSQL_TYPE_SET:
        return {ClaseSql::cadena, "set"};
    case MYSQL_TYPE_GEOMETRY:
        return {ClaseSql::binarioLargo, "geometry"};
    // An unlisted type is classed as a character string instead of failing.
    default:
        return {ClaseSql::cadena, ""};
    }
}

} // namespace

TipoColumnaMariadb tipoDeCampo(const MYSQL_FIELD &campo)
{
    const auto [clase, nombre] = comoDriver(campo);
    TipoColumnaMariadb tipo;
    tipo.campo = clasificarTipo(clase, QString::fromLatin1(nombre));
    // Large objects are settled first: text and binary ones alike are read as bytes, whatever
    // clase says.
    if (tipo.campo.lob) {
        tipo.tipoLectura = MYSQL_TYPE_BLOB;
        return tipo;
    }
    // booleano belongs here because it comes only from a one-bit BIT, whose value arrives as a raw
    // byte and not as a digit.
    if (clase == ClaseSql::binario || clase == ClaseSql::binarioVariable || clase == ClaseSql::booleano)
        tipo.tipoLectura = MYSQL_TYPE_BLOB;
    return tipo;
}

// datos needs no terminator, since longitud bounds the search. For the five bytes a, b, NUL, c, d
// the NUL is found at offset 2 and the text is "ab"; without a NUL all longitud bytes are decoded.
QString textoDeValor(const char *datos, unsigned long longitud)
{
    const auto fin = static_cast<const char *>(std::memchr(datos, 0, longitud));
    return QString::fromUtf8(datos, fin ? fin - datos : qsizetype(longitud));
}
