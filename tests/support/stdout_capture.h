#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

// Captures what the process writes to standard output (the diagnostic lines) from
// construction until text() or destruction.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Stops capturing and gives everything written meanwhile.
    QString text();
    // The same, as lines without their line breaks.
    QStringList lines();

private:
    void stop();

    QTemporaryFile m_file;
    int m_saved = -1;
    QString m_text;
};
