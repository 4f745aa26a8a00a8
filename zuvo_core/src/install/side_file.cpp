/*
 * Reads a download's side file and parses it as JSON, returning none instead of raising on any
 * missing, unreadable, invalid or non-object content.
 */
#include "side_file.h"

#include "platform/file_system.h"
#include "platform/file_system_error.h"

#include <QJsonDocument>

std::optional<QJsonObject> readSideFile(const QString &file)
{
    try {
        if (!platform::fileExists(file))
            return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(platform::readWholeFile(file));
        if (!document.isObject())
            return std::nullopt;
        return document.object();
    } catch (const platform::FileSystemError &) {
        return std::nullopt;
    }
}
