#pragma once

// The real file services with the root folder moved into a temporary folder, so that paths
// such as "/destino" or the root itself never reach the real file system.

#include "errorExtraccion.h"
#include "serviciosFicheros.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>

// Every path handed to the file services is taken to lie under raiz; alEscribir, when set,
// runs before each document is written (the run is then under way).
class ServiciosEnRaiz : public ServiciosFicheros {
public:
    explicit ServiciosEnRaiz(QString raiz) : raiz_(std::move(raiz)) {}
    bool existeCarpeta(const QString &ruta) const override
    {
        return !ruta.isEmpty() && s_.existeCarpeta(raiz_ + ruta);
    }
    bool existeFichero(const QString &ruta) const override
    {
        return !ruta.isEmpty() && s_.existeFichero(raiz_ + ruta);
    }
    void crearCarpeta(const QString &ruta) override
    {
        if (!ruta.isEmpty())
            s_.crearCarpeta(raiz_ + ruta);
    }
    bool copiarSinReemplazar(const QString &origen, const QString &destino) override
    {
        return s_.copiarSinReemplazar(raiz_ + origen, raiz_ + destino);
    }
    Objetivo comprobarNoEsFicheroPropio(const QString &ruta) const override
    {
        try {
            Objetivo objetivo = s_.comprobarNoEsFicheroPropio(raiz_ + ruta);
            objetivo.ruta = ruta;
            return objetivo;
        } catch (const ErrorExtraccion &e) {
            throw ErrorExtraccion(QString::fromUtf8(e.what()).replace(raiz_, QString()));
        }
    }
    void escribirDocumento(const FuenteTrozos &fuente, const Objetivo &objetivo, bool reemplazar,
                           const TrozosEscritos &trozos) override
    {
        enRaiz(objetivo, [&](const Objetivo &real) { s_.escribirDocumento(fuente, real, reemplazar, trozos); });
    }

    std::function<void(const QString &ruta)> alEscribir;

protected:
    // The copy the real services made while the document streamed, under the root.
    struct CopiaEnRaiz : CopiaPendiente::EnMano {
        explicit CopiaEnRaiz(CopiaPendiente c) : copia(std::move(c)) {}
        CopiaPendiente copia;
    };
    std::unique_ptr<CopiaPendiente::EnMano>
    escribirCopiando(const FuenteTrozos &fuente, const Objetivo &objetivo, bool reemplazar,
                     const TrozosEscritos &trozos, const QString &destinoCopia) override
    {
        std::unique_ptr<CopiaPendiente::EnMano> copia;
        enRaiz(objetivo, [&](const Objetivo &real) {
            copia = std::make_unique<CopiaEnRaiz>(
                s_.escribirConCopia(fuente, real, reemplazar, trozos, raiz_ + destinoCopia));
        });
        return copia;
    }
    bool colocarCopia(std::unique_ptr<CopiaPendiente::EnMano> enMano, const QString &origen,
                      const QString &destino) override
    {
        if (!enMano)
            return copiarSinReemplazar(origen, destino);
        return std::move(static_cast<CopiaEnRaiz &>(*enMano).copia).colocar();
    }

private:
    // Writes a document; the messages name the path as the program sees it, without the
    // temporary root.
    template <typename Escribir>
    void enRaiz(const Objetivo &objetivo, const Escribir &escribir)
    {
        if (alEscribir)
            alEscribir(objetivo.ruta);
        Objetivo real = objetivo;
        real.ruta = raiz_ + objetivo.ruta;
        try {
            escribir(real);
        } catch (const ErrorFicheroExistente &e) {
            throw ErrorFicheroExistente(QString::fromUtf8(e.what()).replace(raiz_, QString()));
        } catch (const ErrorCarpetaNoExiste &e) {
            throw ErrorCarpetaNoExiste(QString::fromUtf8(e.what()).replace(raiz_, QString()));
        } catch (const ErrorExtraccion &e) {
            throw ErrorExtraccion(QString::fromUtf8(e.what()).replace(raiz_, QString()));
        }
    }

    QString raiz_;
    ServiciosFicherosSistema s_;
};
