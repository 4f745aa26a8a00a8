#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

// Replaces a cache file whole, in turn with other saves of the same file. A cache
// that cannot be written costs only a diagnostic line of `component`: the
// program works on from the network.
QCoro::Task<void> saveCacheFile(QString component, QString path, QByteArray json);

// A cache file read whole and checked to be strict UTF-8.
struct CacheContent
{
    // None when there is no file, or when it could not be read (then `error` says why).
    std::optional<QByteArray> utf8;
    QString text;
    QString error;
};
// Blocking: for a file thread.
CacheContent readCacheFile(const QString &path);
