#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

// A fingerprint of a pen's EBOOK folder from its listing alone (every entry's
// name, size and modification time; no file is opened), so that a caller can
// tell cheaply whether the library it read is still the pen's. None when the
// folder is not there or cannot be listed.
QCoro::Task<std::optional<QByteArray>> ebookSignature(QString root);
