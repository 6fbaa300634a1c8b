#pragma once

#include "consulta.h"
#include "fuenteTrozos.h"

// A document column of the result set as the file services read it.
class TrozosDeCampo : public FuenteTrozos {
public:
    explicit TrozosDeCampo(const Campo &campo) : campo_(campo) {}
    qint64 leerTrozos(const std::function<void(const char *, qint64)> &sumidero) const override
    {
        return campo_.leerDocumento(sumidero);
    }

private:
    const Campo &campo_;
};
