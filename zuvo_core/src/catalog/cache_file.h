#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Replaces a cache file whole, in turn with other saves of the same file. A cache
// that cannot be written costs only a diagnostic line of `component`: the
// program works on from the network.
QCoro::Task<void> saveCacheFile(QString component, QString path, QByteArray json);
