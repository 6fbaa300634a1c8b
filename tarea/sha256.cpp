/*
 * Keeps one libcrypto digest context and reuses it for stream after stream: it is ready for anadir
 * once constructed and again after each resultadoHex.
 */
#include "sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

Sha256::Sha256() : contexto_(EVP_MD_CTX_new())
{
    if (!contexto_)
        throw std::runtime_error("SHA-256 is not available");
    empezar();
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(contexto_);
}

void Sha256::empezar()
{
    if (EVP_DigestInit_ex(contexto_, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

void Sha256::anadir(const char *datos, qint64 longitud)
{
    EVP_DigestUpdate(contexto_, datos, size_t(longitud));
}

QByteArray Sha256::resultadoHex()
{
    // Room for the longest digest; SHA-256 fills 32 bytes, which become 64 hexadecimal digits.
    unsigned char resumen[EVP_MAX_MD_SIZE];
    unsigned int longitud = 0;
    EVP_DigestFinal_ex(contexto_, resumen, &longitud);
    empezar();
    return QByteArray(reinterpret_cast<const char *>(resumen), longitud).toHex();
}
