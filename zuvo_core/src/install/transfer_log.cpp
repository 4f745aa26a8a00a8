/*
 * Writes the start and end lines of one transfer to the diagnostics log, timed from construction.
 */
#include "install/transfer_log.h"

#include "platform/diagnostics.h"

TransferLog::TransferLog(QString component, QString book)
    : m_component(std::move(component))
    , m_book(std::move(book))
{
    m_clock.start();
    diagnostic(m_component, QStringLiteral("start ") + m_book);
}

TransferProgress TransferLog::follow(TransferProgress onProgress) const
{
    // The callback shares the byte counter through its pointer, so end sees what the callback
    // recorded wherever it was copied.
    return [bytes = m_bytes, onProgress = std::move(onProgress)](qint64 done, std::optional<qint64> total) {
        *bytes = done;
        if (onProgress)
            onProgress(done, total);
    };
}

void TransferLog::end(const QString &outcome) const
{
    QString line = QStringLiteral("end ") + m_book + QStringLiteral(" outcome=") + outcome;
    if (*m_bytes)
        line += QStringLiteral(" bytes=") + QString::number(**m_bytes);
    // Seconds with three decimals, e.g. 1234 ms gives "duration=1.234s".
    line += QStringLiteral(" duration=%1s").arg(double(m_clock.elapsed()) / 1000.0, 0, 'f', 3);
    diagnostic(m_component, line);
}
