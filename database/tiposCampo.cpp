/*
 * Maps the type a data source reports for a column to one of a fixed set of names such as "Memo"
 * or "Integer", with flags for large objects. The source's own name is normalised and looked up
 * first; the SQL class decides only when that name settles nothing, and "String" is what remains.
 * The numeric test reads the names produced here, not the source's. A separate helper evens out
 * one-bit values.
 */
#include "tiposCampo.h"

#include <QSet>
#include <QStringList>

namespace {

// The data source's type name decides before the SQL type: the SQLite driver reports a
// BLOB column as BINARY and a CLOB column as VARCHAR.
const QSet<QString> &nombresTextoLob()
{
    // Entries must be lower case, with single spaces and no parenthesis, because that is the form
    // normalizar produces; any other spelling would never match.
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
    // Everything from the parenthesis on goes, not just the length: "CHAR(8) FOR BIT DATA" becomes
    // "char". The final simplified() drops the blank left by "BLOB (10)".
    if (parentesis >= 0)
        n.truncate(parentesis);
    return n.simplified();
}

} // namespace

TipoCampo clasificarTipo(ClaseSql clase, const QString &nombreTipo)
{
    const QString nombre = normalizar(nombreTipo);
    if (nombresTextoLob().contains(nombre))
        return {QStringLiteral("Memo"), true, true};
    if (nombresBinarioLob().contains(nombre))
        return {QStringLiteral("Blob"), true, false};
    // These names win over the class too: "VARBINARY(16)" reported as binarioLargo gives
    // "VarBytes", without the lob flag.
    if (nombre == QLatin1String("binary") || nombre == QLatin1String("raw"))
        return {QStringLiteral("Bytes"), false, false};
    if (nombre == QLatin1String("varbinary"))
        return {QStringLiteral("VarBytes"), false, false};

    switch (clase) {
    case ClaseSql::textoLargo:
        return {QStringLiteral("Memo"), true, true};
    case ClaseSql::binarioLargo:
        return {QStringLiteral("Blob"), true, false};
    case ClaseSql::binario:
        return {QStringLiteral("Bytes"), false, false};
    case ClaseSql::binarioVariable:
        return {QStringLiteral("VarBytes"), false, false};
    case ClaseSql::entero1:
    case ClaseSql::entero2:
        return {QStringLiteral("Smallint"), false, false};
    case ClaseSql::entero4:
        return {QStringLiteral("Integer"), false, false};
    case ClaseSql::entero8:
        return {QStringLiteral("Largeint"), false, false};
    case ClaseSql::booleano:
        return {QStringLiteral("Boolean"), false, false};
    case ClaseSql::real:
    case ClaseSql::flotante:
    case ClaseSql::doble:
        return {QStringLiteral("Float"), false, false};
    case ClaseSql::numerico:
    case ClaseSql::decimal:
        return {QStringLiteral("BCD"), false, false};
    case ClaseSql::fecha:
        return {QStringLiteral("Date"), false, false};
    case ClaseSql::hora:
        return {QStringLiteral("Time"), false, false};
    case ClaseSql::fechaHora:
        return {QStringLiteral("DateTime"), false, false};
    case ClaseSql::guid:
        return {QStringLiteral("Guid"), false, false};
    // These two leave the switch for the name check below. There is no default, so a compiler that
    // warns about unhandled enumerators can point out one added later.
    case ClaseSql::otra:
    case ClaseSql::cadena:
        break;
    }
    // Reached only for otra and cadena: a "bool" column reported as entero4 has already returned
    // "Integer".
    if (nombre == QLatin1String("bool") || nombre == QLatin1String("boolean"))
        return {QStringLiteral("Boolean"), false, false};
    return {QStringLiteral("String"), false, false};
}

bool esTipoNumerico(const QString &nombreTipo)
{
    // Compared case-sensitively with the spelling clasificarTipo returns, so a source's "integer"
    // does not count.
    static const QStringList numericos{QStringLiteral("Smallint"), QStringLiteral("Integer"),
                                       QStringLiteral("Largeint"), QStringLiteral("Float"),
                                       QStringLiteral("BCD")};
    return numericos.contains(nombreTipo);
}

QString textoDeUnBit(const QString &texto)
{
    // A string holding one U+0000 character is not empty, hence both tests. The digits "0" and "1"
    // match neither this test nor the next and pass through unchanged.
    if (texto.isEmpty() || texto == QChar(0))
        return QStringLiteral("0");
    if (texto == QChar(1))
        return QStringLiteral("1");
    return texto;
}
