#pragma once

#include "install/transfer_progress.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

// The start and the end of one transfer in the support log, as lines of the
// component that runs it: "start <book>" and "end <book> outcome=<name>
// bytes=<n> duration=<s>s", the bytes being the last that its progress told
// (left out when it told none).
class TransferLog
{
public:
    // Writes the start line.
    TransferLog(QString component, QString book);

    // `onProgress` as it was, remembering the bytes it is told.
    TransferProgress follow(TransferProgress onProgress) const;
    // Writes the end line.
    void end(const QString &outcome) const;

private:
    QString m_component;
    QString m_book;
    QElapsedTimer m_clock;
    std::shared_ptr<std::optional<qint64>> m_bytes = std::make_shared<std::optional<qint64>>();
};
