#include "tiposCampo.h"

#include <QSet>
#include <QStringList>
#include <sqlext.h>
#include <sqlucode.h>

namespace {

// The data source's type name decides before the SQL type: the SQLite driver reports a
// BLOB column as SQL_BINARY and a CLOB column as SQL_VARCHAR.
const QSet<QString> &nombresTextoLob()
{
    static const QSet<QString> nombres{
        QStringLiteral("text"),          QStringLiteral("clob"),
        QStringLiteral("nclob"),         QStringLiteral("dbclob"),
        QStringLiteral("ntext"),         QStringLiteral("memo"),
        QStringLiteral("tinytext"),      QStringLiteral("mediumtext"),
        QStringLiteral("longtext"),      QStringLiteral("long varchar"),
        QStringLiteral("long nvarchar"), QStringLiteral("long"),
        QStringLiteral("character large object"),
        QStringLiteral("national character large object")};
    return nombres;
}

const QSet<QString> &nombresBinarioLob()
{
    static const QSet<QString> nombres{
        QStringLiteral("blob"),          QStringLiteral("bytea"),
        QStringLiteral("lo"),            QStringLiteral("image"),
        QStringLiteral("tinyblob"),      QStringLiteral("mediumblob"),
        QStringLiteral("longblob"),      QStringLiteral("long raw"),
        QStringLiteral("long varbinary"), QStringLiteral("long byte"),
        QStringLiteral("binary large object")};
    return nombres;
}

// "VARCHAR(20)" and "varchar" name one type.
QString normalizar(const QString &nombreTipo)
{
    QString n = nombreTipo.toLower();
    const qsizetype parentesis = n.indexOf(QLatin1Char('('));
    if (parentesis >= 0)
        n.truncate(parentesis);
    return n.simplified();
}

} // namespace

TipoCampo clasificarTipo(SQLSMALLINT tipoSql, const QString &nombreTipo)
{
    const QString nombre = normalizar(nombreTipo);
    if (nombresTextoLob().contains(nombre))
        return {QStringLiteral("Memo"), true, true};
    if (nombresBinarioLob().contains(nombre))
        return {QStringLiteral("Blob"), true, false};
    if (nombre == QLatin1String("binary") || nombre == QLatin1String("raw"))
        return {QStringLiteral("Bytes"), false, false};
    if (nombre == QLatin1String("varbinary"))
        return {QStringLiteral("VarBytes"), false, false};

    switch (tipoSql) {
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return {QStringLiteral("Memo"), true, true};
    case SQL_LONGVARBINARY:
        return {QStringLiteral("Blob"), true, false};
    case SQL_BINARY:
        return {QStringLiteral("Bytes"), false, false};
    case SQL_VARBINARY:
        return {QStringLiteral("VarBytes"), false, false};
    case SQL_TINYINT:
    case SQL_SMALLINT:
        return {QStringLiteral("Smallint"), false, false};
    case SQL_INTEGER:
        return {QStringLiteral("Integer"), false, false};
    case SQL_BIGINT:
        return {QStringLiteral("Largeint"), false, false};
    case SQL_BIT:
        return {QStringLiteral("Boolean"), false, false};
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return {QStringLiteral("Float"), false, false};
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return {QStringLiteral("BCD"), false, false};
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return {QStringLiteral("Date"), false, false};
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return {QStringLiteral("Time"), false, false};
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return {QStringLiteral("DateTime"), false, false};
    case SQL_GUID:
        return {QStringLiteral("Guid"), false, false};
    default:
        break;
    }
    if (nombre == QLatin1String("bool") || nombre == QLatin1String("boolean"))
        return {QStringLiteral("Boolean"), false, false};
    return {QStringLiteral("String"), false, false};
}

bool esTipoNumerico(const QString &nombreTipo)
{
    static const QStringList numericos{QStringLiteral("Smallint"), QStringLiteral("Integer"),
                                       QStringLiteral("Largeint"), QStringLiteral("Float"),
                                       QStringLiteral("BCD")};
    return numericos.contains(nombreTipo);
}
