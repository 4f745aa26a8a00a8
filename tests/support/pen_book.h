#pragma once

#include "device/pen_library.h"

#include <QString>

#include <optional>

// One book of a pen's library as the reader reports it, for the view and dialog
// tests: the file E:/EBOOK/<name>, named in the pen's list unless told otherwise.
PenBook penBook(const QString &name, std::optional<quint32> id = 1, qint64 size = 10 << 20, bool listed = true);
