#pragma once

// ODBC drivers and data sources in files of a test's own, and tables of documents loaded
// through the sqlite3, psql and mariadb command-line tools (so the code under test does not
// prepare its own data). The servers are there when the environment names them
// (comun/motoresPrueba.h).

#include "comun/motoresPrueba.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

// The folder of the odbcinst.ini and odbc.ini files, for the whole process.
inline QTemporaryDir *carpetaOdbc()
{
    static QTemporaryDir carpeta;
    return &carpeta;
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

// Runs the script in the test environment's MariaDB database, stopping at the first error.
// Backslashes are plain characters in its literals, as in the other databases.
inline bool ejecutarEnMariadb(const QString &sql, QString &error)
{
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert("MYSQL_PWD", contrasenaServidor(Base::mariadb));
    return ejecutarPrograma("mariadb",
                            {"-h", "127.0.0.1", "-P", qEnvironmentVariable("TOLVENIR_MY_PUERTO"), "-u",
                             usuarioServidor(Base::mariadb), "--default-character-set=utf8mb4",
                             qEnvironmentVariable("TOLVENIR_MY_BASE")},
                            "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');\n" + sql,
                            entorno, error);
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
inline QString sqlDeRegistros(Base base, const QString &tabla, const QList<RegistroDocumento> &registros)
{
    QString sql;
    if (base == Base::sqlite)
        sql += "CREATE TABLE " + tabla + " (grupo TEXT, orden INTEGER, nombre TEXT, doc BLOB);\n";
    else
        sql += "DROP TABLE IF EXISTS " + tabla + ";\nCREATE TABLE " + tabla + " (grupo text, orden integer, nombre text, doc "
               + (base == Base::postgres ? "bytea" : "longblob") + ");\n";
    for (const RegistroDocumento &r : registros) {
        QString doc = QStringLiteral("NULL");
        if (r.documento) {
            const QString hex = QString::fromLatin1(r.documento->toHex());
            doc = base == Base::postgres ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'";
        }
        sql += QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, %5);\n")
                   .arg(tabla, literalSql(r.grupo), QString::number(r.orden), literalSql(r.nombre), doc);
    }
    return sql;
}

// Runs the script in the base's database (a new SQLite file at ficheroSqlite).
inline bool ejecutarEnBase(Base base, const QString &ficheroSqlite, const QString &sql, QString &error)
{
    switch (base) {
    case Base::sqlite:
        return ejecutarEnSqlite(ficheroSqlite, sql, error);
    case Base::postgres:
        return ejecutarEnPostgres(sql, error);
    case Base::mariadb:
        break;
    }
    return ejecutarEnMariadb(sql, error);
}
