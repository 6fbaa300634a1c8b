#include "guardaMariadb.h"

#include "contrasenaOculta.h"
#include "marcadores.h"
#include "sentenciaUnica.h"

#include <errmsg.h>
#include <stdexcept>

namespace {

// Repeatable read: a statement executed again within the transaction sees the rows it saw.
constexpr const char *soloLectura = "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY";

[[noreturn]] void fallarCon(const QString &texto)
{
    throw std::runtime_error(texto.toUtf8().toStdString());
}

// The client's own text of a server it did not reach names the host alone, not the port,
// nor what to do.
QString textoServidorNoAlcanzado(unsigned int codigo)
{
    if (codigo != CR_CONNECTION_ERROR && codigo != CR_CONN_HOST_ERROR && codigo != CR_UNKNOWN_HOST)
        return {};
    return QStringLiteral("\nNo se ha llegado al servidor: compruebe que está en marcha y que el origen "
                          "de datos da su dirección («Server=») y su puerto («Port=», si no es el 3306).");
}

} // namespace

QString textoSinSecreto(const char *texto, const QString &contrasena)
{
    return sinContrasena(QString::fromUtf8(texto).trimmed(), contrasena);
}

SesionMariadb::SesionMariadb(ParametrosMariadb parametros_, QString contrasena_)
    : parametros(std::move(parametros_)), contrasena(std::move(contrasena_))
{
    conexion = conectar();
    hilo = mysql_thread_id(conexion);
    try {
        ejecutarPropia(soloLectura);
    } catch (...) {
        mysql_close(conexion);
        throw;
    }
}

SesionMariadb::~SesionMariadb()
{
    terminar();
    mysql_close(conexion);
}

MYSQL *SesionMariadb::conectar() const
{
    MYSQL *m = mysql_init(nullptr);
    if (!m)
        throw std::runtime_error("out of memory");
    // Texts travel as UTF-8 whatever the server's default; no file of this computer is
    // ever sent; no reconnection behind our back (it would lose the session's settings).
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const unsigned int sinFicheros = 0;
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &sinFicheros);
    const my_bool no = 0;
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &no);
    // A document travels in one packet: as large as the server allows.
    const size_t paquete = size_t(1) << 30;
    mysql_optionsv(m, MYSQL_OPT_MAX_ALLOWED_PACKET, &paquete);
    for (const auto &[opcion, valor] : parametros.opcionesTexto)
        mysql_optionsv(m, opcion, valor.constData());
    for (const auto &[opcion, valor] : parametros.opcionesBooleanas) {
        const my_bool v = valor ? 1 : 0;
        mysql_optionsv(m, opcion, &v);
    }
    for (const auto &[opcion, valor] : parametros.opcionesEnteras)
        mysql_optionsv(m, opcion, &valor);
    const auto nulo = [](const QByteArray &b) { return b.isEmpty() ? nullptr : b.constData(); };
    const QByteArray clave = contrasena.toUtf8();
    // No CLIENT_MULTI_STATEMENTS, no CLIENT_LOCAL_FILES.
    if (!mysql_real_connect(m, nulo(parametros.servidor), nulo(parametros.usuario),
                            contrasena.isEmpty() ? nullptr : clave.constData(), nulo(parametros.baseDatos),
                            parametros.puerto, nulo(parametros.socket), 0)) {
        const QString texto =
            textoSinSecreto(mysql_error(m), contrasena) + textoServidorNoAlcanzado(mysql_errno(m));
        mysql_close(m);
        fallarCon(texto);
    }
    if (parametros.exigirTls && !mysql_get_ssl_cipher(m)) {
        mysql_close(m);
        fallarCon(QStringLiteral("El servidor no ha cifrado la conexión (TLS), que el origen de datos exige "
                                 "(%1); no se ha conectado.")
                      .arg(parametros.opcionTls));
    }
    return m;
}

void SesionMariadb::fallar() const
{
    fallarCon(textoSinSecreto(mysql_error(conexion), contrasena));
}

void SesionMariadb::fallar(MYSQL_STMT *sentencia) const
{
    fallarCon(textoSinSecreto(mysql_stmt_error(sentencia), contrasena));
}

void SesionMariadb::ejecutarPropia(const char *sql)
{
    if (mysql_query(conexion, sql))
        fallar();
    // Our own orders yield no rows; should one ever, it must not block the connection.
    if (MYSQL_RES *resultado = mysql_store_result(conexion))
        mysql_free_result(resultado);
}

void SesionMariadb::asegurarTransaccion()
{
    unsigned int estado = 0;
    if (abierta && mariadb_get_infov(conexion, MARIADB_CONNECTION_SERVER_STATUS, &estado) == 0
        && (estado & SERVER_STATUS_IN_TRANS))
        return;
    // Set again before each transaction, so that nothing the session did meanwhile counts.
    ejecutarPropia(soloLectura);
    ejecutarPropia("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
    abierta = true;
}

SentenciaMariadb SesionMariadb::preparar(const QString &sentencia)
{
    comprobarSentenciaUnica(sentencia, DialectoSql::mysql);
    comprobarSentenciaPermitida(sentencia, DialectoSql::mysql);
    // Before the server sees them: it may fail on a marker ("?1") before counting it.
    if (const auto marcador = primerMarcador(sentencia, DialectoSql::mysql))
        rechazarMarcador(*marcador);
    asegurarTransaccion();
    SentenciaMariadb preparada(mysql_stmt_init(conexion));
    if (!preparada)
        throw std::runtime_error("out of memory");
    const QByteArray texto = sentencia.toUtf8();
    if (mysql_stmt_prepare(preparada.get(), texto.constData(), texto.size()))
        fallar(preparada.get());
    if (mysql_stmt_param_count(preparada.get()) > 0)
        rechazarMarcador(primerMarcador(sentencia, DialectoSql::mysql).value_or(QStringLiteral("?")));
    if (mysql_stmt_field_count(preparada.get()) == 0)
        fallarCon(QStringLiteral("Error creating cursor handle"));
    return preparada;
}

void SesionMariadb::ejecutar(MYSQL_STMT *sentencia)
{
    asegurarTransaccion();
    if (mysql_stmt_execute(sentencia))
        fallar(sentencia);
}

void SesionMariadb::abandonar(MYSQL_STMT *sentencia, bool quedanFilas) noexcept
{
    if (quedanFilas)
        cancelar();
    // Reads what is still on its way (up to the error of the statement stopped).
    mysql_stmt_free_result(sentencia);
}

void SesionMariadb::renovar()
{
    if (!abierta)
        return;
    ejecutarPropia("ROLLBACK");
    abierta = false;
}

void SesionMariadb::terminar() noexcept
{
    try {
        renovar();
    } catch (...) {
    }
}

void SesionMariadb::cancelar() noexcept
{
    try {
        MYSQL *otra = conectar();
        const QByteArray orden = "KILL QUERY " + QByteArray::number(qulonglong(hilo));
        mysql_query(otra, orden.constData());
        mysql_close(otra);
    } catch (...) {
    }
}
