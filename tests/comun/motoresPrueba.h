#pragma once

// The engines every database test runs on: the same SQLite file, the same PostgreSQL
// database and the same MariaDB database through their own engines and through ODBC. A server
// is there when the environment names it (TOLVENIR_PG_PUERTO …, TOLVENIR_MY_PUERTO …);
// without one its runs are skipped, unless TOLVENIR_EXIGIR_PG / TOLVENIR_EXIGIR_MY ask for
// a failure instead.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

enum class Base { sqlite, postgres, mariadb };

struct Motor {
    Base base;
    bool odbc;  // through the ODBC engine although the data source has an engine of its own

    QString nombre() const
    {
        const QString b = base == Base::sqlite ? QStringLiteral("sqlite")
                          : base == Base::postgres ? QStringLiteral("postgres")
                                                   : QStringLiteral("mariadb");
        return odbc ? b + QStringLiteral("-odbc") : b;
    }
    bool operator==(const Motor &) const = default;
};

// TOLVENIR_MOTORES_PRUEBA=sqlite,postgres-odbc runs only those, for a quicker look.
inline QList<Motor> motoresPrueba()
{
    const QList<Motor> todos{{Base::sqlite, false}, {Base::sqlite, true}, {Base::postgres, false},
                             {Base::postgres, true}, {Base::mariadb, false}, {Base::mariadb, true}};
    const QStringList elegidos =
        qEnvironmentVariable("TOLVENIR_MOTORES_PRUEBA").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (elegidos.isEmpty())
        return todos;
    QList<Motor> motores;
    for (const Motor &motor : todos) {
        if (elegidos.contains(motor.nombre()))
            motores << motor;
    }
    return motores;
}

inline bool hayServidor(Base base)
{
    if (base == Base::postgres)
        return qEnvironmentVariableIsSet("TOLVENIR_PG_PUERTO");
    if (base == Base::mariadb)
        return qEnvironmentVariableIsSet("TOLVENIR_MY_PUERTO");
    return true;
}

inline bool servidorExigido(Base base)
{
    const char *variable = base == Base::postgres ? "TOLVENIR_EXIGIR_PG" : "TOLVENIR_EXIGIR_MY";
    return qEnvironmentVariable(variable) == QLatin1String("1");
}

// In initTestCase: skips a run whose server is missing, or fails when it is required.
#define COMPROBAR_MOTOR(motor)                                                              \
    do {                                                                                    \
        if (!hayServidor((motor).base)) {                                                   \
            if (servidorExigido((motor).base))                                              \
                QFAIL("a required database server is not named in the environment");       \
            QSKIP("no such database server in this environment");                          \
        }                                                                                   \
    } while (false)

// Runs f(motor) for every engine; returns the failures.
template <typename Funcion>
int porCadaMotor(Funcion f)
{
    int fallos = 0;
    for (const Motor &motor : motoresPrueba())
        fallos += f(motor);
    return fallos;
}

// odbcinst.ini as scripts/odbc-drivers.sh writes it: the one place that finds the drivers.
inline QByteArray driversOdbc()
{
    static const QByteArray drivers = [] {
        QTemporaryDir carpeta;
        QProcess p;
        p.start(QStringLiteral("bash"),
                {QStringLiteral(TOLVENIR_SCRIPTS "/odbc-drivers.sh"), carpeta.path()});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("scripts/odbc-drivers.sh failed: %s", p.readAllStandardError().constData());
        QFile f(carpeta.filePath(QStringLiteral("odbcinst.ini")));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("odbc-drivers.sh wrote no odbcinst.ini");
        return f.readAll();
    }();
    return drivers;
}

// The odbc.ini section of the test servers' data sources (no user: each test names its own).
inline QString seccionServidor(Base base)
{
    if (base == Base::postgres)
        return QStringLiteral("Driver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%1\nDatabase=%2\n")
            .arg(qEnvironmentVariable("TOLVENIR_PG_PUERTO"), qEnvironmentVariable("TOLVENIR_PG_BASE"));
    return QStringLiteral("Driver=MariaDB\nServer=127.0.0.1\nPort=%1\nDatabase=%2\n")
        .arg(qEnvironmentVariable("TOLVENIR_MY_PUERTO"), qEnvironmentVariable("TOLVENIR_MY_BASE"));
}

inline QString usuarioServidor(Base base)
{
    return qEnvironmentVariable(base == Base::postgres ? "TOLVENIR_PG_USUARIO" : "TOLVENIR_MY_USUARIO");
}

inline QString contrasenaServidor(Base base)
{
    return qEnvironmentVariable(base == Base::postgres ? "TOLVENIR_PG_CONTRASENA"
                                                       : "TOLVENIR_MY_CONTRASENA");
}

// How many statements of the test login other than this one are running on the server and
// hold texto (a test's own constant, without quotes), read through the server's own client:
// "0" when none, else the count or the client's error.
inline QByteArray consultasEnCurso(Base base, const QString &texto)
{
    if (texto.contains(QLatin1Char('\'')) || texto.contains(QLatin1Char('\\')))
        qFatal("consultasEnCurso takes a text without quotes");
    QProcess cliente;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    if (base == Base::postgres) {
        entorno.insert(QStringLiteral("PGPASSWORD"), contrasenaServidor(base));
        cliente.setProcessEnvironment(entorno);
        cliente.start(QStringLiteral("psql"),
                      {QStringLiteral("-AtX"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("-p"), qEnvironmentVariable("TOLVENIR_PG_PUERTO"),
                       QStringLiteral("-U"), usuarioServidor(base), QStringLiteral("-d"),
                       qEnvironmentVariable("TOLVENIR_PG_BASE"), QStringLiteral("-c"),
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                      "AND usename = current_user AND pid <> pg_backend_pid() "
                                      "AND query LIKE '%%1%'")
                           .arg(texto)});
    } else {
        entorno.insert(QStringLiteral("MYSQL_PWD"), contrasenaServidor(base));
        cliente.setProcessEnvironment(entorno);
        cliente.start(QStringLiteral("mariadb"),
                      {QStringLiteral("--no-defaults"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("-P"), qEnvironmentVariable("TOLVENIR_MY_PUERTO"),
                       QStringLiteral("-u"), usuarioServidor(base), QStringLiteral("-NB"),
                       QStringLiteral("-e"),
                       QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                      "WHERE USER = SUBSTRING_INDEX(USER(), '@', 1) AND ID <> CONNECTION_ID() "
                                      "AND COMMAND IN ('Query', 'Execute') AND INFO LIKE '%%1%'")
                           .arg(texto)});
    }
    if (!cliente.waitForFinished(60000))
        return "the server's client did not finish";
    const QByteArray salida = cliente.readAllStandardOutput().trimmed();
    return cliente.exitCode() == 0 ? salida : salida + cliente.readAllStandardError();
}
