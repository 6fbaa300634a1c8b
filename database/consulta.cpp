#include "consulta.h"

#include "baseDatos.h"
#include "modeloResultado.h"
#include "motor.h"
#include "registroPerdido.h"
#include "textoSentencia.h"
#include "textoDocumento.h"
#include "tiposCampo.h"

#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <QStringDecoder>
#include <algorithm>
#include <deque>
#include <exception>
#include <stdexcept>

namespace {

[[noreturn]] void fallar(const QString &mensaje)
{
    throw std::runtime_error(mensaje.toUtf8().toStdString());
}

// The rows read last through the cursor, so that after a jump the grid can show the
// record with the rows before it.
constexpr size_t maximoRecientes = 128;

// A name seen before in the result (letter case aside) gets "_1", the next "_2", ….
QStringList nombresUnicos(const QStringList &reportados)
{
    QStringList unicos;
    QSet<QString> usados;
    for (const QString &nombre : reportados) {
        QString candidato = nombre;
        for (int n = 1; usados.contains(candidato.toCaseFolded()); ++n)
            candidato = nombre + QLatin1Char('_') + QString::number(n);
        usados.insert(candidato.toCaseFolded());
        unicos << candidato;
    }
    return unicos;
}

} // namespace

class CampoResultado;

struct Consulta::Datos final : OrigenFilas {
    ModeloResultado *modelo = nullptr;
    BaseDatos *bd = nullptr;
    QStringList nombres;
    std::vector<TipoCampo> tipos;
    std::vector<std::unique_ptr<CampoResultado>> campos;
    std::unique_ptr<CursorMotor> cursor;

    bool activa = false;
    qint64 actual = -1;
    FilaLeida filaActual;
    bool eof = true;
    bool bof = true;
    std::deque<std::pair<qint64, FilaLeida>> recientes;
    int desactivaciones = 0;
    QTimer reposo;
    EsperaConsulta espera;
    // While a part of a read waits on the server (on another thread, as the case may be):
    // nothing else may touch the cursor meanwhile.
    bool enServidor = false;
    // The last read failed or was cancelled: the grid reads no more rows by itself (it would
    // start the same wait again as soon as it shows its last row) until a read asked for
    // succeeds.
    bool lecturaInterrumpida = false;

    bool controlesActivos() const { return desactivaciones == 0; }

    // Something read the result now: the idle time starts again.
    void enUso()
    {
        if (activa)
            reposo.start();
    }

    // Idle long enough: the server lets go; the next read executes again.
    void soltarServidor()
    {
        if (!activa || !controlesActivos() || enServidor) {
            enUso();
            return;
        }
        soltarEjecucion();
    }

    void soltarEjecucion()
    {
        cursor->cerrarCursor();
        if (bd && bd->numeroConsultas() == 1)
            bd->motor().terminarLectura();
    }

    // Runs the part of a read that waits on the server through the wait, which may cancel it.
    // A read that failed or was cancelled may have left the cursor half-way (a cancelled
    // statement, an aborted transaction, an interrupt still pending): the execution is let
    // go, and the next read executes the statement again.
    void enElServidor(const std::function<void()> &trabajo, const EsperaConsulta &conEspera)
    {
        if (enServidor)
            fallar(QStringLiteral("tcConsulta: Operation not allowed while the server is being read"));
        std::exception_ptr error;
        {
            QScopedValueRollback<bool> marca(enServidor, true);
            try {
                if (conEspera)
                    conEspera(trabajo);
                else
                    trabajo();
                lecturaInterrumpida = false;
                return;
            } catch (...) {
                error = std::current_exception();
            }
        }
        lecturaInterrumpida = true;
        if (activa) {
            try {
                soltarEjecucion();
            } catch (...) {
                // The read's own error is the one to report.
            }
        }
        std::rethrow_exception(error);
    }
    void enElServidor(const std::function<void()> &trabajo) { enElServidor(trabajo, espera); }

    void comprobarActiva() const
    {
        if (!activa)
            fallar(QStringLiteral("tcConsulta: Cannot perform this operation on a closed dataset"));
    }

    std::optional<FilaLeida> leerDeCursor(qint64 registro)
    {
        auto fila = cursor->leerFila(registro);
        if (fila) {
            if (!recientes.empty() && recientes.back().first + 1 != registro)
                recientes.clear();
            recientes.emplace_back(registro, *fila);
            if (recientes.size() > maximoRecientes)
                recientes.pop_front();
        }
        return fila;
    }

    std::optional<FilaLeida> obtenerFila(qint64 registro)
    {
        enUso();
        if (modelo->contiene(registro))
            return modelo->filaDeRegistro(registro);
        std::optional<FilaLeida> fila;
        enElServidor([&] { fila = leerDeCursor(registro); });
        return fila;
    }

    bool puedeLeerDesde(qint64 registro) const override
    {
        if (!activa || !controlesActivos() || enServidor || lecturaInterrumpida)
            return false;
        const auto total = cursor->total();
        return !total || registro < *total;
    }

    std::vector<FilaLeida> leerDesde(qint64 desde, int cuantas) override
    {
        enUso();
        std::vector<FilaLeida> leidas;
        enElServidor([&] { leidas = leerFilasDesde(desde, cuantas); });
        return leidas;
    }

    // Without touching the idle timer: also from the thread that opens the query.
    std::vector<FilaLeida> leerFilasDesde(qint64 desde, int cuantas)
    {
        std::vector<FilaLeida> leidas;
        for (int i = 0; i < cuantas; ++i) {
            auto fila = cursor->leerFila(desde + i);
            if (!fila)
                break;
            leidas.push_back(std::move(*fila));
        }
        return leidas;
    }

    // Before a large object of the current record is read from a row the cursor has to reach
    // again (executed anew after a pause let go of the server, or behind it): the row it
    // reaches must still be the one shown, or another record's document would go out under
    // this record's name. Runs in the server part.
    void colocarEnRegistroActual()
    {
        if (cursor->posicion() == actual)
            return;
        const auto fila = cursor->leerFila(actual);
        if (!fila || fila->valores != filaActual.valores || fila->nulos != filaActual.nulos)
            registroPerdido();
    }

    void irARegistro(int filaModelo) override
    {
        if (!activa || filaModelo < 0 || filaModelo >= modelo->rowCount())
            return;
        actual = modelo->primerRegistro() + filaModelo;
        filaActual = modelo->filaDeRegistro(actual);
        eof = false;
        bof = false;
        modelo->marcarActual(filaModelo, false);
    }

    // Brings the grid to the current record.
    void sincronizarModelo(bool avisar)
    {
        if (!activa)
            return;
        if (actual < 0) {
            modelo->marcarActual(-1, avisar);
            return;
        }
        if (!modelo->contiene(actual)) {
            const qint64 desde = modelo->fin();
            const bool seguidos = !recientes.empty() && recientes.back().first == actual
                                  && recientes.front().first <= desde && desde <= actual;
            if (seguidos) {
                std::vector<FilaLeida> nuevas;
                for (const auto &[registro, fila] : recientes) {
                    if (registro >= desde)
                        nuevas.push_back(fila);
                }
                modelo->anadir(std::move(nuevas));
            } else {
                std::deque<FilaLeida> ventana;
                qint64 primera = actual;
                if (!recientes.empty() && recientes.back().first == actual) {
                    for (const auto &par : recientes)
                        ventana.push_back(par.second);
                    primera = recientes.front().first;
                } else {
                    ventana.push_back(filaActual);
                }
                modelo->reiniciar(nombres, tipos, primera, std::move(ventana));
            }
        }
        modelo->marcarActual(int(actual - modelo->primerRegistro()), avisar);
    }

    // The rows cargarInicio reads first: as many as the grid shows at once, or one.
    std::vector<FilaLeida> leerPrimeras()
    {
        return leerFilasDesde(0, controlesActivos() ? ModeloResultado::filasPorLectura : 1);
    }

    // After opening or First: the first record is current, the grid shows the first rows
    // (leidas: leerPrimeras(), read in the server part before).
    void cargarInicio(bool reiniciarModelo, std::vector<FilaLeida> leidas)
    {
        recientes.clear();
        bof = true;
        if (controlesActivos()) {
            auto &primeras = leidas;
            std::deque<FilaLeida> ventana(std::make_move_iterator(primeras.begin()),
                                          std::make_move_iterator(primeras.end()));
            modelo->reiniciar(nombres, tipos, 0, std::move(ventana));
            if (modelo->rowCount() == 0) {
                actual = -1;
                filaActual = {};
                eof = true;
            } else {
                actual = 0;
                filaActual = modelo->filaDeRegistro(0);
                eof = false;
            }
            sincronizarModelo(true);
            return;
        }
        if (reiniciarModelo)
            modelo->reiniciar(nombres, tipos, 0, {});
        std::optional<FilaLeida> primera;
        if (!leidas.empty()) {
            primera = std::move(leidas.front());
            recientes.emplace_back(0, *primera);
        }
        actual = primera ? 0 : -1;
        filaActual = primera ? std::move(*primera) : FilaLeida{};
        eof = !primera;
    }
};

class CampoResultado final : public Campo {
public:
    CampoResultado(Consulta::Datos *datos, int indice) : d(datos), i(indice) {}

    QString nombre() const override { return d->nombres.at(i); }
    QString tipo() const override { return d->tipos[size_t(i)].nombre; }
    bool isBlob() const override { return d->tipos[size_t(i)].lob; }

    bool isNull() const override
    {
        return !d->activa || d->actual < 0 || d->filaActual.nulos.value(i, true);
    }

    QString asString() const override
    {
        if (isNull())
            return {};
        d->enUso();
        const TipoCampo &t = d->tipos[size_t(i)];
        if (!t.lob)
            return d->filaActual.valores.at(i);
        if (t.textoLob) {
            std::optional<QString> texto;
            d->enElServidor([&] {
                d->colocarEnRegistroActual();
                texto = d->cursor->leerTexto(d->actual, i);
            });
            return texto.value_or(QString());
        }
        QByteArray bytes;
        d->enElServidor([&] {
            d->colocarEnRegistroActual();
            d->cursor->leerBinario(d->actual, i, [&](const char *datos, qint64 n) {
                bytes.append(datos, n);
            });
        });
        return textoDeDocumento(bytes);
    }

    qint64 leerDocumento(const std::function<void(const char *, qint64)> &sumidero) const override
    {
        if (isNull())
            return 0;
        d->enUso();
        if (!isBlob()) {
            const QByteArray bytes = d->filaActual.valores.at(i).toUtf8();
            if (!bytes.isEmpty())
                sumidero(bytes.constData(), bytes.size());
            return bytes.size();
        }
        // Character large objects too go as bytes, exactly as the data source holds them.
        qint64 leidos = 0;
        d->enElServidor([&] {
            d->colocarEnRegistroActual();
            leidos = d->cursor->leerBinario(d->actual, i, sumidero).bytes;
        });
        return leidos;
    }

private:
    Consulta::Datos *d;
    int i;
};

Consulta::Consulta(std::chrono::milliseconds reposo) : d(std::make_unique<Datos>())
{
    d->reposo.setSingleShot(true);
    d->reposo.setInterval(reposo);
    QObject::connect(&d->reposo, &QTimer::timeout, [datos = d.get()] { datos->soltarServidor(); });
    d->modelo = new ModeloResultado(d.get());
}

Consulta::~Consulta()
{
    cerrar();
    delete d->modelo;
}

void Consulta::abrir(BaseDatos &bd, const QString &textoSql, const EsperaConsulta &espera)
{
    cerrar();
    const QString sentencia = sentenciaDeTexto(textoSql);
    ConexionMotor &motor = bd.motor();
    try {
        // What waits on the server touches neither the grid nor anything else of this
        // thread's: the first rows are read with it.
        std::vector<FilaLeida> primeras;
        const bool renovar = !bd.hayConsultas();
        const auto trabajo = [&] {
            if (renovar)
                motor.renovarLectura();
            d->cursor = motor.abrirCursor(sentencia);
            primeras = d->leerPrimeras();
        };
        d->enElServidor(trabajo, espera ? espera : d->espera);
        QStringList reportados;
        for (const ColumnaResultado &columna : d->cursor->columnas()) {
            reportados << columna.nombre;
            d->tipos.push_back(columna.tipo);
        }
        d->nombres = nombresUnicos(reportados);
        for (int c = 0; c < d->nombres.size(); ++c)
            d->campos.push_back(std::make_unique<CampoResultado>(d.get(), c));
        d->bd = &bd;
        bd.registrarConsulta(this);
        d->activa = true;
        d->cargarInicio(true, std::move(primeras));
        d->enUso();
    } catch (...) {
        cerrar();
        if (!bd.hayConsultas())
            motor.terminarLectura();
        throw;
    }
}

void Consulta::establecerEspera(EsperaConsulta espera)
{
    d->espera = std::move(espera);
}

void Consulta::cerrar()
{
    d->reposo.stop();
    d->cursor.reset();
    if (d->bd) {
        d->bd->olvidarConsulta(this);
        // Nothing left reading: end the transaction so that it holds no locks meanwhile.
        if (!d->bd->hayConsultas())
            d->bd->motor().terminarLectura();
    }
    d->campos.clear();
    d->nombres.clear();
    d->tipos.clear();
    d->activa = false;
    d->lecturaInterrumpida = false;
    d->actual = -1;
    d->filaActual = {};
    d->eof = true;
    d->bof = true;
    d->recientes.clear();
    d->bd = nullptr;
    d->modelo->vaciar();
}

bool Consulta::active() const
{
    return d->activa;
}

void Consulta::first()
{
    d->comprobarActiva();
    d->enUso();
    // A result still on its first record is not run again.
    if (d->cursor->posicion() <= 0 && d->actual == 0) {
        d->bof = true;
        d->eof = false;
        if (d->controlesActivos())
            d->sincronizarModelo(true);
        return;
    }
    std::vector<FilaLeida> primeras;
    d->enElServidor([&] {
        if (d->cursor->posicion() > 0)
            d->cursor->reejecutar();
        primeras = d->leerPrimeras();
    });
    d->cargarInicio(false, std::move(primeras));
}

void Consulta::next()
{
    d->comprobarActiva();
    if (d->eof)
        return;
    const qint64 registro = d->actual + 1;
    auto fila = d->obtenerFila(registro);
    if (!fila) {
        d->eof = true;
        return;
    }
    d->actual = registro;
    d->filaActual = std::move(*fila);
    d->bof = false;
    if (d->controlesActivos())
        d->sincronizarModelo(true);
}

void Consulta::prior()
{
    d->comprobarActiva();
    if (d->actual <= 0) {
        d->bof = true;
        return;
    }
    const qint64 registro = d->actual - 1;
    auto fila = d->obtenerFila(registro);
    if (!fila)
        registroPerdido();
    d->actual = registro;
    d->filaActual = std::move(*fila);
    d->eof = false;
    d->bof = false;
    if (d->controlesActivos())
        d->sincronizarModelo(true);
}

void Consulta::last()
{
    d->comprobarActiva();
    d->enUso();
    if (d->actual < 0)
        return;
    // The rows the grid holds, then the cursor's to the end; nothing changes until the end
    // is found, so a cancelled search leaves the current record where it was.
    qint64 registro = d->actual;
    std::optional<FilaLeida> ultima;
    while (d->modelo->contiene(registro + 1))
        ++registro;
    if (registro != d->actual)
        ultima = d->modelo->filaDeRegistro(registro);
    d->enElServidor([&] {
        while (auto fila = d->leerDeCursor(registro + 1)) {
            ++registro;
            ultima = std::move(*fila);
        }
    });
    if (ultima)
        d->filaActual = std::move(*ultima);
    d->actual = registro;
    d->eof = true;
    d->bof = false;
    if (d->controlesActivos())
        d->sincronizarModelo(true);
}

void Consulta::refresh()
{
    d->comprobarActiva();
    d->enUso();
    d->recientes.clear();
    const bool renovar = d->bd->numeroConsultas() == 1;
    const bool controles = d->controlesActivos();
    const qint64 desde = d->modelo->primerRegistro();
    const qint64 hasta = std::max(d->modelo->fin(), d->actual + 1);
    // What is shown changes only once every row is read again.
    std::optional<FilaLeida> fila;
    std::vector<FilaLeida> filas;
    std::optional<std::vector<FilaLeida>> primeras;
    d->enElServidor([&] {
        // A new snapshot, so that the rows read again show what others have committed.
        d->cursor->cerrarCursor();
        if (renovar)
            d->bd->motor().renovarLectura();
        d->cursor->reejecutar();
        if (!controles) {
            if (d->actual >= 0)
                fila = d->leerDeCursor(d->actual);
            if (!fila)
                primeras = d->leerPrimeras();
            return;
        }
        if (desde < hasta)
            filas = d->leerFilasDesde(desde, int(hasta - desde));
        if (filas.empty()) {
            d->cursor->reejecutar();
            primeras = d->leerPrimeras();
        }
    });
    if (primeras) {
        d->cargarInicio(controles, std::move(*primeras));
        return;
    }
    if (!controles) {
        d->filaActual = std::move(*fila);
        return;
    }
    std::deque<FilaLeida> ventana(std::make_move_iterator(filas.begin()),
                                  std::make_move_iterator(filas.end()));
    d->modelo->reiniciar(d->nombres, d->tipos, desde, std::move(ventana));
    d->actual = std::clamp(d->actual, desde, d->modelo->fin() - 1);
    d->filaActual = d->modelo->filaDeRegistro(d->actual);
    d->eof = false;
    d->sincronizarModelo(true);
}

bool Consulta::eof() const
{
    return d->eof;
}

bool Consulta::bof() const
{
    return d->bof;
}

Campo &Consulta::fieldByName(const QString &nombre)
{
    for (const auto &campo : d->campos) {
        if (campo->nombre().compare(nombre, Qt::CaseInsensitive) == 0)
            return *campo;
    }
    fallar(QStringLiteral("tcConsulta: Field '%1' not found").arg(nombre));
}

int Consulta::numeroCampos() const
{
    return int(d->campos.size());
}

Campo &Consulta::campo(int indice)
{
    if (indice < 0 || indice >= numeroCampos())
        fallar(QStringLiteral("tcConsulta: List index out of bounds (%1)").arg(indice));
    return *d->campos[size_t(indice)];
}

void Consulta::disableControls()
{
    ++d->desactivaciones;
}

void Consulta::enableControls()
{
    if (d->desactivaciones > 0)
        --d->desactivaciones;
    if (d->desactivaciones == 0 && d->activa)
        d->sincronizarModelo(true);
}

bool Consulta::controlesDesactivados() const
{
    return d->desactivaciones > 0;
}

void Consulta::irARegistro(int filaModelo)
{
    d->irARegistro(filaModelo);
}

qint64 Consulta::numeroRegistro() const
{
    return d->actual;
}

std::optional<qint64> Consulta::totalRegistros() const
{
    if (!d->activa || !d->cursor)
        return std::nullopt;
    return d->cursor->total();
}

ModeloResultado *Consulta::modelo() const
{
    return d->modelo;
}
