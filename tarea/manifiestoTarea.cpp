#include "manifiestoTarea.h"

#include "columnasManifiesto.h"
#include "csv.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <chrono>

namespace {

// A lote this full is handed over at once; the run waits while the thread is still on the
// previous one, so that a large document never piles up in memory (two lotes at most).
constexpr size_t bytesPorLote = 512 * 1024;
constexpr size_t filasPorLote = 256;
// A lote that fills slowly is taken after this long, so that its rows reach the file soon
// after their records.
constexpr std::chrono::milliseconds esperaMaxima(100);
constexpr std::chrono::milliseconds miradaUrgente(5);

QString textoResultado(RegistroProcesado::Resultado resultado)
{
    switch (resultado) {
    case RegistroProcesado::Resultado::extraido:
        return manifiesto::extraido;
    case RegistroProcesado::Resultado::reemplazado:
        return manifiesto::reemplazado;
    case RegistroProcesado::Resultado::noReemplazado:
        return manifiesto::noReemplazado;
    case RegistroProcesado::Resultado::sinDocumento:
        return manifiesto::sinDocumento;
    case RegistroProcesado::Resultado::fallido:
        break;
    }
    return manifiesto::fallido;
}

QString textoCopia(RegistroProcesado::Copia copia)
{
    switch (copia) {
    case RegistroProcesado::Copia::copiada:
        return manifiesto::copiado;
    case RegistroProcesado::Copia::fallida:
        return manifiesto::copiaFallida;
    case RegistroProcesado::Copia::sinCarpeta:
        return manifiesto::sinCarpeta;
    case RegistroProcesado::Copia::noIntentada:
        break;
    }
    return QString();
}

bool seEscribio(RegistroProcesado::Resultado resultado)
{
    return resultado == RegistroProcesado::Resultado::extraido
           || resultado == RegistroProcesado::Resultado::reemplazado;
}

} // namespace

bool ManifiestoTarea::Lote::lleno() const
{
    return datos.size() >= bytesPorLote || filas.size() >= filasPorLote;
}

ManifiestoTarea::ManifiestoTarea(const QString &ruta, const FicherosPropios &propios,
                                 std::function<bool()> urgente)
    : fichero_(ruta, FicheroPorLineas::Apertura::sustituir, QStringLiteral("el manifiesto"), propios),
      carpetaActual_(QDir::currentPath()),
      urgente_(std::move(urgente))
{
    QStringList cabecera;
    for (const QLatin1String nombre : manifiesto::nombresColumnas)
        cabecera.append(nombre);
    fichero_.anadir(filaCsv(cabecera));
    hilo_ = std::thread([this] { trabajar(); });
}

ManifiestoTarea::~ManifiestoTarea()
{
    detenerHilo();
}

void ManifiestoTarea::detenerHilo()
{
    if (!hilo_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> cerrojo(mutex_);
        fin_ = true;
    }
    hayLote_.notify_one();
    hilo_.join();
}

void ManifiestoTarea::poner(const char *datos, qint64 longitud, const RegistroProcesado *registro)
{
    std::unique_lock<std::mutex> cerrojo(mutex_);
    if (registro && error_)
        std::rethrow_exception(error_);
    hayHueco_.wait(cerrojo, [this] { return !llenando_.lleno(); });
    const bool estabaVacio = llenando_.vacio();
    // The piece is the reader's until the next one: the lote keeps a copy.
    llenando_.datos.insert(llenando_.datos.end(), datos, datos + longitud);
    if (registro)
        llenando_.filas.push_back({qint64(llenando_.datos.size()), *registro});
    // Woken only to start waiting for a lote, or to take a full one.
    const bool avisar = estabaVacio || llenando_.lleno();
    cerrojo.unlock();
    if (avisar)
        hayLote_.notify_one();
}

void ManifiestoTarea::trozo(const char *datos, qint64 longitud)
{
    poner(datos, longitud, nullptr);
}

void ManifiestoTarea::registro(const RegistroProcesado &registro)
{
    poner(nullptr, 0, &registro);
}

void ManifiestoTarea::terminar()
{
    detenerHilo();
    lanzarErrorPendiente();
    fichero_.asegurarEnDisco();
}

void ManifiestoTarea::lanzarErrorPendiente()
{
    const std::lock_guard<std::mutex> cerrojo(mutex_);
    if (error_)
        std::rethrow_exception(error_);
}

void ManifiestoTarea::trabajar()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> cerrojo(mutex_);
            hayLote_.wait(cerrojo, [this] { return !llenando_.vacio() || fin_; });
            // Looked at every few milliseconds: a stop asked by a signal wakes no one.
            const auto hasta = std::chrono::steady_clock::now() + esperaMaxima;
            while (!llenando_.lleno() && !fin_ && !(urgente_ && urgente_())) {
                const auto ahora = std::chrono::steady_clock::now();
                if (ahora >= hasta)
                    break;
                hayLote_.wait_until(cerrojo, std::min(hasta, ahora + miradaUrgente));
            }
            if (llenando_.vacio())
                return;
            std::swap(llenando_, vaciando_);
        }
        hayHueco_.notify_one();
        procesar(vaciando_);
        vaciando_.datos.clear();
        vaciando_.filas.clear();
    }
}

void ManifiestoTarea::procesar(const Lote &lote)
{
    qint64 desde = 0;
    for (const Lote::Fila &fila : lote.filas) {
        sha256_.anadir(lote.datos.data() + desde, fila.fin - desde);
        desde = fila.fin;
        const QByteArray resumen = sha256_.resultadoHex();
        try {
            escribirFila(fila.registro, resumen);
        } catch (...) {
            const std::lock_guard<std::mutex> cerrojo(mutex_);
            error_ = std::current_exception();
        }
    }
    // The start of a document whose row comes in a later lote.
    sha256_.anadir(lote.datos.data() + desde, qint64(lote.datos.size()) - desde);
}

void ManifiestoTarea::escribirFila(const RegistroProcesado &registro, const QByteArray &sha256)
{
    // After a row that could not be written no later one may stand in its place. Only this
    // thread sets the error, so it reads it without the lock.
    if (error_)
        return;
    const bool escrito = seEscribio(registro.resultado);
    const auto absoluta = [this](const QString &ruta) {
        return ruta.isEmpty() || ruta.startsWith(QLatin1Char('/'))
                   ? ruta
                   : carpetaActual_ + (carpetaActual_.endsWith(QLatin1Char('/')) ? QString()
                                                                                  : QStringLiteral("/"))
                         + ruta;
    };
    const QStringList campos = {QString::number(registro.numero),
                                registro.nombre,
                                absoluta(registro.destino),
                                textoResultado(registro.resultado),
                                escrito ? QString::number(registro.bytes) : QString(),
                                escrito ? QString::fromLatin1(sha256) : QString(),
                                absoluta(registro.rutaCopia),
                                textoCopia(registro.copia)};
    fichero_.anadir(filaCsv(campos));
}
