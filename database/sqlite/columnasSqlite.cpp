#include "columnasSqlite.h"

#include <QRegularExpression>
#include <optional>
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

ClaseSql tipoSqlDe(const QString &nombreTipo)
{
    const QString nombre = nombreTipo.toLower();
    ClaseSql tipo = ClaseSql::cadena;
    for (const Prefijo &prefijo : prefijos) {
        if (nombre.startsWith(QLatin1String(prefijo.texto))) {
            tipo = prefijo.tipoSql;
            break;
        }
    }
    // The driver's length rule: a character or byte string longer than 255 is a long one.
    if (tipo == ClaseSql::cadena || tipo == ClaseSql::binarioVariable) {
        const auto longitud = longitudDeclarada(nombreTipo);
        if (longitud && *longitud > 255)
            return tipo == ClaseSql::cadena ? ClaseSql::textoLargo : ClaseSql::binarioLargo;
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
