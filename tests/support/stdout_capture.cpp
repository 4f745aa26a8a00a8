#include "stdout_capture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    char name[] = "/tmp/zuvo-stdout-XXXXXX";
    m_file = ::mkstemp(name);
    if (m_file < 0)
        throw std::runtime_error("cannot create a capture file");
    ::unlink(name);
    std::fflush(stdout);
    m_saved = ::dup(STDOUT_FILENO);
    ::dup2(m_file, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    stop();
}

QStringList StdoutCapture::lines()
{
    stop();
    return m_lines;
}

void StdoutCapture::stop()
{
    if (m_saved < 0)
        return;
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
    m_saved = -1;
    QByteArray content;
    ::lseek(m_file, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t got; (got = ::read(m_file, buffer, sizeof buffer)) > 0;)
        content.append(buffer, got);
    ::close(m_file);
    m_lines = QString::fromUtf8(content).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
