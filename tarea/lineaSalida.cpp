#include "lineaSalida.h"

#include <cerrno>
#include <unistd.h>

namespace {

// A block this large goes out whatever its age.
constexpr qsizetype bytesPorBloque = 64 * 1024;
constexpr qint64 esperaMaxima = 10;  // ms
constexpr qint64 registroLento = 1;  // ms

} // namespace

void escribirLinea(std::FILE *destino, const QString &texto)
{
    const QByteArray bytes = texto.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), destino);
    std::fflush(destino);
}

SalidaLineas::SalidaLineas(std::FILE *destino, std::function<bool()> urgente)
    : destino_(destino), urgente_(std::move(urgente)), porLineas_(::isatty(fileno(destino)) != 0)
{
    if (!porLineas_)
        pendiente_.reserve(bytesPorBloque + 4096);
}

SalidaLineas::~SalidaLineas()
{
    vaciar();
}

void SalidaLineas::escribir(const QString &marca, const QString &linea)
{
    if (pendiente_.isEmpty())
        desdePrimera_.start();
    pendiente_ += marca.toUtf8();
    pendiente_ += linea.toUtf8();
    pendiente_ += '\n';
    if (porLineas_ || pendiente_.size() >= bytesPorBloque || (urgente_ && urgente_()))
        vaciar();
}

void SalidaLineas::registroTerminado()
{
    // Records that take a millisecond or more (documents of some size) gain nothing from
    // waiting: their lines go out with each.
    const bool lento = !ultimoRegistro_.isValid() || ultimoRegistro_.elapsed() >= registroLento;
    ultimoRegistro_.start();
    if (!pendiente_.isEmpty() && (lento || desdePrimera_.elapsed() >= esperaMaxima))
        vaciar();
}

void SalidaLineas::vaciar()
{
    std::fflush(destino_);
    if (pendiente_.isEmpty())
        return;
    // One write for the whole block (stdio would cut it at its buffer's size): a pipe then
    // takes it into whole pages.
    const int fd = fileno(destino_);
    for (qsizetype hecho = 0; hecho < pendiente_.size();) {
        const ssize_t n = ::write(fd, pendiente_.constData() + hecho, size_t(pendiente_.size() - hecho));
        if (n < 0 && errno == EINTR)
            continue;
        // A reader that is gone (after a stop, SIGPIPE is ignored) or a full disk: the lines
        // are lost, as they were with stdio.
        if (n <= 0)
            break;
        hecho += n;
    }
    pendiente_.resize(0);  // keeps its room for the next block
}
