/*
 * Sets up the ODBC data sources the database tests connect to, and gives the tests helpers to fill
 * tables, read values back and end sessions. prepararEntornoOdbc comes first: it writes both ini
 * files into one temporary folder for the whole process and points the driver manager at them. The
 * names it writes for the servers come from dsnDe, which parametrosDe and conexionEscritura use
 * too, so both sides agree. A failure during this preparation ends the process through qFatal.
 */
#include "entornoPruebas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <sqlucode.h>

namespace {

QTemporaryDir &carpeta()
{
    // Made on first use and then shared, so the ini files, the drivers and the SQLite databases
    // get the same path. The folder goes away with its contents when static objects are destroyed
    // at a normal exit.
    static QTemporaryDir c;
    return c;
}

void escribirTexto(const QString &ruta, const QString &texto)
{
    QFile f(ruta);
    // The count to compare is that of the UTF-8 bytes, not of the QString's characters: "ñ" is one
    // character but two bytes.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(texto.toUtf8()) != texto.toUtf8().size())
        qFatal("cannot write %s", qPrintable(ruta));
}

SQLWCHAR *ancho(const QString &texto)
{
    // No copy is made: the pointer is good only while texto lives unchanged. ODBC takes input
    // buffers as non-const, hence the const_cast; the cast also relies on SQLWCHAR being 16 bits
    // wide.
    return reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(
        reinterpret_cast<const char16_t *>(texto.utf16())));
}

// The library of a driver named in odbcinst.ini, under a name of its own in the test folder:
// a link to it, or a copy of it.
QString driverConOtroNombre(const QString &driver, const QString &nombre, bool enlace)
{
    const QStringList lineas = QString::fromUtf8(driversOdbc()).split(QLatin1Char('\n'));
    // The header must match the whole line. When it is absent indexOf gives -1, the loop below
    // does not run, and the empty biblioteca ends in qFatal.
    const qsizetype seccion = lineas.indexOf(QLatin1Char('[') + driver + QLatin1Char(']'));
    QString biblioteca;
    // Stopping at the next "[" keeps the Driver line of another section from being taken.
    for (qsizetype i = seccion + 1; seccion >= 0 && i < lineas.size() && !lineas[i].startsWith('['); ++i) {
        if (lineas[i].startsWith(QLatin1String("Driver=")))
            biblioteca = lineas[i].mid(7).trimmed();
    }
    const QString destino = carpetaPruebas() + QLatin1Char('/') + nombre;
    // Neither QFile::link nor QFile::copy replaces an existing file, so a leftover of that name
    // has to go first.
    QFile::remove(destino);
    if (biblioteca.isEmpty() || !(enlace ? QFile::link(biblioteca, destino) : QFile::copy(biblioteca, destino)))
        qFatal("cannot make %s from driver %s", qPrintable(destino), qPrintable(driver));
    return destino;
}

} // namespace

QString carpetaPruebas()
{
    return carpeta().path();
}

// A server's name can be changed through the environment; prepararEntornoOdbc heads the section
// with this same function, so the changed name still exists in odbc.ini. SQLite's name is fixed
// and has to match the literal there.
QString dsnDe(const Motor &motor)
{
    switch (motor.base) {
    case Base::sqlite:
        return QStringLiteral("bdp_sqlite");
    case Base::postgres: {
        const QString dsn = qEnvironmentVariable("TOLVENIR_PG_DSN");
        return dsn.isEmpty() ? QStringLiteral("tolvenir_pg") : dsn;
    }
    case Base::mariadb:
        break;
    }
    const QString dsn = qEnvironmentVariable("TOLVENIR_MY_DSN");
    return dsn.isEmpty() ? QStringLiteral("tolvenir_my") : dsn;
}

QString tipoDocumento(Base base)
{
    switch (base) {
    case Base::sqlite:
        return QStringLiteral("blob");
    case Base::postgres:
        return QStringLiteral("bytea");
    case Base::mariadb:
        break;
    }
    // MariaDB's plain blob has the same 64 KiB limit as its text, hence the long type.
    return QStringLiteral("longblob");
}

QString tipoTextoLargo(Base base)
{
    // MariaDB's text holds 64 KiB at most.
    return base == Base::mariadb ? QStringLiteral("longtext") : QStringLiteral("text");
}

void prepararEntornoOdbc()
{
    // The plain "C" locale a process starts in: the layer must get Unicode text anyway
    // (psqlODBC refuses wide text under it, and sets the locale from the environment).
    qputenv("LC_ALL", "C");
    // The variable alone does not change the locale of a running process. QCoreApplication sets it
    // from the environment on Unix, so this call has to come after the application object is made.
    std::setlocale(LC_ALL, "C");
    const QString c = carpetaPruebas();
    escribirTexto(c + "/odbcinst.ini", QString::fromUtf8(driversOdbc()));
    QString ini = QStringLiteral("[bdp_sqlite]\nDriver=SQLite3\nDatabase=%1/pruebas.db\n\n"
                                 "[bdp_sqlite_otra]\nDriver=SQLite3\nDatabase=%1/otra.db\n\n"
                                 "[bdp_sqlite_uid]\nDriver=SQLite3\nDatabase=%1/pruebas.db\nUID=alguien\n\n"
                                 "[bdp_sin_driver]\nDatabase=%1/pruebas.db\n\n"
                                 "[bdp_sqlite_falta]\nDriver=SQLite3\nDatabase=%1/falta.db\n\n")
                      .arg(c);
    // Drivers whose library has another name: the engine is still the server's own, and the
    // options that would run something on connecting are refused all the same.
    const QString copiaSqlite = driverConOtroNombre("SQLite3", "libcopia_a.so", false);
    // The three values go in with a single arg call, so a "%1" inside a path is not taken for a
    // placeholder. The copy is made once, beforehand, because several sections share it.
    ini += QStringLiteral("[bdp_sqlite_enlace]\nDriver=%1\nDatabase=%3/pruebas.db\n\n"
                          "[bdp_sqlite_copia]\nDriver=%2\nDatabase=%3/pruebas.db\n\n"
                          "[bdp_sqlite_loadext]\nDriver=SQLite3\nDatabase=%3/pruebas.db\nLoadExt=%3/x.so\n\n"
                          "[bdp_sqlite_copia_loadext]\nDriver=%2\nDatabase=%3/pruebas.db\nLoadExt=%3/x.so\n\n"
                          "[bdp_sqlite_copia_journal]\nDriver=%2\nDatabase=%3/pruebas.db\nJournalMode=WAL\n\n"
                          "[bdp_sqlite_copia_sin_base]\nDriver=%2\n\n")
               .arg(driverConOtroNombre("SQLite3", "libenlace_a.so", true), copiaSqlite, c);
    if (hayServidor(Base::postgres)) {
        const QString seccion = seccionServidor(Base::postgres);
        ini += QStringLiteral("[%1]\n%2Username=%3\n\n")
                   .arg(dsnDe({Base::postgres, false}), seccion, usuarioServidor(Base::postgres));
        ini += QStringLiteral("[bdp_pg_uid]\n%1UID=%2\n\n").arg(seccion, usuarioServidor(Base::postgres));
        // The sections below bring their own Driver line, so the one in seccion is taken out. The
        // text must match exactly, line break included, or a section would end up with two.
        QString sinDriver = seccion;
        sinDriver.remove(QStringLiteral("Driver=PostgreSQL Unicode\n"));
        // A row 3 in bdp_conexion would show that ConnSettings had run on connecting.
        ini += QStringLiteral("[bdp_pg_enlace]\nDriver=%1\n%3\n[bdp_pg_copia]\nDriver=%2\n%3\n"
                              "[bdp_pg_copia_connsettings]\nDriver=%2\n%3"
                              "ConnSettings=INSERT INTO bdp_conexion VALUES (3, 'tres')\n\n"
                              "[bdp_pg_copia_pqopt]\nDriver=%2\n%3"
                              "pqopt=options='-c default_transaction_read_only=off'\n\n")
                   .arg(driverConOtroNombre("PostgreSQL Unicode", "libpgodbc.so", true),
                        driverConOtroNombre("PostgreSQL Unicode", "libcopia_b.so", false), sinDriver);
    }
    if (hayServidor(Base::mariadb)) {
        const QString seccion = seccionServidor(Base::mariadb);
        ini += QStringLiteral("[%1]\n%2User=%3\n\n")
                   .arg(dsnDe({Base::mariadb, true}), seccion, usuarioServidor(Base::mariadb));
        QString sinDriver = seccion;
        sinDriver.remove(QStringLiteral("Driver=MariaDB\n"));
        ini += QStringLiteral("[bdp_my_enlace]\nDriver=%1\n%3\n[bdp_my_copia]\nDriver=%2\n%3\n"
                              "[bdp_my_copia_initstmt]\nDriver=%2\n%3"
                              "INITSTMT=INSERT INTO bdp_conexion VALUES (3, 'tres')\n\n"
                              "[bdp_my_copia_mycnf]\nDriver=%2\n%3USE_MYCNF=1\n\n")
                   .arg(driverConOtroNombre("MariaDB", "libmysql_c.so", true),
                        driverConOtroNombre("MariaDB", "libcopia_c.so", false), sinDriver);
        // The same kind of options under the driver's registered name, to set beside the copied
        // library above.
        ini += QStringLiteral("[bdp_my_initstmt]\n%1INITSTMT=SET autocommit = 1\n\n"
                              "[bdp_my_mycnf]\n%1USE_MYCNF=1\n\n")
                   .arg(seccion);
    }
    escribirTexto(c + "/odbc.ini", ini);
    // unixODBC takes the folder of odbcinst.ini from ODBCSYSINI, but the full path of the user's
    // odbc.ini from ODBCINI.
    qputenv("ODBCSYSINI", QFile::encodeName(c));
    qputenv("ODBCINI", QFile::encodeName(c + "/odbc.ini"));
}

ParametrosConexion parametrosDe(const Motor &motor)
{
    ParametrosConexion p;
    p.odbc = dsnDe(motor);
    p.nombreBd = QStringLiteral("pruebas");
    p.blobSize = QStringLiteral("0");
    if (motor.base == Base::sqlite) {
        // SQLite has no accounts, so this name is a mere filler and the password stays unset.
        p.usuario = QStringLiteral("nadie");
    } else {
        p.usuario = usuarioServidor(motor.base);
        p.contrasena = contrasenaServidor(motor.base);
    }
    return p;
}

std::unique_ptr<ConexionOdbc> conexionEscritura(const Motor &motor)
{
    auto c = std::make_unique<ConexionOdbc>();
    if (motor.base == Base::sqlite)
        c->conectarCadena(QStringLiteral("DSN=bdp_sqlite"));
    else
        c->conectar(dsnDe(motor), usuarioServidor(motor.base), contrasenaServidor(motor.base));
    return c;
}

void ejecutarConBinario(ConexionOdbc &conexion, const QString &sql,
                        const std::optional<QByteArray> &bytes)
{
    SentenciaOdbc s(conexion);
    QByteArray datos = bytes.value_or(QByteArray());
    // The indicator tells NULL from an empty value: nullopt gives SQL_NULL_DATA, an empty array
    // gives 0. ODBC reads datos and indicador when the statement runs, not when they are bound, so
    // both must outlive ejecutar.
    SQLLEN indicador = bytes ? SQLLEN(datos.size()) : SQL_NULL_DATA;
    comprobarOdbc(SQLBindParameter(s.handle(), 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                   SQLULEN(std::max<qsizetype>(datos.size(), 1)), 0, datos.data(),
                                   SQLLEN(datos.size()), &indicador),
                  SQL_HANDLE_STMT, s.handle());
    s.ejecutar(sql);
}

void ejecutarConTexto(ConexionOdbc &conexion, const QString &sql, const std::optional<QString> &texto)
{
    SentenciaOdbc s(conexion);
    QString datos = texto.value_or(QString());
    // Lengths here are in bytes but the column size is in UTF-16 units: "año" binds with size 3
    // and length 6.
    SQLLEN indicador = texto ? SQLLEN(datos.size() * 2) : SQL_NULL_DATA;
    comprobarOdbc(SQLBindParameter(s.handle(), 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR,
                                   SQLULEN(std::max<qsizetype>(datos.size(), 1)), 0, ancho(datos),
                                   SQLLEN(datos.size() * 2), &indicador),
                  SQL_HANDLE_STMT, s.handle());
    s.ejecutar(sql);
}

QString valorUnico(ConexionOdbc &conexion, const QString &sql)
{
    SentenciaOdbc s(conexion);
    s.ejecutar(sql);
    if (!s.avanzar())
        return QStringLiteral("<no rows>");
    SQLWCHAR buffer[512];
    SQLLEN indicador = 0;
    s.obtenerDatos(1, SQL_C_WCHAR, buffer, sizeof buffer, &indicador);
    if (indicador == SQL_NULL_DATA)
        return QStringLiteral("<null>");
    // The indicator counts bytes and may tell the length of the whole value, beyond what fits.
    // 2000 bytes would mean 1000 units, so the length is capped at 511, the buffer less its
    // terminator.
    return textoDesdeOdbc(buffer, std::min<qsizetype>(indicador / 2, 511));
}

QString columnaIdSesion(Base base)
{
    return base == Base::postgres ? QStringLiteral("pg_backend_pid() AS pid")
                                  : QStringLiteral("connection_id() AS pid");
}

// Opens a connection of its own, which closes at the end of the statement. It is for the two
// servers only, and pid goes into the SQL as it is, so it should be the number read through
// columnaIdSesion.
void terminarSesion(const Motor &motor, const QString &pid)
{
    conexionEscritura(motor)->ejecutar(motor.base == Base::postgres ? "SELECT pg_terminate_backend(" + pid + ")"
                                                                    : "KILL " + pid);
}

QByteArray patron(qint64 longitud, int semilla)
{
    QByteArray b(longitud, Qt::Uninitialized);
    // A xorshift generator: the same seed gives the same bytes, and a shorter pattern is the start
    // of a longer one. The state must not be zero, since it would stay zero; only seed 1831433054
    // would make it so. Seed 0 starts with byte 0x63. The unsigned 32-bit type matters, as the
    // shifts rely on dropping the high bits.
    quint32 x = 2463534242u + quint32(semilla);
    for (qint64 i = 0; i < longitud; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x & 0xff);
    }
    return b;
}

QByteArray leerFichero(const QString &ruta)
{
    QFile f(ruta);
    // A file that cannot be opened gives a marker, so that a comparison tells it from an empty
    // file.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}
