#pragma once

#include "https_test_server.h"
#include "simulated_drives.h"

#include "install/book_downloader.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// What a test of getting books onto a pen works with: the simulated drives,
// the local HTTPS server that serves the book files, and a cache folder for
// the downloads. Kept for the whole test program (the drives must be made
// before the first scan) and reset before each test.
class InstallFixture
{
public:
    SimulatedDrives drives;
    std::unique_ptr<HttpsTestServer> server;
    std::unique_ptr<QTemporaryDir> cache;

    // No drives, a fresh server and an empty cache; false when the server does not listen.
    bool reset();
    // A downloader into the cache (or a folder in it) that trusts the server and
    // never learns the free space.
    std::shared_ptr<BookDownloader> downloader(const QString &folder = QString()) const;
};
