/*
 * Wraps the ODBC C API in owning classes for the environment, the connection and the statement,
 * and turns failed calls into ErrorOdbc with the driver's diagnostics. A ConexionOdbc must be
 * connected before a SentenciaOdbc can be made on it; the statement then joins the connection's
 * list. Through that list a disconnect frees the handles first, leaving surviving statements to
 * throw when used, and cancelar() reaches a waiting call from another thread. Return codes mostly
 * go through comprobarOdbc, which lets warnings and end of data pass, so callers look for
 * SQL_NO_DATA themselves.
 */
#include "odbc.h"

#include "contrasenaOculta.h"

#include <mutex>

#include <sqlucode.h>

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <clocale>
#include <langinfo.h>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use 2-byte SQLWCHAR");

namespace {

// Returns the string's own NUL-terminated buffer, not a copy: it is valid only while texto lives
// unchanged. The const is dropped because ODBC declares input text as non-const.
SQLWCHAR *ancho(const QString &texto)
{
    return reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(
        reinterpret_cast<const char16_t *>(texto.utf16())));
}

QString componerMensaje(const QList<DiagnosticoOdbc> &registros)
{
    QStringList textos;
    for (const auto &r : registros)
        textos << r.texto;
    if (textos.isEmpty())
        return QStringLiteral("ODBC call failed without diagnostics");
    return textos.join(QLatin1Char('\n'));
}

// psqlODBC turns wide text into bytes through the C library's multibyte functions and
// refuses to under a locale that is not UTF-8, such as the plain "C" a process starts in.
// It also sets the locale from the environment while connecting, so this runs after every
// connection as well.
void asegurarCtypeUtf8()
{
    const char *codigo = nl_langinfo(CODESET);
    const QByteArray nombre = QByteArray(codigo ? codigo : "").toUpper().replace("-", "");
    if (nombre == "UTF8")
        return;
    // Only LC_CTYPE changes, so number and date formats stay as they were. The encoding's spelling
    // differs between systems, hence the second try; if both names are absent, the locale is left
    // as it is.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
}

[[noreturn]] void movido()
{
    throw std::logic_error("ODBC handle used after being moved from");
}

} // namespace

QString textoDesdeOdbc(const SQLWCHAR *texto, qsizetype unidades)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(texto), unidades);
}

// ---------------------------------------------------------------- errors

ErrorOdbc::ErrorOdbc(QList<DiagnosticoOdbc> diagnosticos)
    : std::runtime_error(componerMensaje(diagnosticos).toUtf8().toStdString()),
      registros(std::move(diagnosticos))
{
}

QString ErrorOdbc::sqlstate() const
{
    return registros.isEmpty() ? QString() : registros.first().sqlstate;
}

qint32 ErrorOdbc::codigoNativo() const
{
    return registros.isEmpty() ? 0 : registros.first().codigoNativo;
}

// Builds a new error rather than editing a copy, because what() is composed from the records in
// the constructor and would keep the secret.
ErrorOdbc ErrorOdbc::sinSecreto(const QString &secreto) const
{
    QList<DiagnosticoOdbc> limpios = registros;
    for (auto &r : limpios)
        r.texto = sinContrasena(r.texto, secreto);
    return ErrorOdbc(limpios);
}

// Records are numbered from 1 and read until the driver gives no more. They belong to the handle,
// and its next ODBC call may replace them, so this must run right after the failure.
QList<DiagnosticoOdbc> ErrorOdbc::leerDiagnosticos(SQLSMALLINT tipoHandle, SQLHANDLE handle)
{
    QList<DiagnosticoOdbc> lista;
    if (handle == SQL_NULL_HANDLE)
        return lista;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR estado[6] = {};
        SQLINTEGER nativo = 0;
        std::vector<SQLWCHAR> texto(1024);
        SQLSMALLINT longitud = 0;
        SQLRETURN r = SQLGetDiagRecW(tipoHandle, handle, i, estado, &nativo, texto.data(),
                                     SQLSMALLINT(texto.size()), &longitud);
        // longitud leaves out the final NUL, so a text of 1024 units does not fit in 1024. One of
        // 1500 comes cut, the buffer grows to 1501 and the same record is read again.
        if (r == SQL_SUCCESS_WITH_INFO && longitud >= SQLSMALLINT(texto.size())) {
            texto.resize(size_t(longitud) + 1);
            r = SQLGetDiagRecW(tipoHandle, handle, i, estado, &nativo, texto.data(),
                               SQLSMALLINT(texto.size()), &longitud);
        }
        if (!SQL_SUCCEEDED(r))
            break;
        DiagnosticoOdbc d;
        d.sqlstate = textoDesdeOdbc(estado, 5);
        d.codigoNativo = nativo;
        d.texto = textoDesdeOdbc(texto.data(),
                                 std::min<qsizetype>(longitud, qsizetype(texto.size()) - 1));
        lista << d;
    }
    return lista;
}

// Warnings pass unread, and SQL_NO_DATA is no error here: ejecutar(), avanzar() and obtenerDatos()
// turn it into false. An invalid handle has no diagnostics to read, so that error gets a text of
// its own.
void comprobarOdbc(SQLRETURN resultado, SQLSMALLINT tipoHandle, SQLHANDLE handle)
{
    if (resultado == SQL_SUCCESS || resultado == SQL_SUCCESS_WITH_INFO || resultado == SQL_NO_DATA)
        return;
    if (resultado == SQL_INVALID_HANDLE)
        throw ErrorOdbc({DiagnosticoOdbc{QStringLiteral("HY000"), 0,
                                         QStringLiteral("Invalid ODBC handle")}});
    throw ErrorOdbc(ErrorOdbc::leerDiagnosticos(tipoHandle, handle));
}

// ---------------------------------------------------------------- environment

EntornoOdbc::EntornoOdbc()
{
    asegurarCtypeUtf8();
    SQLHENV nuevo = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &nuevo)))
        throw ErrorOdbc({DiagnosticoOdbc{QStringLiteral("HY001"), 0,
                                         QStringLiteral("Cannot allocate the ODBC environment")}});
    const SQLRETURN r =
        SQLSetEnvAttr(nuevo, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(r)) {
        // The diagnostics are copied before the handle is freed, since they go with it. The
        // destructor does not run for a constructor that throws, so the handle is freed by hand.
        ErrorOdbc error(ErrorOdbc::leerDiagnosticos(SQL_HANDLE_ENV, nuevo));
        SQLFreeHandle(SQL_HANDLE_ENV, nuevo);
        throw error;
    }
    h = nuevo;
}

EntornoOdbc::~EntornoOdbc()
{
    if (h != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, h);
}

EntornoOdbc::EntornoOdbc(EntornoOdbc &&otro) noexcept : h(std::exchange(otro.h, SQLHENV{})) {}

EntornoOdbc &EntornoOdbc::operator=(EntornoOdbc &&otro) noexcept
{
    if (this != &otro) {
        if (h != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, h);
        h = std::exchange(otro.h, SQLHENV{});
    }
    return *this;
}

std::shared_ptr<EntornoOdbc> EntornoOdbc::compartido()
{
    // A weak pointer, so the environment lasts only as long as somebody holds it; the first call
    // after the last holder is gone makes a new one.
    static std::weak_ptr<EntornoOdbc> unico;
    auto entorno = unico.lock();
    if (!entorno) {
        entorno = std::make_shared<EntornoOdbc>();
        unico = entorno;
    }
    return entorno;
}

// ---------------------------------------------------------------- connection

struct EstadoSentenciaOdbc {
    EstadoConexionOdbc *conexion = nullptr;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // A call on it waits on the server (guarded by the connection's mutexSentencias).
    bool enCurso = false;

    void liberar() noexcept
    {
        if (stmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        stmt = SQL_NULL_HSTMT;
    }
    ~EstadoSentenciaOdbc();
};

struct EstadoConexionOdbc {
    // Keeps the environment alive for as long as dbc: the destructor's body frees dbc before this
    // member lets go.
    std::shared_ptr<EntornoOdbc> entorno;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool conectada = false;
    std::vector<EstadoSentenciaOdbc *> sentencias;
    // Guards sentencias and their handles against cancelar() from another thread.
    std::mutex mutexSentencias;

    // Runs before SQLDisconnect, which would free the statement handles itself and leave the
    // objects with dangling ones. With stmt and conexion null, a surviving SentenciaOdbc throws
    // "Connection not open" when used, and its destructor neither frees twice nor looks for this
    // connection.
    void liberarSentencias() noexcept
    {
        std::lock_guard bloqueo(mutexSentencias);
        for (auto *s : sentencias) {
            s->liberar();
            s->conexion = nullptr;
        }
        sentencias.clear();
    }

    void desconectar() noexcept
    {
        liberarSentencias();
        if (conectada && dbc != SQL_NULL_HDBC) {
            if (!SQL_SUCCEEDED(SQLDisconnect(dbc))) {
                // An open transaction keeps some drivers from letting go.
                SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
                SQLDisconnect(dbc);
            }
        }
        conectada = false;
    }

    ~EstadoConexionOdbc()
    {
        desconectar();
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
};

namespace {

// Marks the call that waits on the server, the only time cancelar() may reach the statement
// from another thread: MariaDB's driver takes a cancel between calls for SQLFreeStmt(SQL_CLOSE),
// which would then run on the statement alongside this thread's next call. Once the call
// returns, this thread waits here for a cancel under way before it goes on.
class LlamadaEnCurso {
public:
    explicit LlamadaEnCurso(EstadoSentenciaOdbc &sentencia_) : sentencia(sentencia_) { marcar(true); }
    ~LlamadaEnCurso() { marcar(false); }
    LlamadaEnCurso(const LlamadaEnCurso &) = delete;
    LlamadaEnCurso &operator=(const LlamadaEnCurso &) = delete;

private:
    void marcar(bool valor) noexcept
    {
        if (!sentencia.conexion)
            return;
        std::lock_guard bloqueo(sentencia.conexion->mutexSentencias);
        sentencia.enCurso = valor;
    }
    EstadoSentenciaOdbc &sentencia;
};
} // namespace

// With a connection, the handle is freed and the entry removed under one lock, so cancelar()
// cannot find a listed statement whose handle is going away. Without one, liberarSentencias() has
// already freed the handle or there was none, and liberar() is enough.
EstadoSentenciaOdbc::~EstadoSentenciaOdbc()
{
    if (!conexion)
        liberar();
    if (conexion) {
        std::lock_guard bloqueo(conexion->mutexSentencias);
        liberar();
        auto &lista = conexion->sentencias;
        lista.erase(std::remove(lista.begin(), lista.end(), this), lista.end());
    }
}

ConexionOdbc::ConexionOdbc(std::shared_ptr<EntornoOdbc> entorno)
    : e(std::make_unique<EstadoConexionOdbc>())
{
    e->entorno = std::move(entorno);
    const SQLRETURN r = SQLAllocHandle(SQL_HANDLE_DBC, e->entorno->handle(), &e->dbc);
    if (!SQL_SUCCEEDED(r)) {
        e->dbc = SQL_NULL_HDBC;
        throw ErrorOdbc(ErrorOdbc::leerDiagnosticos(SQL_HANDLE_ENV, e->entorno->handle()));
    }
}

ConexionOdbc::~ConexionOdbc() = default;
// Statements point to the state on the heap, not to this object, so they stay valid when the
// connection is moved.
ConexionOdbc::ConexionOdbc(ConexionOdbc &&otro) noexcept = default;
ConexionOdbc &ConexionOdbc::operator=(ConexionOdbc &&otro) noexcept = default;

// Meant for a thread other than the one that waits. The lock is held through SQLCancel so that no
// statement is freed meanwhile; the result is ignored, as the waiting thread learns the outcome
// from its own call.
void ConexionOdbc::cancelar() noexcept
{
    if (!e)
        return;
    std::lock_guard bloqueo(e->mutexSentencias);
    for (auto *s : e->sentencias) {
        if (s->stmt != SQL_NULL_HSTMT && s->enCurso)
            SQLCancel(s->stmt);
    }
}

SQLHDBC ConexionOdbc::handle() const
{
    return e ? e->dbc : SQL_NULL_HDBC;
}

void ConexionOdbc::fijarAtributo(SQLINTEGER atributo, SQLULEN valor)
{
    if (!e)
        movido();
    comprobarOdbc(SQLSetConnectAttrW(e->dbc, atributo, reinterpret_cast<SQLPOINTER>(valor), 0),
                  SQL_HANDLE_DBC, e->dbc);
}

bool ConexionOdbc::intentarAtributo(SQLINTEGER atributo, SQLULEN valor) noexcept
{
    if (!e)
        return false;
    return SQL_SUCCEEDED(
        SQLSetConnectAttrW(e->dbc, atributo, reinterpret_cast<SQLPOINTER>(valor), 0));
}

void ConexionOdbc::conectarCadena(const QString &cadena)
{
    if (!e)
        movido();
    // Connecting again frees the statements of the earlier session, so their objects can no longer
    // be used.
    desconectar();
    const SQLRETURN r = SQLDriverConnectW(e->dbc, nullptr, ancho(cadena), SQLSMALLINT(cadena.size()),
                                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // comprobarOdbc lets SQL_NO_DATA pass, which here would mark an unopened connection as open.
    if (!SQL_SUCCEEDED(r))
        comprobarOdbc(r == SQL_NO_DATA ? SQL_ERROR : r, SQL_HANDLE_DBC, e->dbc);
    e->conectada = true;
    asegurarCtypeUtf8();
}

void ConexionOdbc::conectar(const QString &dsn, const QString &usuario, const QString &contrasena)
{
    if (!e)
        movido();
    desconectar();
    const SQLRETURN r = SQLConnectW(
        e->dbc, ancho(dsn), SQLSMALLINT(dsn.size()),
        usuario.isEmpty() ? nullptr : ancho(usuario), SQLSMALLINT(usuario.isEmpty() ? 0 : usuario.size()),
        contrasena.isEmpty() ? nullptr : ancho(contrasena),
        SQLSMALLINT(contrasena.isEmpty() ? 0 : contrasena.size()));
    if (!SQL_SUCCEEDED(r))
        comprobarOdbc(r == SQL_NO_DATA ? SQL_ERROR : r, SQL_HANDLE_DBC, e->dbc);
    e->conectada = true;
    asegurarCtypeUtf8();
}

void ConexionOdbc::desconectar() noexcept
{
    if (e)
        e->desconectar();
}

bool ConexionOdbc::conectada() const
{
    return e && e->conectada;
}

QString ConexionOdbc::infoTexto(SQLUSMALLINT tipo) const
{
    if (!e)
        movido();
    std::vector<SQLWCHAR> buffer(256);
    SQLSMALLINT bytes = 0;
    // SQLGetInfoW counts bytes, not units: the buffer of 256 units is offered as 512. A value of
    // 300 characters reports 600 bytes; 300 is not below 256, so it is read again into 301 units.
    SQLRETURN r = SQLGetInfoW(e->dbc, tipo, buffer.data(), SQLSMALLINT(buffer.size() * 2), &bytes);
    comprobarOdbc(r, SQL_HANDLE_DBC, e->dbc);
    if (size_t(bytes) / 2 >= buffer.size()) {
        buffer.resize(size_t(bytes) / 2 + 1);
        r = SQLGetInfoW(e->dbc, tipo, buffer.data(), SQLSMALLINT(buffer.size() * 2), &bytes);
        comprobarOdbc(r, SQL_HANDLE_DBC, e->dbc);
    }
    return textoDesdeOdbc(buffer.data(), std::min<qsizetype>(bytes / 2, qsizetype(buffer.size()) - 1));
}

// The driver writes the width that the information type defines, so the getter must match it: 32
// bits here, as for SQL_GETDATA_EXTENSIONS, and 16 in infoEnteroCorto(), as for
// SQL_MAX_CONCURRENT_ACTIVITIES.
SQLUINTEGER ConexionOdbc::infoEntero(SQLUSMALLINT tipo) const
{
    if (!e)
        movido();
    SQLUINTEGER valor = 0;
    comprobarOdbc(SQLGetInfoW(e->dbc, tipo, &valor, sizeof valor, nullptr), SQL_HANDLE_DBC, e->dbc);
    return valor;
}

SQLUSMALLINT ConexionOdbc::infoEnteroCorto(SQLUSMALLINT tipo) const
{
    if (!e)
        movido();
    SQLUSMALLINT valor = 0;
    comprobarOdbc(SQLGetInfoW(e->dbc, tipo, &valor, sizeof valor, nullptr), SQL_HANDLE_DBC, e->dbc);
    return valor;
}

void ConexionOdbc::ejecutar(const QString &sql)
{
    SentenciaOdbc sentencia(*this);
    sentencia.ejecutar(sql);
}

void ConexionOdbc::deshacer()
{
    if (!e)
        movido();
    comprobarOdbc(SQLEndTran(SQL_HANDLE_DBC, e->dbc, SQL_ROLLBACK), SQL_HANDLE_DBC, e->dbc);
}

// ---------------------------------------------------------------- statement

SentenciaOdbc::SentenciaOdbc(ConexionOdbc &conexion) : e(std::make_unique<EstadoSentenciaOdbc>())
{
    if (!conexion.e)
        movido();
    if (!conexion.e->conectada)
        throw ErrorOdbc({DiagnosticoOdbc{QStringLiteral("08003"), 0,
                                         QStringLiteral("Connection not open")}});
    SQLHSTMT nuevo = SQL_NULL_HSTMT;
    comprobarOdbc(SQLAllocHandle(SQL_HANDLE_STMT, conexion.e->dbc, &nuevo), SQL_HANDLE_DBC,
                  conexion.e->dbc);
    e->stmt = nuevo;
    e->conexion = conexion.e.get();
    std::lock_guard bloqueo(conexion.e->mutexSentencias);
    conexion.e->sentencias.push_back(e.get());
}

SentenciaOdbc::~SentenciaOdbc() = default;
SentenciaOdbc::SentenciaOdbc(SentenciaOdbc &&otra) noexcept = default;
SentenciaOdbc &SentenciaOdbc::operator=(SentenciaOdbc &&otra) noexcept = default;

bool SentenciaOdbc::valida() const
{
    return e && e->stmt != SQL_NULL_HSTMT;
}

SQLHSTMT SentenciaOdbc::handle() const
{
    return e ? e->stmt : SQL_NULL_HSTMT;
}

// Gate for calls on the handle: a moved-from object is a logic error, while one whose connection
// was closed gives SQLSTATE 08003.
SQLHSTMT SentenciaOdbc::comprobada() const
{
    if (!e)
        movido();
    if (e->stmt == SQL_NULL_HSTMT)
        throw ErrorOdbc({DiagnosticoOdbc{QStringLiteral("08003"), 0,
                                         QStringLiteral("Connection not open")}});
    return e->stmt;
}

void SentenciaOdbc::fijarAtributo(SQLINTEGER atributo, SQLULEN valor)
{
    SQLHSTMT h = comprobada();
    comprobarOdbc(SQLSetStmtAttrW(h, atributo, reinterpret_cast<SQLPOINTER>(valor), 0),
                  SQL_HANDLE_STMT, h);
}

bool SentenciaOdbc::intentarAtributo(SQLINTEGER atributo, SQLULEN valor) noexcept
{
    if (!valida())
        return false;
    return SQL_SUCCEEDED(
        SQLSetStmtAttrW(e->stmt, atributo, reinterpret_cast<SQLPOINTER>(valor), 0));
}

bool SentenciaOdbc::ejecutar(const QString &sql)
{
    SQLHSTMT h = comprobada();
    SQLRETURN r;
    {
        // The block ends the mark before the return code is examined, so no cancel can reach the
        // statement while its diagnostics are read.
        const LlamadaEnCurso llamada(*e);
        r = SQLExecDirectW(h, ancho(sql), SQLINTEGER(sql.size()));
    }
    comprobarOdbc(r == SQL_NEED_DATA ? SQL_ERROR : r, SQL_HANDLE_STMT, h);
    // False means that an UPDATE or DELETE touched no row, not that there is no result set;
    // numeroColumnas() tells that.
    return r != SQL_NO_DATA;
}

// Does not run the text; numeroParametros(), numeroColumnas() and describir() can then be asked
// about it. Only ejecutar() and avanzar() carry the mark, so cancelar() does not interrupt this
// call.
void SentenciaOdbc::preparar(const QString &sql)
{
    SQLHSTMT h = comprobada();
    comprobarOdbc(SQLPrepareW(h, ancho(sql), SQLINTEGER(sql.size())), SQL_HANDLE_STMT, h);
}

// SQLFreeStmt with SQL_CLOSE accepts a statement without an open cursor, where SQLCloseCursor
// would fail. The handle stays usable for another execution.
void SentenciaOdbc::cerrarCursor()
{
    SQLHSTMT h = comprobada();
    comprobarOdbc(SQLFreeStmt(h, SQL_CLOSE), SQL_HANDLE_STMT, h);
}

int SentenciaOdbc::numeroColumnas()
{
    SQLHSTMT h = comprobada();
    SQLSMALLINT n = 0;
    comprobarOdbc(SQLNumResultCols(h, &n), SQL_HANDLE_STMT, h);
    return n;
}

// A driver that cannot count parameters gives 0 here instead of an error; a closed connection
// still throws.
int SentenciaOdbc::numeroParametros()
{
    SQLSMALLINT n = 0;
    return SQL_SUCCEEDED(SQLNumParams(comprobada(), &n)) ? n : 0;
}

DescripcionColumna SentenciaOdbc::describir(int columna)
{
    SQLHSTMT h = comprobada();
    DescripcionColumna d;
    std::vector<SQLWCHAR> nombre(256);
    SQLSMALLINT longitud = 0, nulos = 0;
    auto describirCon = [&] {
        comprobarOdbc(SQLDescribeColW(h, SQLUSMALLINT(columna), nombre.data(),
                                      SQLSMALLINT(nombre.size()), &longitud, &d.tipoSql, &d.tamano,
                                      &d.decimales, &nulos),
                      SQL_HANDLE_STMT, h);
    };
    describirCon();
    if (size_t(longitud) >= nombre.size()) {
        nombre.resize(size_t(longitud) + 1);
        describirCon();
    }
    // The SQLite driver counts a name's bytes, not its characters: "documentación" comes
    // with a NUL after it. The name ends at its NUL.
    const qsizetype unidades = std::min<qsizetype>(longitud, qsizetype(nombre.size()) - 1);
    d.nombre = textoDesdeOdbc(nombre.data(), unidades);
    // "documentación" has 13 characters but 14 UTF-8 bytes: longitud is 14, the NUL sits at index
    // 13, and truncating there leaves the 13 real ones.
    if (const qsizetype nulo = d.nombre.indexOf(QChar(0)); nulo >= 0)
        d.nombre.truncate(nulo);

    // The type's own name tells what the SQL type hides (a SQLite BLOB arrives as SQL_BINARY).
    std::vector<SQLWCHAR> tipo(128);
    SQLSMALLINT bytes = 0;
    // Unlike SQLDescribeColW, this call counts in bytes, hence the factor of 2. If it fails,
    // nombreTipo stays empty and the description is still returned.
    const SQLRETURN r = SQLColAttributeW(h, SQLUSMALLINT(columna), SQL_DESC_TYPE_NAME, tipo.data(),
                                         SQLSMALLINT(tipo.size() * 2), &bytes, nullptr);
    if (SQL_SUCCEEDED(r))
        d.nombreTipo = textoDesdeOdbc(tipo.data(),
                                      std::min<qsizetype>(bytes / 2, qsizetype(tipo.size()) - 1));
    return d;
}

bool SentenciaOdbc::avanzar()
{
    SQLHSTMT h = comprobada();
    SQLRETURN r;
    {
        const LlamadaEnCurso llamada(*e);
        r = SQLFetch(h);
    }
    comprobarOdbc(r, SQL_HANDLE_STMT, h);
    return r != SQL_NO_DATA;
}

// Repeated calls on one column give a long value in pieces; false means that it has all been given
// already. truncado is set by SQL_SUCCESS_WITH_INFO, which a driver returns when more data remains
// than fits in buffer. A null value shows in indicador as SQL_NULL_DATA.
bool SentenciaOdbc::obtenerDatos(int columna, SQLSMALLINT tipoC, void *buffer, SQLLEN tamano,
                                 SQLLEN *indicador, bool *truncado)
{
    SQLHSTMT h = comprobada();
    const SQLRETURN r = SQLGetData(h, SQLUSMALLINT(columna), tipoC, buffer, tamano, indicador);
    comprobarOdbc(r, SQL_HANDLE_STMT, h);
    if (truncado)
        *truncado = r == SQL_SUCCESS_WITH_INFO;
    return r != SQL_NO_DATA;
}
