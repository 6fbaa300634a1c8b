#include "columnasSqlite.h"

#include <sqlite3.h>

namespace {

struct Prefijo {
    const char *texto;
    ClaseSql tipoSql;
};

// The driver's SQL type for a type name: the first of these that begins the name in lower
// case, else VARCHAR. "interval" is caught before "int"; "datetim" is a date.
constexpr Prefijo prefijos[] = {
    {"inter", ClaseSql::cadena},           {"int", ClaseSql::entero4},          {"mediumint", ClaseSql::entero4},
    {"numeric", ClaseSql::doble},          {"tinyint", ClaseSql::entero1},      {"smallint", ClaseSql::entero2},
    {"float", ClaseSql::doble},            {"double", ClaseSql::doble},        {"real", ClaseSql::doble},
    {"timestamp", ClaseSql::fechaHora}, {"datetime", ClaseSql::fechaHora},
    {"time", ClaseSql::hora},          {"date", ClaseSql::fecha},       {"text", ClaseSql::textoLargo},
    {"memo", ClaseSql::textoLargo},        {"longvarchar", ClaseSql::textoLargo},
    {"bool", ClaseSql::booleano},                {"bit", ClaseSql::booleano},              {"bigint", ClaseSql::entero8},
    {"blob", ClaseSql::binario},             {"varbinary", ClaseSql::binarioVariable},
    {"longvarbinary", ClaseSql::binarioLargo}};

ClaseSql tipoSqlDe(const QString &nombreTipo)
{
    const QString nombre = nombreTipo.toLower();
    for (const Prefijo &prefijo : prefijos) {
        if (nombre.startsWith(QLatin1String(prefijo.texto)))
            return prefijo.tipoSql;
    }
    return ClaseSql::cadena;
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
