#include "guardaSqlite.h"

#include "sentenciaUnica.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>

#include <stdexcept>
#include <string_view>

namespace {

// Long enough for a writer's commit; a query does not wait on a lock much longer.
constexpr int esperaBloqueoMs = 5000;

// The same words as every other engine's.
const QString mensajeVariasSentencias =
    QStringLiteral("La consulta tiene más de una sentencia SQL; solo se admite una por consulta.");
const QString mensajeSoloLectura = QStringLiteral(
    "La consulta debe ser de solo lectura: esta sentencia modificaría la base de datos.");
const QString mensajeAdjuntar = QStringLiteral(
    "La consulta no puede usar ATTACH ni DETACH: solo se lee la base de datos abierta.");
const QString mensajeTransaccion = QStringLiteral(
    "La consulta no puede abrir ni cerrar transacciones (BEGIN, COMMIT, ROLLBACK, SAVEPOINT, "
    "RELEASE).");
const QString mensajePragma = QStringLiteral(
    "La consulta no puede fijar valores con PRAGMA: solo se admite leerlos.");
const QString mensajeFuncion = QStringLiteral("La consulta no puede llamar a la función %1.");

[[noreturn]] void fallar(const QString &mensaje)
{
    throw std::runtime_error(mensaje.toUtf8().toStdString());
}

// Pragmas whose argument names what they read (a table, an index, a number of errors);
// pragma_table_info('t') and its kin run these too.
bool pragmaQueLee(const char *nombre)
{
    static const QSet<QString> nombres{
        QStringLiteral("table_info"),       QStringLiteral("table_xinfo"),
        QStringLiteral("table_list"),       QStringLiteral("index_info"),
        QStringLiteral("index_xinfo"),      QStringLiteral("index_list"),
        QStringLiteral("foreign_key_list"), QStringLiteral("foreign_key_check"),
        QStringLiteral("integrity_check"),  QStringLiteral("quick_check")};
    return nombres.contains(QString::fromUtf8(nombre).toLower());
}

// load_extension is off already; the two-argument fts3_tokenizer registers native code.
bool funcionVetada(const char *nombre)
{
    const QString n = QString::fromUtf8(nombre).toLower();
    return n == QLatin1String("load_extension") || n == QLatin1String("fts3_tokenizer");
}

// Why the authorizer refuses an action; empty when it is a read.
QString motivoRechazo(int accion, const char *dato1, const char *dato2)
{
    switch (accion) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return {};
    case SQLITE_FUNCTION:
        return funcionVetada(dato2) ? mensajeFuncion.arg(QString::fromUtf8(dato2)) : QString();
    case SQLITE_PRAGMA:
        return dato2 == nullptr || pragmaQueLee(dato1) ? QString() : mensajePragma;
    case SQLITE_UPDATE:
        // SQLite asks this when it first sets up a table-valued function (json_each,
        // pragma_table_info, …) and writes nothing; it refuses a real write to its schema
        // table on its own, and such a statement is no read-only one either.
        if (qstrcmp(dato1, "sqlite_master") == 0)
            return {};
        return mensajeSoloLectura;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return mensajeAdjuntar;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return mensajeTransaccion;
    default:
        return mensajeSoloLectura;
    }
}

// Only SQLite's blanks, comments and ";" from resto to its end.
bool soloRelleno(std::string_view resto)
{
    while (!resto.empty()) {
        if (std::string_view(" \t\n\f\r;").find(resto.front()) != std::string_view::npos) {
            resto.remove_prefix(1);
        } else if (resto.starts_with("--")) {
            const size_t fin = resto.find('\n');
            resto.remove_prefix(fin == std::string_view::npos ? resto.size() : fin + 1);
        } else if (resto.starts_with("/*")) {
            const size_t fin = resto.find("*/", 2);
            resto.remove_prefix(fin == std::string_view::npos ? resto.size() : fin + 2);
        } else {
            return false;
        }
    }
    return true;
}

void ajustar(sqlite3 *bd, int opcion, int valor)
{
    int resultado = -1;
    if (sqlite3_db_config(bd, opcion, valor, &resultado) != SQLITE_OK || resultado != valor)
        fallar(QStringLiteral("SQLite cannot set configuration option %1").arg(opcion));
}

} // namespace

void FinalizarSqlite::operator()(sqlite3_stmt *sentencia) const noexcept
{
    sqlite3_finalize(sentencia);
}

GuardaSqlite::GuardaSqlite(const QString &fichero, CapasSqlite capas_) : capas(capas_)
{
    const auto fallarApertura = [&](const QString &texto) {
        fallar(texto + QStringLiteral(": ") + fichero);
    };
    // An empty name would open a temporary database of its own.
    if (fichero.isEmpty())
        fallarApertura(QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)));
    const QByteArray ruta = QFile::encodeName(QFileInfo(fichero).absoluteFilePath());
    const int resultado = sqlite3_open_v2(ruta.constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    try {
        if (resultado != SQLITE_OK)
            fallarApertura(QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(resultado)));
        ajustar(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0);
        ajustar(h, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0);
        ajustar(h, SQLITE_DBCONFIG_DEFENSIVE, 1);
        ajustar(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
        if (capas.limiteAdjuntos)
            sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_busy_timeout(h, esperaBloqueoMs);
        if (capas.autorizador)
            sqlite3_set_authorizer(h, &GuardaSqlite::autorizar, this);
        // Opening reads nothing yet: read the schema now, so that a file that is no
        // database fails as a connection error.
        if (sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)
            != SQLITE_OK)
            fallarApertura(QString::fromUtf8(sqlite3_errmsg(h)));
    } catch (...) {
        sqlite3_close(h);
        throw;
    }
}

GuardaSqlite::~GuardaSqlite()
{
    sqlite3_close(h);
}

int GuardaSqlite::autorizar(void *guarda, int accion, const char *dato1, const char *dato2,
                            const char *, const char *)
{
    const QString motivo = motivoRechazo(accion, dato1, dato2);
    if (motivo.isEmpty())
        return SQLITE_OK;
    auto *g = static_cast<GuardaSqlite *>(guarda);
    if (g->rechazo.isEmpty())
        g->rechazo = motivo;
    return SQLITE_DENY;
}

SentenciaSqlite GuardaSqlite::preparar(const QString &texto)
{
    const QByteArray utf8 = texto.toUtf8();
    const char *resto = nullptr;
    sqlite3_stmt *preparada = nullptr;
    rechazo.clear();
    const int resultado =
        sqlite3_prepare_v3(h, utf8.constData(), int(utf8.size()), 0, &preparada, &resto);
    SentenciaSqlite sentencia(preparada);
    if (resultado != SQLITE_OK) {
        // A text of several statements is refused as such, whichever one SQLite refused.
        if (!rechazo.isEmpty()) {
            try {
                comprobarSentenciaUnica(texto, DialectoSql::sqlite);
            } catch (const std::runtime_error &error) {
                if (QString::fromUtf8(error.what()) == mensajeVariasSentencias)
                    throw;
            }
        }
        fallar(rechazo.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(h)) : rechazo);
    }
    if (!sentencia)
        return sentencia;
    if (!soloRelleno(std::string_view(resto, size_t(utf8.constData() + utf8.size() - resto))))
        fallar(mensajeVariasSentencias);
    // Compiled, not run: SQLite's own parse has told where the statement ends.
    if (capas.primeraPalabra)
        comprobarSentenciaPermitida(texto, DialectoSql::sqlite);
    if (capas.soloLecturaDeclarada && !sqlite3_stmt_readonly(sentencia.get()))
        fallar(mensajeSoloLectura);
    return sentencia;
}
