/*
 * Points descriptor 1 at a temporary file for the object's life and reads the file back as UTF-8
 * when the capture stops. The constructor keeps a duplicate of the real descriptor in m_saved.
 * stop() puts that duplicate back, and text(), lines() and the destructor all call it. A second
 * stop() returns at once because m_saved is then -1, so the first of them ends the capture and
 * fixes m_text.
 */
#include "stdout_capture.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Standard output's descriptor in the C runtime of every system.
constexpr int standardOutput = 1;

#ifdef Q_OS_WIN
// The C runtime's own names for the POSIX calls.
const auto duplicate = _dup;
const auto redirect = _dup2;
const auto closeDescriptor = _close;
#else
const auto duplicate = ::dup;
const auto redirect = ::dup2;
const auto closeDescriptor = ::close;
#endif

} // namespace

StdoutCapture::StdoutCapture()
{
    if (!m_file.open())
        qFatal("no temporary file for standard output");
    // Flushed first, so that anything the C stream still buffers from before the capture goes to
    // the real output and not into the file.
    std::fflush(stdout);
    // If the duplicate fails, m_saved is negative and stop() does nothing, so m_text stays empty.
    m_saved = duplicate(standardOutput);
    redirect(m_file.handle(), standardOutput);
}

StdoutCapture::~StdoutCapture()
{
    stop();
}

void StdoutCapture::stop()
{
    if (m_saved < 0)
        return;
    std::fflush(stdout);
    redirect(m_saved, standardOutput);
    closeDescriptor(m_saved);
    m_saved = -1;
    m_file.seek(0);
    m_text = QString::fromUtf8(m_file.readAll());
}

QString StdoutCapture::text()
{
    stop();
    return m_text;
}

QStringList StdoutCapture::lines()
{
    QStringList split = text().split(QLatin1Char('\n'));
    // A closing line break leaves an empty last piece, which is dropped: "a\nb\n" gives two lines,
    // and an empty capture gives no lines.
    if (!split.isEmpty() && split.last().isEmpty())
        split.removeLast();
    return split;
}
