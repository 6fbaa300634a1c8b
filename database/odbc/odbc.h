#pragma once

// Thin RAII layer over the ODBC C API of unixODBC, wide (UTF-16) calls throughout.
// Every SQLRETURN is checked; failures throw ErrorOdbc.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <sql.h>
#include <sqlext.h>

struct DiagnosticoOdbc {
    QString sqlstate;
    qint32 codigoNativo = 0;
    QString texto;
};

// what() is the driver's text (all diagnostic records, one per line), UTF-8.
class ErrorOdbc : public std::runtime_error {
public:
    explicit ErrorOdbc(QList<DiagnosticoOdbc> diagnosticos);

    const QList<DiagnosticoOdbc> &diagnosticos() const { return registros; }
    QString sqlstate() const;
    qint32 codigoNativo() const;

    // The same error with every occurrence of secreto in its texts replaced by "***" (as
    // sinContrasena() does).
    ErrorOdbc sinSecreto(const QString &secreto) const;

    // Diagnostic records of a handle (empty list when there are none).
    static QList<DiagnosticoOdbc> leerDiagnosticos(SQLSMALLINT tipoHandle, SQLHANDLE handle);

private:
    QList<DiagnosticoOdbc> registros;
};

// Throws ErrorOdbc when resultado is not SQL_SUCCESS, SQL_SUCCESS_WITH_INFO or SQL_NO_DATA.
void comprobarOdbc(SQLRETURN resultado, SQLSMALLINT tipoHandle, SQLHANDLE handle);

class EntornoOdbc {
public:
    EntornoOdbc();
    ~EntornoOdbc();
    EntornoOdbc(EntornoOdbc &&otro) noexcept;
    EntornoOdbc &operator=(EntornoOdbc &&otro) noexcept;
    EntornoOdbc(const EntornoOdbc &) = delete;
    EntornoOdbc &operator=(const EntornoOdbc &) = delete;

    SQLHENV handle() const { return h; }

    // The process's environment, made on first use.
    static std::shared_ptr<EntornoOdbc> compartido();

private:
    SQLHENV h = SQL_NULL_HENV;
};

struct EstadoConexionOdbc;
struct EstadoSentenciaOdbc;

// A connection. Disconnecting (or destroying it) frees every statement made on it first;
// those statements stay as empty objects that refuse further use.
class ConexionOdbc {
public:
    explicit ConexionOdbc(std::shared_ptr<EntornoOdbc> entorno = EntornoOdbc::compartido());
    ~ConexionOdbc();
    ConexionOdbc(ConexionOdbc &&otro) noexcept;
    ConexionOdbc &operator=(ConexionOdbc &&otro) noexcept;
    ConexionOdbc(const ConexionOdbc &) = delete;
    ConexionOdbc &operator=(const ConexionOdbc &) = delete;

    void fijarAtributo(SQLINTEGER atributo, SQLULEN valor);
    // For attributes a driver may not offer: false instead of an error.
    bool intentarAtributo(SQLINTEGER atributo, SQLULEN valor) noexcept;

    // SQLDriverConnectW without prompting.
    void conectarCadena(const QString &cadena);
    // SQLConnectW: the three values travel apart, nothing in them is parsed. Empty
    // usuario or contrasena are left out so the data source's own configuration applies.
    void conectar(const QString &dsn, const QString &usuario, const QString &contrasena);
    // Frees every statement, then disconnects. Errors are swallowed.
    void desconectar() noexcept;
    bool conectada() const;

    QString infoTexto(SQLUSMALLINT tipo) const;
    SQLUINTEGER infoEntero(SQLUSMALLINT tipo) const;
    SQLUSMALLINT infoEnteroCorto(SQLUSMALLINT tipo) const;

    // SQLCancel on the statement whose SQLExecDirect or SQLFetch waits on the server now;
    // thread-safe, for a call running on another thread. Between calls it does nothing.
    void cancelar() noexcept;

    // Runs a statement and drops whatever it returns.
    void ejecutar(const QString &sql);
    void deshacer();

    SQLHDBC handle() const;

private:
    friend class SentenciaOdbc;
    std::unique_ptr<EstadoConexionOdbc> e;
};

struct DescripcionColumna {
    QString nombre;
    SQLSMALLINT tipoSql = 0;
    SQLULEN tamano = 0;
    SQLSMALLINT decimales = 0;
    QString nombreTipo;  // the data source's own name for the type
};

class SentenciaOdbc {
public:
    explicit SentenciaOdbc(ConexionOdbc &conexion);
    ~SentenciaOdbc();
    SentenciaOdbc(SentenciaOdbc &&otra) noexcept;
    SentenciaOdbc &operator=(SentenciaOdbc &&otra) noexcept;
    SentenciaOdbc(const SentenciaOdbc &) = delete;
    SentenciaOdbc &operator=(const SentenciaOdbc &) = delete;

    // False once its connection has been closed.
    bool valida() const;

    void fijarAtributo(SQLINTEGER atributo, SQLULEN valor);
    bool intentarAtributo(SQLINTEGER atributo, SQLULEN valor) noexcept;

    // False when the driver answers SQL_NO_DATA (a statement that touched no rows).
    bool ejecutar(const QString &sql);
    // SQLPrepare: the statement is compiled and described, not run.
    void preparar(const QString &sql);
    void cerrarCursor();
    int numeroColumnas();
    // SQLNumParams of a prepared statement; 0 where the driver cannot tell.
    int numeroParametros();
    DescripcionColumna describir(int columna);
    // Next row; false at the end.
    bool avanzar();
    // SQLGetData; false for SQL_NO_DATA, true for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
    bool obtenerDatos(int columna, SQLSMALLINT tipoC, void *buffer, SQLLEN tamano,
                      SQLLEN *indicador, bool *truncado = nullptr);

    SQLHSTMT handle() const;

private:
    std::unique_ptr<EstadoSentenciaOdbc> e;
    SQLHSTMT comprobada() const;
};

// QString <-> SQLWCHAR (UTF-16 on unixODBC).
QString textoDesdeOdbc(const SQLWCHAR *texto, qsizetype unidades);
