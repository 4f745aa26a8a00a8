#pragma once

#include <QByteArray>
#include <QString>

// A file's whole content, or nothing when it cannot be read.
QByteArray contentOf(const QString &path);
// Writes a fixture file, making its folders; a fixture that cannot be written stops the test run.
void writeFile(const QString &path, const QByteArray &content);
