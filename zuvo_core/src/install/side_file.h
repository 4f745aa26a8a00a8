#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The object of a download's side file ("<id>.part.json", "<id>.json"), or none for
// a missing file, unreadable content, invalid JSON or a value that is not an
// object. Never throws. Blocking: for a file thread.
std::optional<QJsonObject> readSideFile(const QString &file);
