#include "columnasSqlite.h"

#include <sqlite3.h>
#include <sqlext.h>

namespace {

struct Prefijo {
    const char *texto;
    SQLSMALLINT tipoSql;
};

// The driver's SQL type for a type name: the first of these that begins the name in lower
// case, else VARCHAR. "interval" is caught before "int"; "datetim" is a date.
constexpr Prefijo prefijos[] = {
    {"inter", SQL_VARCHAR},           {"int", SQL_INTEGER},          {"mediumint", SQL_INTEGER},
    {"numeric", SQL_DOUBLE},          {"tinyint", SQL_TINYINT},      {"smallint", SQL_SMALLINT},
    {"float", SQL_DOUBLE},            {"double", SQL_DOUBLE},        {"real", SQL_DOUBLE},
    {"timestamp", SQL_TYPE_TIMESTAMP}, {"datetime", SQL_TYPE_TIMESTAMP},
    {"time", SQL_TYPE_TIME},          {"date", SQL_TYPE_DATE},       {"text", SQL_LONGVARCHAR},
    {"memo", SQL_LONGVARCHAR},        {"longvarchar", SQL_LONGVARCHAR},
    {"bool", SQL_BIT},                {"bit", SQL_BIT},              {"bigint", SQL_BIGINT},
    {"blob", SQL_BINARY},             {"varbinary", SQL_VARBINARY},
    {"longvarbinary", SQL_LONGVARBINARY}};

SQLSMALLINT tipoSqlDe(const QString &nombreTipo)
{
    const QString nombre = nombreTipo.toLower();
    for (const Prefijo &prefijo : prefijos) {
        if (nombre.startsWith(QLatin1String(prefijo.texto)))
            return prefijo.tipoSql;
    }
    return SQL_VARCHAR;
}

// The driver's type name for a column without declared type, after its first value.
QString nombreSinDeclarar(int tipoValor)
{
    switch (tipoValor) {
    case SQLITE_INTEGER:
        return QStringLiteral("integer");
    case SQLITE_FLOAT:
        return QStringLiteral("double");
    case SQLITE_BLOB:
        return QStringLiteral("blob");
    default:
        return QStringLiteral("varchar");
    }
}

// The driver shows what follows the last "." of a name: "t.a" as "a", "1.5" as "5".
QString nombreVisible(const char *nombre)
{
    const QString completo = QString::fromUtf8(nombre);
    return completo.mid(completo.lastIndexOf(QLatin1Char('.')) + 1);
}

} // namespace

std::vector<ColumnaResultado> columnasSqlite(sqlite3_stmt *sentencia, bool hayFila)
{
    std::vector<ColumnaResultado> columnas;
    const int n = sqlite3_column_count(sentencia);
    for (int c = 0; c < n; ++c) {
        const char *declarado = sqlite3_column_decltype(sentencia, c);
        const QString nombreTipo =
            declarado ? QString::fromUtf8(declarado)
                      : nombreSinDeclarar(hayFila ? sqlite3_column_type(sentencia, c) : SQLITE_NULL);
        columnas.push_back({nombreVisible(sqlite3_column_name(sentencia, c)),
                            clasificarTipo(tipoSqlDe(nombreTipo), nombreTipo)});
    }
    return columnas;
}
