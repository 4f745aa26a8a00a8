/*
 * Implements Sha256 on Windows CNG. The constructor opens a SHA-256 algorithm provider and creates
 * one hash object on it. addData feeds that object, and result finishes it into 32 bytes.
 */
#include "sha256.h"

#include <algorithm>
#include <new>

#include <windows.h>

#include <bcrypt.h>

namespace platform {

namespace {

constexpr ULONG digestLength = 32;

} // namespace

struct Sha256::State
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // If the constructor throws after the provider has opened, m_state is already built, so this
    // still runs; it destroys the hash before the provider that the hash came from.
    ~State()
    {
        if (hash)
            BCryptDestroyHash(hash);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

// CNG fails here only when it cannot allocate.
Sha256::Sha256()
    : m_state(std::make_unique<State>())
{
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))
        || !BCRYPT_SUCCESS(BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0)))
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::addData(QByteArrayView data)
{
    auto *bytes = reinterpret_cast<PUCHAR>(const_cast<char *>(data.data()));
    for (qsizetype done = 0; done < data.size();) {
        // BCryptHashData takes a ULONG length, so data goes in pieces of at most 1 GiB (1 << 30).
        // For example, 2.5 GiB is fed as 1, 1 and 0.5 GiB.
        const ULONG piece = ULONG(std::min<qsizetype>(data.size() - done, 1 << 30));
        if (!BCRYPT_SUCCESS(BCryptHashData(m_state->hash, bytes + done, piece, 0)))
            throw std::bad_alloc();
        done += piece;
    }
}

QByteArray Sha256::result()
{
    QByteArray digest(digestLength, Qt::Uninitialized);
    if (!BCRYPT_SUCCESS(BCryptFinishHash(m_state->hash, reinterpret_cast<PUCHAR>(digest.data()), digestLength, 0)))
        throw std::bad_alloc();
    return digest;
}

} // namespace platform
