/*
 * Resets the per-test server and cache, and builds downloaders that trust the server's
 * certificate.
 */
#include "install_fixture.h"

#include <chrono>

using namespace std::chrono_literals;

bool InstallFixture::reset()
{
    drives.clear();
    server = std::make_unique<HttpsTestServer>();
    cache = std::make_unique<QTemporaryDir>();
    return server->isListening();
}

std::shared_ptr<BookDownloader> InstallFixture::downloader(const QString &folder) const
{
    // An empty folder means the cache root itself, and the size callback always answers nullopt.
    return std::make_shared<BookDownloader>(
        folder.isEmpty() ? cache->path() : cache->filePath(folder),
        [](QString) -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; }, 5s, server->caCertificates());
}
