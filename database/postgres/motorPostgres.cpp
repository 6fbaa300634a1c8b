/*
 * Turns a data source's entries into libpq parameters and opens the engine's connection with them.
 * Plain entries are copied one by one, with the login given by the caller put before the stored
 * one. The pqopt text is parsed by libpq itself and filtered through a fixed list. An entry that
 * cannot be honoured raises an error before any connection is tried, rather than being dropped in
 * silence.
 */
#include "motorPostgres.h"

#include "conexionPostgres.h"
#include "configuracionOdbc.h"

#include <QSet>
#include <stdexcept>

namespace {

// Keys of psqlODBC's "pqopt" (libpq's own syntax) taken over: certificates, Kerberos and
// timeouts. Nothing that would change the session ("options", "application_name",
// "replication", "service", …) or the server the data source names.
bool opcionAdmitida(const char *clave)
{
    // Names are matched whole and in lower case, as libpq spells its keywords. A keyword absent
    // from this list makes the data source fail to open.
    static const QSet<QByteArray> admitidas{"sslrootcert",
                                            "sslcert",
                                            "sslkey",
                                            "sslcrl",
                                            "sslcrldir",
                                            "sslpassword",
                                            "sslsni",
                                            "ssl_min_protocol_version",
                                            "ssl_max_protocol_version",
                                            "sslcompression",
                                            "gssencmode",
                                            "krbsrvname",
                                            "gsslib",
                                            "channel_binding",
                                            "requirepeer",
                                            "passfile",
                                            "connect_timeout",
                                            "tcp_user_timeout",
                                            "keepalives",
                                            "keepalives_count",
                                            "target_session_attrs",
                                            "hostaddr"};
    return admitidas.contains(QByteArray(clave));
}

[[noreturn]] void opcionImposible(const QString &dsn, const QString &opcion)
{
    // Both values go in with one arg() call, so a "%2" inside the data source's name is left as it
    // is. The text names the option but not its value.
    throw std::runtime_error(QStringLiteral("El origen de datos %1 tiene la opción %2, que el motor de "
                                            "PostgreSQL no puede aplicar sin dejar de garantizar la "
                                            "solo lectura; quítela del origen de datos.")
                                 .arg(dsn, opcion)
                                 .toUtf8()
                                 .toStdString());
}

// Appends to parametros the options set in pqopt, or throws at the first one not admitted.
void anadirOpcionesLibpq(ParametrosPg &parametros, const QString &dsn, const QString &pqopt)
{
    if (pqopt.isEmpty())
        return;
    char *error = nullptr;
    PQconninfoOption *opciones = PQconninfoParse(pqopt.toUtf8().constData(), &error);
    if (!opciones) {
        // A null error alongside a null result means that libpq ran out of memory.
        const QString texto = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        throw std::runtime_error(("pqopt: " + texto).toUtf8().toStdString());
    }
    for (const PQconninfoOption *o = opciones; o->keyword; ++o) {
        // libpq lists every keyword it knows; those that pqopt does not set have a null value.
        if (!o->val)
            continue;
        if (!opcionAdmitida(o->keyword)) {
            // The name lives in the array, so it is copied before the array is freed, and the
            // freeing comes first because the next call does not return.
            const QString clave = QString::fromUtf8(o->keyword);
            PQconninfoFree(opciones);
            opcionImposible(dsn, QStringLiteral("pqopt «%1»").arg(clave));
        }
        // Copies both texts, which must outlast PQconninfoFree.
        parametros.emplace_back(o->keyword, o->val);
    }
    PQconninfoFree(opciones);
}

} // namespace

std::unique_ptr<ConexionMotor> abrirMotorPostgres(const QString &dsn, const QString &usuario,
                                                  const QString &contrasena)
{
    ParametrosPg parametros;
    // An empty entry is left out, so libpq applies its own default or environment variable for
    // that keyword.
    auto anadir = [&](const char *clave, const QString &valor) {
        if (!valor.isEmpty())
            parametros.emplace_back(clave, valor.toUtf8());
    };
    // The data source's keys, as psqlODBC hands them to libpq.
    anadir("host", primeraEntradaDsn(dsn, {"Servername", "Server"}));
    anadir("port", leerEntradaDsn(dsn, "Port"));
    anadir("dbname", leerEntradaDsn(dsn, "Database"));
    anadir("sslmode", leerEntradaDsn(dsn, "SSLmode"));
    anadir("user", !usuario.isEmpty() ? usuario : primeraEntradaDsn(dsn, {"Username", "UID", "User"}));
    // Kept apart because it is used twice: as a parameter and, below, as the text to hide in
    // connection errors, even when it comes from the data source.
    const QString clave = !contrasena.isEmpty() ? contrasena : primeraEntradaDsn(dsn, {"Password", "PWD"});
    anadir("password", clave);
    for (const auto &[libpq, odbc] : {std::pair{"keepalives_idle", "KeepaliveTime"},
                                      std::pair{"keepalives_interval", "KeepaliveInterval"}}) {
        const QString valor = leerEntradaDsn(dsn, odbc);
        // An empty or non-numeric entry converts to 0 and is skipped like "0" or "-1"; "60"
        // passes.
        if (valor.toInt() > 0)
            anadir(libpq, valor);
    }
    // Statements psqlODBC would run on connecting: this engine runs none of the data source's.
    if (!primeraEntradaDsn(dsn, {"ConnSettings", "ConnSettingsB"}).trimmed().isEmpty())
        opcionImposible(dsn, QStringLiteral("ConnSettings"));
    anadirOpcionesLibpq(parametros, dsn, leerEntradaDsn(dsn, "pqopt"));
    return std::make_unique<ConexionPostgres>(std::move(parametros), clave);
}
