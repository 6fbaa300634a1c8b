#include "columnasSqlite.h"

#include <QRegularExpression>
#include <optional>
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

// The length the driver reads from "name(n)" or "name(n,m)", as its sscanf does ("%d" keeps
// the low 32 bits of a long number); nullopt when the name has none it can read.
std::optional<int> longitudDeclarada(const QString &nombreTipo)
{
    static const QRegularExpression patron(
        QStringLiteral(R"(^[^(]+\(\s*([+-]?\d+)(?:,\s*[+-]?\d+)?\s*\))"));
    const QRegularExpressionMatch encontrado = patron.match(nombreTipo);
    if (!encontrado.hasMatch())
        return std::nullopt;
    const QString cifras = encontrado.captured(1);
    const bool negativo = cifras.startsWith(QLatin1Char('-'));
    quint64 valor = 0;
    for (const QChar c : cifras) {
        if (c.isDigit())
            valor = valor * 10 + quint64(c.digitValue());
    }
    return int(quint32(negativo ? 0 - valor : valor));
}

SQLSMALLINT tipoSqlDe(const QString &nombreTipo)
{
    const QString nombre = nombreTipo.toLower();
    SQLSMALLINT tipo = SQL_VARCHAR;
    for (const Prefijo &prefijo : prefijos) {
        if (nombre.startsWith(QLatin1String(prefijo.texto))) {
            tipo = prefijo.tipoSql;
            break;
        }
    }
    // The driver's length rule: a character or byte string longer than 255 is a long one.
    if (tipo == SQL_VARCHAR || tipo == SQL_VARBINARY) {
        const auto longitud = longitudDeclarada(nombreTipo);
        if (longitud && *longitud > 255)
            return tipo == SQL_VARCHAR ? SQL_LONGVARCHAR : SQL_LONGVARBINARY;
    }
    return tipo;
}

// The driver shows what follows the last "." of a name: "t.a" as "a", "1.5" as "5".
QString nombreVisible(const char *nombre)
{
    const QString completo = QString::fromUtf8(nombre);
    return completo.mid(completo.lastIndexOf(QLatin1Char('.')) + 1);
}

} // namespace

std::vector<ColumnaResultado> columnasSqlite(sqlite3_stmt *sentencia)
{
    std::vector<ColumnaResultado> columnas;
    const int n = sqlite3_column_count(sentencia);
    for (int c = 0; c < n; ++c) {
        // Without a declared type (an expression, a typeless column) the driver, asked
        // before any row, says "varchar": the kind never depends on the rows.
        const char *declarado = sqlite3_column_decltype(sentencia, c);
        const QString nombreTipo = declarado ? QString::fromUtf8(declarado) : QStringLiteral("varchar");
        columnas.push_back({nombreVisible(sqlite3_column_name(sentencia, c)),
                            clasificarTipo(tipoSqlDe(nombreTipo), nombreTipo)});
    }
    return columnas;
}
