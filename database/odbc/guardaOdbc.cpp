#include "guardaOdbc.h"

#include <stdexcept>

namespace {

[[noreturn]] void fallar(const QString &mensaje)
{
    throw std::runtime_error(mensaje.toUtf8().toStdString());
}

// The first word of a MariaDB/MySQL statement, in lower case: blanks, comments and opening
// parentheses skipped; the text of an executable comment ("/*! … */", "/*M!50100 … */")
// read as the server runs it.
QString primeraPalabraMysql(const QString &texto)
{
    qsizetype i = 0;
    const qsizetype n = texto.size();
    while (i < n) {
        const QChar c = texto.at(i);
        if (c.isSpace() || c == QLatin1Char('(')) {
            ++i;
        } else if (c == QLatin1Char('#')
                   || (texto.mid(i, 2) == QLatin1String("--")
                       && (i + 2 >= n || texto.at(i + 2).isSpace()))) {
            const qsizetype fin = texto.indexOf(QLatin1Char('\n'), i);
            i = fin < 0 ? n : fin + 1;
        } else if (texto.mid(i, 3) == QLatin1String("/*!") || texto.mid(i, 4) == QLatin1String("/*M!")) {
            i += texto.at(i + 2) == QLatin1Char('!') ? 3 : 4;
            while (i < n && texto.at(i).isDigit())
                ++i;
        } else if (texto.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype fin = texto.indexOf(QLatin1String("*/"), i + 2);
            i = fin < 0 ? n : fin + 2;
        } else {
            break;
        }
    }
    qsizetype fin = i;
    while (fin < n && (texto.at(fin).isLetterOrNumber() || texto.at(fin) == QLatin1Char('_')))
        ++fin;
    return texto.mid(i, fin - i).toLower();
}

void comprobarQueDevuelveFilas(ConexionOdbc &conexion, const QString &sentencia)
{
    SentenciaOdbc preparada(conexion);
    preparada.preparar(sentencia);
    if (preparada.numeroColumnas() == 0)
        fallar(QStringLiteral("Error creating cursor handle"));
}

} // namespace

// Most drivers ignore SQL_ATTR_ACCESS_MODE; what holds is the engine's own switch, set again
// before every query, and a transaction that is never committed.
GuardaOdbc::GuardaOdbc(ConexionOdbc &conexion)
{
    dialecto_ = dialectoDeDbms(conexion.infoTexto(SQL_DBMS_NAME));
    switch (dialecto_) {
    case DialectoSql::sqlite:
        // The SQLite driver only streams a result in autocommit mode.
        ordenesSoloLectura = {QStringLiteral("PRAGMA query_only = 1")};
        conexion.ejecutar(ordenesSoloLectura.first());
        return;
    case DialectoSql::postgresql:
        // Committed before autocommit goes off, so every transaction begins read-only (a
        // query that changes it is rolled back with its transaction); repeatable read lets a
        // re-executed query see the rows it saw before.
        conexion.ejecutar(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION "
                                         "READ ONLY, ISOLATION LEVEL REPEATABLE READ"));
        ordenesSoloLectura = {QStringLiteral("SET TRANSACTION READ ONLY")};
        break;
    case DialectoSql::mysql:
        // "SET STATEMENT tx_read_only=0 FOR …" lifts the session's setting for one
        // statement, but not inside a transaction begun read-only.
        ordenesSoloLectura = {QStringLiteral("SET SESSION TRANSACTION READ ONLY"),
                              QStringLiteral("START TRANSACTION READ ONLY")};
        exigirFilasAlPreparar = true;
        break;
    default:
        break;
    }
    if (conexion.infoEnteroCorto(SQL_TXN_CAPABLE) != SQL_TC_NONE) {
        conexion.fijarAtributo(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
        manual = true;
    }
}

void GuardaOdbc::comprobarTexto(const QString &sentencia) const
{
    comprobarSentenciaUnica(sentencia, dialecto_);
    if (dialecto_ == DialectoSql::mysql) {
        // They return rows, yet rewrite a MyISAM table's files whatever the transaction.
        static const QStringList mantenimiento{QStringLiteral("check"), QStringLiteral("analyze"),
                                               QStringLiteral("optimize"), QStringLiteral("repair")};
        const QString palabra = primeraPalabraMysql(sentencia);
        if (mantenimiento.contains(palabra))
            fallar(QStringLiteral("La consulta es una orden de mantenimiento (%1), que modifica las "
                                  "tablas; no se ha ejecutado.")
                       .arg(palabra.toUpper()));
    }
}

void GuardaOdbc::antesDeEjecutar(ConexionOdbc &conexion, const QString &sentencia) const
{
    for (const QString &orden : ordenesSoloLectura)
        conexion.ejecutar(orden);
    if (exigirFilasAlPreparar)
        comprobarQueDevuelveFilas(conexion, sentencia);
}
