#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

// Sees every piece of a document once it is in its file, in order.
using TrozosEscritos = std::function<void(const char *datos, qint64 longitud)>;

class ServiciosFicheros;

// The copy of a document just written, still to take its place. Only
// ServiciosFicheros::escribirConCopia makes one, so a copy always follows its own document to
// the destination named with it; colocar consumes it. Services that can make the copy from the
// bytes in hand while the document streams keep it here; the others copy the file.
class CopiaPendiente {
public:
    // What a service made of the copy while the document streamed.
    class EnMano {
    public:
        virtual ~EnMano() = default;
    };

    CopiaPendiente(CopiaPendiente &&) noexcept;
    CopiaPendiente &operator=(CopiaPendiente &&) noexcept;
    ~CopiaPendiente();

    // Puts the copy at its destination as copiarSinReemplazar from the document's path would,
    // with the same outcomes: false when something stands there; ErrorExtraccion with the
    // reason when it cannot be made, leaving nothing there.
    bool colocar() &&;

private:
    friend class ServiciosFicheros;
    CopiaPendiente(ServiciosFicheros &servicios, QString documento, QString destino,
                   std::unique_ptr<EnMano> enMano);

    ServiciosFicheros *servicios_;
    QString documento_;
    QString destino_;
    std::unique_ptr<EnMano> enMano_;
};

