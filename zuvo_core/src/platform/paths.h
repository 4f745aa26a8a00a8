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

// The stem of a book's files, in the download cache and on the pen: distinct
// identifiers never share one, on a file system that tells letter case apart or
// not (short of a crafted clash of 32 hash bits). An identifier already safe, in
// lower case, no Windows device name and not ending like a marked name keeps its
// own name; any other gets its safe name marked with "--" and 8 hex digits of
// its SHA-256.
QString bookFileStem(const QString &bookId);
// Whether Windows takes `name` for a device (CON, PRN, AUX, NUL, COM1–9, LPT1–9)
// whatever its letter case and extension.
bool isWindowsDeviceName(const QString &name);

// Deletes a file if it is there; file-system errors are swallowed so that
// clean-up never fails, any other error propagates.
QCoro::Task<void> deleteQuietly(QString path);
