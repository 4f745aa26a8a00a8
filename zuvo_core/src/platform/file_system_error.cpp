/*
 * Builds a FileSystemError's diagnostic text once, at construction, so what() only hands back
 * stored bytes.
 */
#include "file_system_error.h"

namespace platform {

// m_what is declared last, so it is initialised after every field that toString reads.
FileSystemError::FileSystemError(QString message, QString path, int osCode, QString osMessage)
    : m_message(std::move(message))
    , m_path(std::move(path))
    , m_osCode(osCode)
    , m_osMessage(std::move(osMessage))
    , m_what(toString().toUtf8())
{
}

QString FileSystemError::toString() const
{
    QString text = m_message;
    if (!m_path.isEmpty())
        text += QStringLiteral(", path = '%1'").arg(m_path);
    if (m_osCode != 0 || !m_osMessage.isEmpty())
        text += QStringLiteral(" (OS Error: %1, errno = %2)").arg(m_osMessage).arg(m_osCode);
    return text;
}

} // namespace platform
