/*
 * Opens a data source through ODBC and serves query results by row and column number.
 * abrirMotorOdbc connects, steps aside when asked to leave a server to its own engine, and
 * otherwise hands the connection to a ConexionMotorOdbc. There abrirCursor checks the query on a
 * prepared statement, so that text with parameters or without columns is refused before it runs.
 * CursorOdbc then executes it through a LectorFilas and classifies the columns once; later reads
 * go through that reader or, for some large objects, through one of their own.
 */
#include "motorOdbc.h"

#include "cadenaConexion.h"
#include "guardaOdbc.h"
#include "marcadores.h"
#include "lectorFilas.h"
#include "tiposOdbc.h"

#include <QStringList>
#include <stdexcept>

namespace {

[[noreturn]] void fallar(const QString &mensaje)
{
    throw std::runtime_error(mensaje.toUtf8().toStdString());
}

// SQLite 2 files have no engine of their own: the SQLite 3 library cannot open them.
ServidorConMotor servidorConMotor(ConexionOdbc &conexion)
{
    switch (dialectoDeDbms(conexion.infoTexto(SQL_DBMS_NAME))) {
    case DialectoSql::postgresql:
        return ServidorConMotor::postgresql;
    case DialectoSql::mysql:
        return ServidorConMotor::mariadb;
    case DialectoSql::sqlite:
        // The dot matters: "2.8.17" starts with "2." and stays on ODBC, while "3.45.1" does not
        // and goes to the SQLite engine.
        return conexion.infoTexto(SQL_DBMS_VER).startsWith(QLatin1String("2."))
                   ? ServidorConMotor::ninguno
                   : ServidorConMotor::sqlite;
    default:
        return ServidorConMotor::ninguno;
    }
}

[[noreturn]] void sinConjuntoDeResultados()
{
    fallar(QStringLiteral("Error creating cursor handle"));
}

// Cursors keep a reference to the connection owned here, so they must be destroyed before this
// object.
class ConexionMotorOdbc final : public ConexionMotor {
public:
    ConexionMotorOdbc(std::unique_ptr<ConexionOdbc> conexion_, GuardaOdbc guarda_)
        : conexion(std::move(conexion_)), guarda(guarda_)
    {
        capacidades.cualquierOrden =
            (conexion->infoEntero(SQL_GETDATA_EXTENSIONS) & SQL_GD_ANY_ORDER) != 0;
        // ODBC reports 0 when there is no limit or it is not known, so 0 counts as several; just 1
        // rules out a second active statement.
        capacidades.variasSentencias = conexion->infoEnteroCorto(SQL_MAX_CONCURRENT_ACTIVITIES) != 1;
    }

    ~ConexionMotorOdbc() override { terminarLectura(); }

    std::unique_ptr<CursorMotor> abrirCursor(const QString &sentencia) override
    {
        guarda.comprobarTexto(sentencia);
        // Before the driver sees them: it may fail on a marker before counting it (SQLite's
        // named ones, MariaDB's "?1") or not count it at all (PostgreSQL's own $n). Where the
        // scan does not know the server's quotes, only the driver's count tells.
        const DialectoSql d = guarda.dialecto();
        if (d == DialectoSql::sqlite || d == DialectoSql::postgresql || d == DialectoSql::mysql) {
            if (const auto marcador = primerMarcador(sentencia, d))
                rechazarMarcador(*marcador);
        }
        guarda.antesDeEjecutar(*conexion);
        std::vector<DescripcionColumna> previas;
        {
            // The inner block frees this statement before CursorOdbc executes the same text: a
            // driver limited to one active statement would otherwise have two in play.
            SentenciaOdbc preparada(*conexion);
            preparada.preparar(sentencia);
            if (preparada.numeroParametros() > 0)
                rechazarMarcador(primerMarcador(sentencia, d).value_or(QStringLiteral("?")));
            // A statement without rows (DDL, which commits itself, SET, KILL, …) never runs:
            // rollback cannot undo it. A driver that cannot tell fails here, before executing.
            if (preparada.numeroColumnas() == 0)
                sinConjuntoDeResultados();
            // Once a statement has run, the SQLite driver may describe a column without
            // declared type by the first row's value (it does with its default cursor);
            // prepared, by the column alone, as SQLite's own engine does.
            if (d == DialectoSql::sqlite) {
                for (int c = 1; c <= preparada.numeroColumnas(); ++c)
                    previas.push_back(preparada.describir(c));
            }
        }
        return std::make_unique<CursorOdbc>(*conexion, sentencia, capacidades, previas);
    }

    // In manual-commit mode ODBC starts a transaction with the next statement, so ending this one
    // lets later reads see newer data.
    void renovarLectura() override
    {
        if (guarda.transaccionManual())
            conexion->deshacer();
    }

    void terminarLectura() noexcept override
    {
        if (!guarda.transaccionManual())
            return;
        // The function is noexcept and the destructor calls it: an exception leaving here would
        // end the process, so a failed rollback is dropped.
        try {
            conexion->deshacer();
        } catch (...) {
        }
    }

    void cancelar() noexcept override { conexion->cancelar(); }

private:
    std::unique_ptr<ConexionOdbc> conexion;
    GuardaOdbc guarda;
    CapacidadesOdbc capacidades;
};

} // namespace

std::unique_ptr<ConexionMotor> abrirMotorOdbc(const QString &dsn, const QString &usuario,
                                              const QString &contrasena, ClaseControlador clase,
                                              ServidorConMotor *conMotor)
{
    auto conexion = std::make_unique<ConexionOdbc>();
    conexion->intentarAtributo(SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_ONLY);
    try {
        if (const auto cadena = cadenaConexion(dsn, usuario, contrasena, clase))
            conexion->conectarCadena(*cadena);
        else
            conexion->conectar(dsn, usuario, contrasena);
        if (conMotor) {
            *conMotor = servidorConMotor(*conexion);
            if (*conMotor != ServidorConMotor::ninguno)
                return nullptr;
        }
        // Built while conexion is still owned here, since the next line moves it away, and inside
        // the try, so that a driver error raised meanwhile also loses the password.
        const GuardaOdbc guarda(*conexion);
        return std::make_unique<ConexionMotorOdbc>(std::move(conexion), guarda);
    } catch (const ErrorOdbc &error) {
        throw error.sinSecreto(contrasena);
    }
}

CursorOdbc::CursorOdbc(ConexionOdbc &conexion_, const QString &sentencia_,
                       CapacidadesOdbc capacidades_, const std::vector<DescripcionColumna> &previas)
    : conexion(conexion_), sentencia(sentencia_), capacidades(capacidades_),
      principal(std::make_unique<LectorFilas>(conexion_, sentencia_, capacidades_.cualquierOrden))
{
    if (principal->sinResultado())
        sinConjuntoDeResultados();
    // previas are matched by position, so they serve only when the counts agree; an empty list, as
    // other dialects pass, falls back to the executed statement's description.
    const bool conPrevias = int(previas.size()) == principal->numeroColumnas();
    for (int c = 0; c < principal->numeroColumnas(); ++c) {
        const DescripcionColumna descripcion = conPrevias ? previas[size_t(c)] : principal->describir(c);
        columnas_.push_back({descripcion.nombre,
                             clasificarTipo(claseSqlOdbc(descripcion.tipoSql), descripcion.nombreTipo)});
        lobs.push_back(columnas_.back().tipo.lob);
    }
}

// Defined here because unique_ptr needs the complete LectorFilas to delete it, and the header only
// declares it.
CursorOdbc::~CursorOdbc() = default;

// A large object gets its own statement just when the driver insists on column order and allows
// several statements. Say column 1 of 4 is large: leerFila has taken the row up to column 3, so
// going back to 1 on principal would mean fetching the row again, while the separate reader keeps
// its own position.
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
    auto leida = principal->leerFila(fila, lobs);
    if (leida)
        for (qsizetype c = 0; c < qsizetype(columnas_.size()) && c < leida->valores.size(); ++c)
            if (columnas_[size_t(c)].tipo.nombre == QLatin1String("Boolean") && !leida->nulos[c])
                leida->valores[c] = textoDeUnBit(leida->valores[c]);
    return leida;
}

std::optional<QString> CursorOdbc::leerTexto(qint64 fila, int columna)
{
    auto texto = lectorPara(columna).leerTexto(fila, columna);
    if (texto && columnas_[size_t(columna)].tipo.nombre == QLatin1String("Boolean"))
        return textoDeUnBit(*texto);
    return texto;
}

LecturaBinaria CursorOdbc::leerBinario(qint64 fila, int columna, const SumideroBytes &sumidero)
{
    return lectorPara(columna).leerBinario(fila, columna, sumidero);
}

qint64 CursorOdbc::posicion() const
{
    return principal->posicion();
}

// The large-object readers go first: they hold rows of the earlier execution, and dropping them
// frees their statements before principal runs again. Each is made anew when next needed.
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
