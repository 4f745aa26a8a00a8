#pragma once

#include <QCoroTask>
#include <QString>

// Paths and file names as every subsystem forms them, and the clean-up of a file.

// Appends `name` to `base` with this system's separator: a backslash on Windows,
// "/" elsewhere. A separator already ending `base` (or "/" on any system) is kept.
QString joinPath(const QString &base, const QString &name);
// The rule itself, for a given separator.
QString joinPath(const QString &base, const QString &name, QChar separator);

// A book identifier made fit for a file-name stem: only ASCII letters, digits,
// ".", "_" and "-" survive; the rest (per UTF-16 code unit) becomes "_".
QString safeFileName(const QString &raw);

// Deletes a file if it is there; file-system errors are swallowed so that
// clean-up never fails, any other error propagates.
QCoro::Task<void> deleteQuietly(QString path);
