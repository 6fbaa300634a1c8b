#include "motorOdbc.h"

#include "cadenaConexion.h"
#include "sentenciaUnica.h"
#include "lectorFilas.h"

#include <QStringList>
#include <stdexcept>

namespace {

[[noreturn]] void fallar(const QString &mensaje)
{
    throw std::runtime_error(mensaje.toUtf8().toStdString());
}

// Shorter passwords turn up inside ordinary words; hiding those would garble the message
// while hiding next to nothing.
constexpr qsizetype longitudMinimaOculta = 4;

// How a connection is kept read-only, decided once when it opens.
struct GuardaOdbc {
    DialectoSql dialecto = DialectoSql::desconocido;  // where the statements of a text end
    bool transaccionManual = false;  // autocommit off: every query ends in a rollback
    QStringList ordenesSoloLectura;  // run again before every query, so no query can undo them
    // Statements that end the transaction themselves (DDL on MariaDB) escape a read-only
    // transaction; such a statement returns no rows, which the driver tells on preparing.
    bool exigirFilasAlPreparar = false;
};

// Most drivers ignore SQL_ATTR_ACCESS_MODE; what holds is the engine's own switch, set again
// before every query (a query is one statement, so it cannot switch it off and write at
// once), and a transaction that is never committed.
GuardaOdbc protegerSoloLectura(ConexionOdbc &conexion)
{
    GuardaOdbc guarda;
    const QString dbms = conexion.infoTexto(SQL_DBMS_NAME);
    guarda.dialecto = dialectoDeDbms(dbms);
    switch (guarda.dialecto) {
    case DialectoSql::sqlite:
        // The SQLite driver only streams a result in autocommit mode.
        guarda.ordenesSoloLectura = {QStringLiteral("PRAGMA query_only = 1")};
        conexion.ejecutar(guarda.ordenesSoloLectura.first());
        return guarda;
    case DialectoSql::postgresql:
        // Committed before autocommit goes off, so every transaction begins read-only (a
        // query that changes it is rolled back with its transaction); repeatable read lets a
        // re-executed query see the rows it saw before.
        conexion.ejecutar(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION "
                                         "READ ONLY, ISOLATION LEVEL REPEATABLE READ"));
        guarda.ordenesSoloLectura = {QStringLiteral("SET TRANSACTION READ ONLY")};
        break;
    case DialectoSql::mysql:
        // "SET STATEMENT tx_read_only=0 FOR …" lifts the session's setting for one
        // statement, but not inside a transaction begun read-only.
        guarda.ordenesSoloLectura = {QStringLiteral("SET SESSION TRANSACTION READ ONLY"),
                                     QStringLiteral("START TRANSACTION READ ONLY")};
        guarda.exigirFilasAlPreparar = true;
        break;
    default:
        break;
    }
    if (conexion.infoEnteroCorto(SQL_TXN_CAPABLE) != SQL_TC_NONE) {
        conexion.fijarAtributo(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
        guarda.transaccionManual = true;
    }
    return guarda;
}

[[noreturn]] void sinConjuntoDeResultados()
{
    fallar(QStringLiteral("Error creating cursor handle"));
}

void comprobarQueDevuelveFilas(ConexionOdbc &conexion, const QString &sentencia)
{
    SentenciaOdbc preparada(conexion);
    preparada.preparar(sentencia);
    if (preparada.numeroColumnas() == 0)
        sinConjuntoDeResultados();
}

class ConexionMotorOdbc final : public ConexionMotor {
public:
    ConexionMotorOdbc(std::unique_ptr<ConexionOdbc> conexion_, GuardaOdbc guarda_)
        : conexion(std::move(conexion_)), guarda(std::move(guarda_))
    {
        capacidades.cualquierOrden =
            (conexion->infoEntero(SQL_GETDATA_EXTENSIONS) & SQL_GD_ANY_ORDER) != 0;
        capacidades.variasSentencias = conexion->infoEnteroCorto(SQL_MAX_CONCURRENT_ACTIVITIES) != 1;
    }

    ~ConexionMotorOdbc() override { terminarLectura(); }

    std::unique_ptr<CursorMotor> abrirCursor(const QString &sentencia) override
    {
        comprobarSentenciaUnica(sentencia, guarda.dialecto);
        renovarGuarda();
        if (guarda.exigirFilasAlPreparar)
            comprobarQueDevuelveFilas(*conexion, sentencia);
        return std::make_unique<CursorOdbc>(*conexion, sentencia, capacidades);
    }

    void renovarLectura() override
    {
        if (guarda.transaccionManual)
            conexion->deshacer();
    }

    void terminarLectura() noexcept override
    {
        if (!guarda.transaccionManual)
            return;
        try {
            conexion->deshacer();
        } catch (...) {
        }
    }

private:
    std::unique_ptr<ConexionOdbc> conexion;
    GuardaOdbc guarda;
    CapacidadesOdbc capacidades;

    void renovarGuarda()
    {
        for (const QString &orden : guarda.ordenesSoloLectura)
            conexion->ejecutar(orden);
    }
};

} // namespace

std::unique_ptr<ConexionMotor> abrirMotorOdbc(const QString &dsn, const QString &usuario,
                                              const QString &contrasena, ClaseControlador clase)
{
    auto conexion = std::make_unique<ConexionOdbc>();
    conexion->intentarAtributo(SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_ONLY);
    try {
        if (const auto cadena = cadenaConexion(dsn, usuario, contrasena, clase))
            conexion->conectarCadena(*cadena);
        else
            conexion->conectar(dsn, usuario, contrasena);
        GuardaOdbc guarda = protegerSoloLectura(*conexion);
        return std::make_unique<ConexionMotorOdbc>(std::move(conexion), std::move(guarda));
    } catch (const ErrorOdbc &error) {
        if (contrasena.size() >= longitudMinimaOculta)
            throw error.sinSecreto(contrasena);
        throw;
    }
}

CursorOdbc::CursorOdbc(ConexionOdbc &conexion_, const QString &sentencia_,
                       CapacidadesOdbc capacidades_)
    : conexion(conexion_), sentencia(sentencia_), capacidades(capacidades_),
      principal(std::make_unique<LectorFilas>(conexion_, sentencia_, capacidades_.cualquierOrden))
{
    if (principal->sinResultado())
        sinConjuntoDeResultados();
    for (int c = 0; c < principal->numeroColumnas(); ++c) {
        const DescripcionColumna descripcion = principal->describir(c);
        columnas_.push_back({descripcion.nombre,
                             clasificarTipo(descripcion.tipoSql, descripcion.nombreTipo)});
        lobs.push_back(columnas_.back().tipo.lob);
    }
}

CursorOdbc::~CursorOdbc() = default;

LectorFilas &CursorOdbc::lectorPara(int columna)
{
    if (capacidades.cualquierOrden || !capacidades.variasSentencias || !lobs[size_t(columna)])
        return *principal;
    auto &lector = lectoresLob[columna];
    if (!lector) {
        lector = std::make_unique<LectorFilas>(conexion, sentencia, false);
        if (lector->sinResultado())
            sinConjuntoDeResultados();
    }
    return *lector;
}

std::optional<FilaLeida> CursorOdbc::leerFila(qint64 fila)
{
    return principal->leerFila(fila, lobs);
}

std::optional<QString> CursorOdbc::leerTexto(qint64 fila, int columna)
{
    return lectorPara(columna).leerTexto(fila, columna);
}

LecturaBinaria CursorOdbc::leerBinario(qint64 fila, int columna, const SumideroBytes &sumidero)
{
    return lectorPara(columna).leerBinario(fila, columna, sumidero);
}

qint64 CursorOdbc::posicion() const
{
    return principal->posicion();
}

void CursorOdbc::reejecutar()
{
    lectoresLob.clear();
    principal->reejecutar();
}

void CursorOdbc::cerrarCursor()
{
    lectoresLob.clear();
    principal->cerrarCursor();
}

std::optional<qint64> CursorOdbc::total() const
{
    return principal->total();
}
