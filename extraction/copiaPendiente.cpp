/*
 * Ties the writing of a document to a copy of it that is placed in a later step. escribirConCopia
 * writes the document and wraps whatever the service kept for the copy; colocar hands that back to
 * the same service, which must therefore outlive the pending copy.
 */
#include "copiaPendiente.h"

#include "serviciosFicheros.h"

CopiaPendiente::CopiaPendiente(ServiciosFicheros &servicios, QString documento, QString destino,
                               std::unique_ptr<EnMano> enMano)
    : servicios_(&servicios), documento_(std::move(documento)), destino_(std::move(destino)),
      enMano_(std::move(enMano))
{
}

CopiaPendiente::CopiaPendiente(CopiaPendiente &&) noexcept = default;
CopiaPendiente &CopiaPendiente::operator=(CopiaPendiente &&) noexcept = default;
CopiaPendiente::~CopiaPendiente() = default;

bool CopiaPendiente::colocar() &&
{
    // enMano_ is given away here, so the object is spent after one call.
    return servicios_->colocarCopia(std::move(enMano_), documento_, destino_);
}

CopiaPendiente ServiciosFicheros::escribirConCopia(const FuenteTrozos &fuente,
                                                   const Objetivo &objetivo, bool reemplazar,
                                                   const TrozosEscritos &trozos,
                                                   const QString &destinoCopia)
{
    // The document is written while this argument is evaluated; if that throws, no pending copy
    // comes into being.
    return CopiaPendiente(*this, objetivo.ruta, destinoCopia,
                          escribirCopiando(fuente, objetivo, reemplazar, trozos, destinoCopia));
}

std::unique_ptr<CopiaPendiente::EnMano>
ServiciosFicheros::escribirCopiando(const FuenteTrozos &fuente, const Objetivo &objetivo,
                                    bool reemplazar, const TrozosEscritos &trozos,
                                    const QString &destinoCopia)
{
    Q_UNUSED(destinoCopia);
    escribirDocumento(fuente, objetivo, reemplazar, trozos);
    // Nothing is kept in hand: colocarCopia below copies the finished file by its path instead.
    return {};
}

bool ServiciosFicheros::colocarCopia(std::unique_ptr<CopiaPendiente::EnMano> enMano,
                                     const QString &origen, const QString &destino)
{
    Q_UNUSED(enMano);
    return copiarSinReemplazar(origen, destino);
}
