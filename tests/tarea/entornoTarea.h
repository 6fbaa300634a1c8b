#pragma once

// tolvenir-tarea as a process: profile folders as the window leaves them, documents from SQLite
// (and PostgreSQL when the test environment provides it) through ODBC files of our own, and
// runs as root or as the unprivileged user "nobody".

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "comun/motoresPrueba.h"

#include <functional>
#include <memory>
#include <vector>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

struct Resultado {
    int estado = -1;        // exit status; -1 when ended by a signal
    QStringList lineas;     // standard output, line by line
    QString errores;        // standard error but its warnings
    QStringList avisos;     // standard error's "Aviso: " lines
    QStringList resumen;    // the summary that ends standard error, line by line
};

struct Lanzamiento {
    QStringList argumentos;
    QString programa = QStringLiteral(TOLVENIR_TAREA);
    // As "nobody": permissions and ownership then hold as they would for any user.
    bool comoNadie = false;
    QString carpetaTrabajo;
    // Standard error into standard output (2>&1): Resultado::lineas then holds both in the
    // order they met.
    bool unaSalida = false;
    // Runs in the child just before the program starts.
    std::function<void()> enElHijo;
};

// A profile folder: tolvenir.INI (Windows-1252, CR LF), sql.txt and asignacion.txt.
struct Perfil {
    Perfil(QString n, QString d, std::optional<QString> carpetaDestino)
        : nombre(std::move(n)), dsn(std::move(d)), destino(std::move(carpetaDestino)) {}

    QString nombre;
    QString dsn;
    std::optional<QString> destino;  // none: the key is missing (the default, the folder itself)
    bool separar = true;             // start 1, count 2
    bool reemplazar = false;
    QByteArray campoLob = "doc";     // the document column
    QByteArray campoNombre = "nombre";
    QByteArray baseDatos;            // more lines of the section "Base datos"
    QByteArray sql = "SELECT nombre, doc\r\nFROM tarea_docs ORDER BY id";
    std::optional<QByteArray> asignacion;  // none: AB=<nombre>_copias_ab
};

inline void escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(ruta));
}

inline QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline QStringList entradas(const QString &carpeta)
{
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                       | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

inline struct stat estadoDe(const QString &ruta)
{
    struct stat datos {};
    if (::lstat(QFile::encodeName(ruta).constData(), &datos) != 0)
        datos.st_ino = 0;
    return datos;
}

inline uid_t uidNadie()
{
    const passwd *p = ::getpwnam("nobody");
    return p ? p->pw_uid : 65534;
}

inline gid_t gidNadie()
{
    const group *g = ::getgrnam("nogroup");
    return g ? g->gr_gid : 65534;
}

// Hands a fixture to "nobody", with the given mode.
inline void deNadie(const QString &ruta, mode_t modo)
{
    const QByteArray r = QFile::encodeName(ruta);
    if (::chown(r.constData(), uidNadie(), gidNadie()) != 0 || ::chmod(r.constData(), modo) != 0)
        qFatal("cannot hand %s to nobody", r.constData());
}

inline bool hayPostgres()
{
    return qEnvironmentVariableIsSet("TOLVENIR_PG_PUERTO");
}

// Skips a PostgreSQL case without a server, unless the run demands one.
#define OMITIR_SIN_POSTGRES()                                                           \
    do {                                                                                \
        if (!hayPostgres()) {                                                           \
            if (qEnvironmentVariableIsSet("TOLVENIR_EXIGIR_PG"))                        \
                QFAIL("PostgreSQL is required but the test environment has none");      \
            QSKIP("no PostgreSQL in this environment");                                 \
        }                                                                               \
    } while (false)

class EntornoTarea {
public:
    // The rows every profile reads from tarea_docs: AB1.pdf (3 bytes), dir/CD2.pdf (NULL) and
    // AB3.pdf (empty), in SQLite and, conPostgres, in PostgreSQL (one test program at a time
    // may make that table). odbcExtra: more data sources for odbc.ini.
    void preparar(const QByteArray &odbcExtra = {}, bool conPostgres = false)
    {
        QVERIFY(tmp_.isValid());
        // "nobody" must reach every fixture.
        QVERIFY(QFile::setPermissions(tmp_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                       | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                       | QFileDevice::ExeGroup));
        odbc_ = ruta("odbc");
        QDir().mkpath(odbc_);
        escribir(odbc_ + "/odbcinst.ini", driversOdbc());
        QByteArray ini = "[tarea_sqlite]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(ruta("docs.db"))
                         + "\n\n";
        if (hayPostgres())
            ini += QStringLiteral("[tarea_pg]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
                                  "Port=%1\nDatabase=%2\n\n")
                       .arg(qEnvironmentVariable("TOLVENIR_PG_PUERTO"),
                            qEnvironmentVariable("TOLVENIR_PG_BASE"))
                       .toUtf8();
        if (hayServidor(Base::mariadb))
            ini += "[tarea_my]\n" + seccionServidor(Base::mariadb).toUtf8() + "\n";
        escribir(odbc_ + "/odbc.ini", ini + odbcExtra);
        const QString filas = "INSERT INTO tarea_docs VALUES (1, 'AB1.pdf', X'00FF10'), "
                              "(2, 'dir/CD2.pdf', NULL), (3, 'AB3.pdf', X'');\n";
        crearSqlite(ruta("docs.db"), "CREATE TABLE tarea_docs (id INTEGER, nombre TEXT, doc BLOB);\n" + filas);
        if (conPostgres && hayPostgres())
            crearPostgres("DROP TABLE IF EXISTS tarea_docs;\n"
                          "CREATE TABLE tarea_docs (id integer, nombre text, doc bytea);\n"
                          + QString(filas).replace("X'00FF10'", "'\\x00ff10'").replace("X''", "''"));
    }

    QString ruta(const QString &nombre) const { return tmp_.filePath(nombre); }

    QString perfil(const Perfil &p)
    {
        const QString carpeta = ruta(p.nombre);
        QDir().mkpath(carpeta);
        QByteArray ini = "[Extraer documentos]\r\nCampo LOB=" + p.campoLob + "\r\n";
        if (p.destino)
            ini += "Nombre campo LOB=" + QFile::encodeName(*p.destino) + "\r\n";
        ini += p.separar ? "Separar documentos=1\r\n" : "Separar documentos=0\r\n";
        ini += p.reemplazar ? "Reemplazar ficheros=1\r\n" : "Reemplazar ficheros=0\r\n";
        ini += "Posici\xf3n inicial=1\r\nN\xba caracteres=2\r\n"
               "[BD]\r\nCampo nombre documento=" + p.campoNombre + "\r\n"
               "[Base datos]\r\nNombre ODBC="
               + p.dsn.toUtf8() + "\r\nNombre Base Datos=bd\r\n" + p.baseDatos;
        escribir(carpeta + "/tolvenir.INI", ini);
        escribir(carpeta + "/sql.txt", p.sql);
        escribir(carpeta + "/asignacion.txt",
                 p.asignacion.value_or(
                     "AB=" + QFile::encodeName(ruta(p.nombre + "_copias_ab")) + "\r\n"));
        return carpeta;
    }

    // Record 1 (AB1.pdf) into <nombre>_destino, nobody's, and its copy into <nombre>_copias,
    // root's: run as nobody, the copy cannot be made.
    QString perfilSinCopia(const QString &nombre)
    {
        const QString destino = ruta(nombre + "_destino");
        const QString copias = ruta(nombre + "_copias");
        QDir().mkpath(destino);
        QDir().mkpath(copias);
        deNadie(destino, 0755);
        Perfil p{nombre, "tarea_sqlite", destino};
        p.sql = "SELECT nombre, doc FROM tarea_docs WHERE id = 1";
        p.asignacion = "AB=" + QFile::encodeName(copias) + "\r\n";
        return perfil(p);
    }

    // Starts the program; recoger() waits for it.
    std::unique_ptr<QProcess> iniciar(const Lanzamiento &l) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("ODBCSYSINI", odbc_);
        entorno.insert("ODBCINI", odbc_ + "/odbc.ini");
        QString programa = l.programa;
        QStringList argumentos = l.argumentos;
        if (l.comoNadie) {
            argumentos = QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", programa}
                         + argumentos;
            programa = QStringLiteral("setpriv");
            // Not the test's own session bus, which belongs to root.
            entorno.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + ruta("sin-bus"));
        }
        p->setProcessEnvironment(entorno);
        if (!l.carpetaTrabajo.isEmpty())
            p->setWorkingDirectory(l.carpetaTrabajo);
        if (l.enElHijo)
            p->setChildProcessModifier(l.enElHijo);
        if (l.unaSalida)
            p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(programa, argumentos);
        return p;
    }

    static Resultado recoger(QProcess &p)
    {
        p.waitForFinished(300000);
        Resultado r;
        r.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.lineas = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (p.processChannelMode() == QProcess::MergedChannels)
            return r;
        bool enResumen = false;
        for (const QString &linea : QString::fromUtf8(p.readAllStandardError()).split('\n')) {
            enResumen = enResumen || linea.startsWith(QLatin1String("Resumen"))
                        || linea.startsWith(QStringLiteral("Ejecución detenida"));
            if (enResumen)
                r.resumen << linea;
            else if (linea.startsWith(QLatin1String("Aviso: ")))
                r.avisos << linea;
            else if (!linea.isEmpty())
                r.errores += linea + '\n';
        }
        return r;
    }

    Resultado ejecutar(const Lanzamiento &l) const { return recoger(*iniciar(l)); }

    static void crearSqlite(const QString &base, const QString &sql)
    {
        QProcess p;
        p.start("sqlite3", {base});
        p.write(sql.toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(300000));
        QCOMPARE(p.exitCode(), 0);
    }

    static void crearPostgres(const QString &sql)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("PGPASSWORD", qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"));
        p.setProcessEnvironment(e);
        p.start("psql", {"-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                         qEnvironmentVariable("TOLVENIR_PG_PUERTO"), "-U",
                         qEnvironmentVariable("TOLVENIR_PG_USUARIO"), "-d",
                         qEnvironmentVariable("TOLVENIR_PG_BASE")});
        p.write(sql.toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
    }

private:
    QTemporaryDir tmp_;
    QString odbc_;
};
