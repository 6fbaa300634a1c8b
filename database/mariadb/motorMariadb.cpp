/*
 * Translates the entries of an ODBC data source into libmariadb's parameters and opens the
 * connection with them. Entries that would bring in statements of their own are refused first,
 * before anything connects. The server, the credentials, the TLS settings and the timeouts follow,
 * and an optional setting left blank is not passed on, so the library's default holds. The
 * connection is made while the returned object is being built, so a failure to connect leaves here
 * as an exception.
 */
#include "motorMariadb.h"

#include "conexionMariadb.h"
#include "configuracionOdbc.h"

#include <QByteArrayList>
#include <stdexcept>

namespace {

[[noreturn]] void opcionImposible(const QString &dsn, const QString &opcion)
{
    throw std::runtime_error(QStringLiteral("El origen de datos %1 tiene la opción %2, que el motor de "
                                            "MariaDB no puede aplicar sin dejar de garantizar la "
                                            "solo lectura; quítela del origen de datos.")
                                 .arg(dsn, opcion)
                                 .toUtf8()
                                 .toStdString());
}

bool activada(const QString &valor)
{
    // Case and surrounding spaces do not matter; any other text, an empty one included, counts as
    // off.
    const QString v = valor.trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("yes") || v == QLatin1String("true")
           || v == QLatin1String("on");
}

// The driver's TLSVERSION: a sum of 1 (TLSv1.1), 2 (TLSv1.2) and 4 (TLSv1.3).
QByteArray versionesTls(const QString &valor)
{
    bool numero = false;
    const int bits = valor.trimmed().toInt(&numero);
    // A value that is not a number, such as "TLSv1.3", is passed on as written.
    if (!numero)
        return valor.trimmed().toUtf8();
    // Each bit adds its version: 6 is 2 + 4 and gives "TLSv1.2,TLSv1.3".
    QByteArrayList versiones;
    if (bits & 1)
        versiones << "TLSv1.1";
    if (bits & 2)
        versiones << "TLSv1.2";
    if (bits & 4)
        versiones << "TLSv1.3";
    return versiones.join(',');
}

} // namespace

std::unique_ptr<ConexionMotor> abrirMotorMariadb(const QString &dsn, const QString &usuario,
                                                 const QString &contrasena)
{
    // Statements the driver would run on connecting, and option files that may hold them:
    // this engine runs none of the data source's.
    if (!leerEntradaDsn(dsn, "INITSTMT").trimmed().isEmpty())
        opcionImposible(dsn, QStringLiteral("INITSTMT"));
    // Only a value that turns it on is refused, so "0" passes, whereas INITSTMT is refused for any
    // text that is not blank.
    if (activada(leerEntradaDsn(dsn, "USE_MYCNF")))
        opcionImposible(dsn, QStringLiteral("USE_MYCNF"));

    ParametrosMariadb p;
    p.servidor = primeraEntradaDsn(dsn, {"SERVER", "SERVERNAME"}).trimmed().toUtf8();
    // An empty or non-numeric entry gives 0, which libmariadb takes as its default port.
    p.puerto = leerEntradaDsn(dsn, "PORT").trimmed().toUInt();
    p.socket = leerEntradaDsn(dsn, "SOCKET").trimmed().toUtf8();
    p.baseDatos = leerEntradaDsn(dsn, "DATABASE").trimmed().toUtf8();
    // What the caller gives wins over the data source. User and password are chosen separately, so
    // a caller's user can go with the data source's password. The password is not trimmed, since
    // spaces may belong to it.
    p.usuario = (!usuario.isEmpty() ? usuario : primeraEntradaDsn(dsn, {"USER", "UID"})).toUtf8();
    const QString clave = !contrasena.isEmpty() ? contrasena : primeraEntradaDsn(dsn, {"PASSWORD", "PWD"});

    // TLS, under the driver's names.
    for (const auto &[odbc, opcion] : {std::pair{"SSLKEY", MYSQL_OPT_SSL_KEY},
                                       std::pair{"SSLCERT", MYSQL_OPT_SSL_CERT},
                                       std::pair{"SSLCA", MYSQL_OPT_SSL_CA},
                                       std::pair{"SSLCAPATH", MYSQL_OPT_SSL_CAPATH},
                                       std::pair{"SSLCIPHER", MYSQL_OPT_SSL_CIPHER},
                                       std::pair{"SSLCRL", MYSQL_OPT_SSL_CRL},
                                       std::pair{"SSLCRLPATH", MYSQL_OPT_SSL_CRLPATH},
                                       std::pair{"TLSPEERFP", MARIADB_OPT_TLS_PEER_FP},
                                       std::pair{"TLSPEERFPLIST", MARIADB_OPT_TLS_PEER_FP_LIST},
                                       std::pair{"TLSKEYPWD", MARIADB_OPT_TLS_PASSPHRASE},
                                       std::pair{"SERVERKEY", MYSQL_SERVER_PUBLIC_KEY}}) {
        const QString valor = leerEntradaDsn(dsn, odbc).trimmed();
        if (!valor.isEmpty())
            p.opcionesTexto.emplace_back(opcion, valor.toUtf8());
    }
    // The driver's older names for the fingerprints.
    if (const QString fp = leerEntradaDsn(dsn, "SSLFP").trimmed(); !fp.isEmpty())
        p.opcionesTexto.emplace_back(MARIADB_OPT_TLS_PEER_FP, fp.toUtf8());
    // conectar() applies the options in the order they were added, so if a data source has both
    // names, the older one is set last.
    if (const QString fp = leerEntradaDsn(dsn, "SSLFPLIST").trimmed(); !fp.isEmpty())
        p.opcionesTexto.emplace_back(MARIADB_OPT_TLS_PEER_FP_LIST, fp.toUtf8());
    if (const QString v = leerEntradaDsn(dsn, "TLSVERSION").trimmed(); !v.isEmpty())
        p.opcionesTexto.emplace_back(MARIADB_OPT_TLS_VERSION, versionesTls(v));
    if (activada(leerEntradaDsn(dsn, "SSLVERIFY")))
        p.opcionesBooleanas.emplace_back(MYSQL_OPT_SSL_VERIFY_SERVER_CERT, true);
    // Two measures go together: the option tells the library to enforce TLS, and exigirTls makes
    // conectar() check that a cipher is in use and close the connection otherwise.
    if (activada(leerEntradaDsn(dsn, "FORCETLS"))) {
        p.opcionesBooleanas.emplace_back(MYSQL_OPT_SSL_ENFORCE, true);
        p.exigirTls = true;
        p.opcionTls = QStringLiteral("FORCETLS");
    }
    // MySQL's driver names it SSLMODE (DISABLED, PREFERRED, REQUIRED, VERIFY_CA,
    // VERIFY_IDENTITY).
    const QString modo = primeraEntradaDsn(dsn, {"SSLMODE", "SSL-MODE", "SSL_MODE"}).trimmed().toUpper();
    // The prefix covers both VERIFY_CA and VERIFY_IDENTITY, which are handled alike: encryption is
    // enforced and the certificate verified. REQUIRED only enforces encryption, and DISABLED or
    // PREFERRED adds nothing.
    if (modo == QLatin1String("REQUIRED") || modo.startsWith(QLatin1String("VERIFY"))) {
        p.opcionesBooleanas.emplace_back(MYSQL_OPT_SSL_ENFORCE, true);
        if (modo.startsWith(QLatin1String("VERIFY")))
            p.opcionesBooleanas.emplace_back(MYSQL_OPT_SSL_VERIFY_SERVER_CERT, true);
        p.exigirTls = true;
        // When FORCETLS is on as well, this name replaces it in the message about an unencrypted
        // connection.
        p.opcionTls = QStringLiteral("SSLMODE");
    }
    for (const auto &[odbc, opcion] : {std::pair{"CONN_TIMEOUT", MYSQL_OPT_CONNECT_TIMEOUT},
                                       std::pair{"READ_TIMEOUT", MYSQL_OPT_READ_TIMEOUT},
                                       std::pair{"WRITE_TIMEOUT", MYSQL_OPT_WRITE_TIMEOUT}}) {
        // A blank, negative or non-numeric entry becomes 0 and is left out below, so "30" sets 30
        // seconds while "-1" sets nothing.
        const unsigned int segundos = leerEntradaDsn(dsn, odbc).trimmed().toUInt();
        if (segundos > 0)
            p.opcionesEnteras.emplace_back(opcion, segundos);
    }
    if (const QString carpeta = leerEntradaDsn(dsn, "PLUGIN_DIR").trimmed(); !carpeta.isEmpty())
        p.opcionesTexto.emplace_back(MYSQL_PLUGIN_DIR, carpeta.toUtf8());
    // The parameters are moved away, so p must not be used after this; the password travels apart
    // from them because the session also needs it to hide it in error texts.
    return std::make_unique<ConexionMariadb>(std::move(p), clave);
}
