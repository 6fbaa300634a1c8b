#pragma once

// ODBC drivers and data sources in files of a test's own, and tables of documents loaded
// through the sqlite3 and psql command-line tools (so the code under test does not prepare
// its own data). PostgreSQL is there when the environment names a server:
// TOLVENIR_PG_PUERTO, _BASE, _USUARIO, _CONTRASENA.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

// Skips a PostgreSQL run without a server, unless TOLVENIR_EXIGIR_PG asks for a failure.
#define OMITIR_SIN_POSTGRES()                                                           \
    do {                                                                                \
        if (!qEnvironmentVariableIsSet("TOLVENIR_PG_PUERTO")) {                         \
            if (qEnvironmentVariableIntValue("TOLVENIR_EXIGIR_PG"))                     \
                QFAIL("TOLVENIR_EXIGIR_PG is set but TOLVENIR_PG_PUERTO is not");       \
            QSKIP("no PostgreSQL server in this environment");                          \
        }                                                                               \
    } while (false)

// The folder of the odbcinst.ini and odbc.ini files, for the whole process.
inline QTemporaryDir *carpetaOdbc()
{
    static QTemporaryDir carpeta;
    return &carpeta;
}

// The drivers where Debian installs them.
inline QByteArray driversDebian()
{
    return QByteArrayLiteral("[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n\n"
                             "[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n");
}

// Writes the drivers and data sources into carpetaOdbc() and points ODBCSYSINI and ODBCINI
// there; call before the first ODBC call (the driver manager reads them once).
inline void escribirFicherosOdbc(const QByteArray &drivers, const QByteArray &fuentes)
{
    const QString c = carpetaOdbc()->path();
    QFile inst(c + "/odbcinst.ini");
    if (!inst.open(QIODevice::WriteOnly) || inst.write(drivers) != drivers.size())
        qFatal("odbcinst.ini");
    inst.close();
    QFile ini(c + "/odbc.ini");
    if (!ini.open(QIODevice::WriteOnly) || ini.write(fuentes) != fuentes.size())
        qFatal("odbc.ini");
    ini.close();
    qputenv("ODBCSYSINI", QFile::encodeName(c));
    qputenv("ODBCINI", QFile::encodeName(c + "/odbc.ini"));
}

// Runs a program with entrada on its standard input; salida gets its standard error.
inline bool ejecutarPrograma(const QString &programa, const QStringList &argumentos,
                             const QString &entrada, const QProcessEnvironment &entorno,
                             QString &salida)
{
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.start(programa, argumentos);
    if (!p.waitForStarted())
        return false;
    p.write(entrada.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(120000);
    salida = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs the script in a new SQLite file (an old one of that name is removed first).
inline bool ejecutarEnSqlite(const QString &base, const QString &sql, QString &error)
{
    QFile::remove(base);
    return ejecutarPrograma("sqlite3", {base}, sql, QProcessEnvironment::systemEnvironment(), error);
}

// Runs the script in the test environment's PostgreSQL database, stopping at the first error.
inline bool ejecutarEnPostgres(const QString &sql, QString &error)
{
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert("PGPASSWORD", qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"));
    return ejecutarPrograma("psql",
                            {"-h", "127.0.0.1", "-p", qEnvironmentVariable("TOLVENIR_PG_PUERTO"), "-U",
                             qEnvironmentVariable("TOLVENIR_PG_USUARIO"), "-d",
                             qEnvironmentVariable("TOLVENIR_PG_BASE"), "-q", "-v", "ON_ERROR_STOP=1"},
                            sql, entorno, error);
}

// One row of a table of documents: grupo and orden pick and sort the rows of a case.
struct RegistroDocumento {
    QString grupo;
    int orden;
    QString nombre;
    std::optional<QByteArray> documento;
};

inline QString literalSql(const QString &texto)
{
    return QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}

// The script that creates tabla (grupo, orden, nombre, doc) holding registros.
inline QString sqlDeRegistros(bool postgres, const QString &tabla,
                              const QList<RegistroDocumento> &registros)
{
    QString sql;
    if (!postgres)
        sql += "CREATE TABLE " + tabla + " (grupo TEXT, orden INTEGER, nombre TEXT, doc BLOB);\n";
    else
        sql += "DROP TABLE IF EXISTS " + tabla + ";\nCREATE TABLE " + tabla
               + " (grupo text, orden integer, nombre text, doc bytea);\n";
    for (const RegistroDocumento &r : registros) {
        QString doc = QStringLiteral("NULL");
        if (r.documento) {
            const QString hex = QString::fromLatin1(r.documento->toHex());
            doc = postgres ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'";
        }
        sql += QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, %5);\n")
                   .arg(tabla, literalSql(r.grupo), QString::number(r.orden), literalSql(r.nombre), doc);
    }
    return sql;
}
