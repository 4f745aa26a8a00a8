#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace platform {

// SHA-256 through the system's own cryptography (libcrypto on POSIX, CNG on
// Windows), which uses the processor's SHA instructions where it has them:
// several times faster than QCryptographicHash, and a verified copy hashes the
// whole book twice.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView data);
    // The 32 bytes of the digest; nothing may be added afterwards.
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
