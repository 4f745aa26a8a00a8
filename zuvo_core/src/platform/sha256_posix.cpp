/*
 * Implements Sha256 on the EVP digest interface of libcrypto. The constructor allocates and
 * initialises one context, addData feeds it and result finalises it. The unique_ptr deleter frees
 * the context with the object.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <new>

namespace platform {

struct Sha256::State
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context {EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

// libcrypto fails here only when it cannot allocate.
Sha256::Sha256()
    : m_state(std::make_unique<State>())
{
    // A null context from EVP_MD_CTX_new counts as the same allocation failure.
    if (!m_state->context || EVP_DigestInit_ex(m_state->context.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::addData(QByteArrayView data)
{
    if (EVP_DigestUpdate(m_state->context.get(), data.data(), size_t(data.size())) != 1)
        throw std::bad_alloc();
}

QByteArray Sha256::result()
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_state->context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length) != 1)
        throw std::bad_alloc();
    // EVP_MAX_MD_SIZE only bounds every digest; the buffer is cut to the reported length, which is
    // 32 for SHA-256.
    digest.truncate(length);
    return digest;
}

} // namespace platform
