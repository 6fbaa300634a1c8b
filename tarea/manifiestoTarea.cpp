#include "manifiestoTarea.h"

#include "columnasManifiesto.h"
#include "csv.h"

#include <QStringList>

namespace {

// Enough to keep the hashing thread busy while the run goes on; bounded so that a large
// document never piles up in memory.
constexpr qint64 maximoEnCola = 8 * 1024 * 1024;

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

ManifiestoTarea::ManifiestoTarea(const QString &ruta)
    : fichero_(ruta, FicheroPorLineas::Apertura::sustituir, QStringLiteral("el manifiesto"))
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
    hayElementos_.notify_one();
    hilo_.join();
}

void ManifiestoTarea::poner(Elemento elemento, qint64 tamano)
{
    std::unique_lock<std::mutex> cerrojo(mutex_);
    hayHueco_.wait(cerrojo, [&] { return bytesEnCola_ == 0 || bytesEnCola_ + tamano <= maximoEnCola; });
    bytesEnCola_ += tamano;
    cola_.push_back(std::move(elemento));
    cerrojo.unlock();
    hayElementos_.notify_one();
}

void ManifiestoTarea::trozo(const char *datos, qint64 longitud)
{
    // The piece is the reader's until the next one: the thread gets a copy.
    poner(Elemento{QByteArray(datos, longitud), std::nullopt}, longitud);
}

void ManifiestoTarea::registro(const RegistroProcesado &registro)
{
    lanzarErrorPendiente();
    poner(Elemento{QByteArray(), registro}, 0);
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
        Elemento elemento;
        {
            std::unique_lock<std::mutex> cerrojo(mutex_);
            hayElementos_.wait(cerrojo, [this] { return !cola_.empty() || fin_; });
            if (cola_.empty())
                return;
            elemento = std::move(cola_.front());
            cola_.pop_front();
            bytesEnCola_ -= elemento.datos.size();
        }
        hayHueco_.notify_one();
        if (!elemento.registro) {
            sha256_.anadir(elemento.datos.constData(), elemento.datos.size());
            continue;
        }
        const QByteArray resumen = sha256_.resultadoHex();
        try {
            escribirFila(*elemento.registro, resumen);
        } catch (...) {
            const std::lock_guard<std::mutex> cerrojo(mutex_);
            if (!error_)
                error_ = std::current_exception();
        }
    }
}

void ManifiestoTarea::escribirFila(const RegistroProcesado &registro, const QByteArray &sha256)
{
    // After a row that could not be written no later one may stand in its place.
    {
        const std::lock_guard<std::mutex> cerrojo(mutex_);
        if (error_)
            return;
    }
    const bool escrito = seEscribio(registro.resultado);
    const QStringList campos = {QString::number(registro.numero),
                                registro.nombre,
                                registro.destino,
                                textoResultado(registro.resultado),
                                escrito ? QString::number(registro.bytes) : QString(),
                                escrito ? QString::fromLatin1(sha256) : QString(),
                                registro.rutaCopia,
                                textoCopia(registro.copia)};
    fichero_.anadir(filaCsv(campos));
}
