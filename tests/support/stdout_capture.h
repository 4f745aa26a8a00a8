#pragma once

#include <QStringList>

// Collects what the code under test writes to standard output (its diagnostic
// lines) from construction until lines() is first called.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Stops capturing and gives the lines written, without their line breaks.
    QStringList lines();

private:
    void stop();

    int m_saved = -1;
    int m_file = -1;
    QStringList m_lines;
};
