#pragma once

#include <QByteArray>

struct evp_md_ctx_st;

// SHA-256 of a stream of bytes, through libcrypto (which uses the processor's SHA instructions
// where there are any: several times faster than QCryptographicHash).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void anadir(const char *datos, qint64 longitud);
    // The digest in lower-case hexadecimal, as sha256sum prints it; starts a new stream.
    QByteArray resultadoHex();

private:
    void empezar();

    evp_md_ctx_st *contexto_;
};
