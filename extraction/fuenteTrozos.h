#pragma once

#include <QtGlobal>
#include <functional>

// Where a document's bytes come from: the file services read it piece by piece and know
// nothing of what holds it (the caller adapts its own source).
class FuenteTrozos {
public:
    virtual ~FuenteTrozos() = default;
    // Passes the whole document to sumidero in pieces, in order; returns the bytes passed.
    // Exceptions thrown by sumidero go through unchanged.
    virtual qint64 leerTrozos(const std::function<void(const char *datos, qint64 longitud)> &sumidero) const = 0;
};
