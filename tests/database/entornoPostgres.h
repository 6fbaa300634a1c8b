#pragma once

// The PostgreSQL engine's tests: the server the environment names (TOLVENIR_PG_PUERTO,
// _BASE, _USUARIO, _CONTRASENA), data sources in an odbc.ini of the test's own, psql to
// prepare and look at the data, and a login that owns its tables but is no superuser.

#include "comun/entornoOdbcPruebas.h"
#include "postgres/motorPostgres.h"

#include <QProcess>
#include <exception>
#include <functional>

inline const QString duenoPg = QStringLiteral("tolvenir_dueno");
inline const QString claveDuenoPg = QStringLiteral("clave_del_dueno");
inline const QString lectorPg = QStringLiteral("tolvenir_lector");
inline const QString claveLectorPg = QStringLiteral("clave_del_lector");

// Data sources: "pg_nativo" (server, port and database), "pg_dueno" (with the owner's user
// name and password), "pg_con_secreto" whose user name and password are both secreto,
// "pg_pqopt" whose libpq options try to change the database and the session, and "pg_ssl" that
// requires SSL (which the test server does not offer).
inline void escribirFuentesPostgres(const QString &secreto)
{
    const QByteArray seccion =
        "Driver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" + qgetenv("TOLVENIR_PG_PUERTO")
        + "\nDatabase=" + qgetenv("TOLVENIR_PG_BASE") + "\n";
    escribirFicherosOdbc(
        driversOdbc(),
        "[pg_nativo]\n" + seccion + "\n[pg_dueno]\n" + seccion + "Username=" + duenoPg.toUtf8()
            + "\nPassword=" + claveDuenoPg.toUtf8() + "\n\n[pg_con_secreto]\n" + seccion
            + "Username=" + secreto.toUtf8() + "\nPWD=" + secreto.toUtf8() + "\n\n[pg_pqopt]\n" + seccion
            + "pqopt=connect_timeout=10 dbname=postgres replication=database "
              "options='-c default_transaction_read_only=off' application_name=otra\n\n[pg_pqopt_admitida]\n"
            + seccion + "pqopt=connect_timeout=10 keepalives=1\n\n[pg_connsettings]\n" + seccion
            + "ConnSettings=SET default_transaction_read_only=off\n\n[pg_ssl]\n"
            + seccion + "SSLmode=require\n");
}

// Runs sql through psql as the server's superuser (PGTZ set to zona when given); empty
// when it went well, else psql's error output. salida gets the standard output of
// "psql -AtX", one NUL after each row.
inline QString psql(const QString &sql, QByteArray *salida = nullptr, const QString &zona = {})
{
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert("PGPASSWORD", qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"));
    if (!zona.isEmpty())
        entorno.insert("PGTZ", zona);
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.start("psql",
            {"-h", "127.0.0.1", "-p", qEnvironmentVariable("TOLVENIR_PG_PUERTO"), "-U",
             qEnvironmentVariable("TOLVENIR_PG_USUARIO"), "-d", qEnvironmentVariable("TOLVENIR_PG_BASE"),
             "-AtXq", "-v", "ON_ERROR_STOP=1", "--record-separator-zero"});
    if (!p.waitForStarted())
        return QStringLiteral("psql does not start");
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(300000);
    if (salida)
        *salida = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError()) + QStringLiteral(" (psql failed)");
    return {};
}

// The rows psql printed.
inline QStringList filasDePsql(const QByteArray &salida)
{
    QStringList filas;
    for (const QByteArray &fila : salida.split('\0'))
        filas << QString::fromUtf8(fila);
    filas.removeLast(); // after the last NUL
    return filas;
}

// Two logins, neither superuser nor database owner: the owner of the schema of its name
// (first in its search_path) and of what is in it, and one whose settings a test may
// change. With the extensions the tests use. Shared by the test programs, which may run at
// the same time: a lock keeps them apart, and a program that runs psql without it may
// still be creating an extension (then a second try finds it).
inline QString prepararRolesPg()
{
    const QString sql =
        QStringLiteral("SELECT pg_advisory_lock(4242);\n"
                       "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') THEN "
                       "CREATE ROLE %1 LOGIN PASSWORD '%2'; END IF; "
                       "IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%3') THEN "
                       "CREATE ROLE %3 LOGIN PASSWORD '%4'; END IF; END $$;\n"
                       "CREATE SCHEMA IF NOT EXISTS %1 AUTHORIZATION %1;\n"
                       "CREATE EXTENSION IF NOT EXISTS lo;\n"
                       "CREATE EXTENSION IF NOT EXISTS citext;\n")
            .arg(duenoPg, claveDuenoPg, lectorPg, claveLectorPg);
    return psql(sql).isEmpty() ? QString() : psql(sql);
}

// The message of the error that accion throws, or "<no error>".
inline QString errorDe(const std::function<void()> &accion)
{
    try {
        accion();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

// Every row of sentencia through the engine, each as its texts joined by "|" ("<null>"
// for NULL).
inline QStringList filasDelMotor(ConexionMotor &conexion, const QString &sentencia)
{
    auto cursor = conexion.abrirCursor(sentencia);
    QStringList filas;
    for (qint64 i = 0;; ++i) {
        const auto fila = cursor->leerFila(i);
        if (!fila)
            break;
        QStringList textos;
        for (int c = 0; c < fila->valores.size(); ++c) {
            if (fila->nulos[c])
                textos << QStringLiteral("<null>");
            else if (cursor->columnas()[size_t(c)].tipo.lob)
                textos << cursor->leerTexto(i, c).value_or(QString());
            else
                textos << fila->valores[c];
        }
        filas << textos.join(QLatin1Char('|'));
    }
    return filas;
}
