#pragma once

#include "book_file.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A pen root in a temporary folder: EBOOK, LST/oprfiles.lst and book files.
class PenBuilder
{
public:
    // Creates the root with an EBOOK folder (and nothing else).
    PenBuilder();
    // Builds inside an existing folder instead, such as a simulated drive.
    explicit PenBuilder(QString root);

    const QString &root() const { return m_root; }
    QString ebook() const;
    QString bookPath(const QString &name) const;

    // Writes EBOOK/<name> as a book with the given header fields and length.
    PenBuilder &book(const QString &name, quint32 bookId, quint32 dataEnd, qint64 length);
    PenBuilder &book(const QString &name, const bookfile::Recipe &recipe);
    // Writes an arbitrary file relative to the root.
    PenBuilder &file(const QString &relativePath, const QByteArray &content);
    PenBuilder &folder(const QString &relativePath);
    // LST/oprfiles.lst listing these names, in the pen's own record format.
    PenBuilder &listed(const QStringList &names);

    // The list file's bytes; `count` overrides the record count in the header.
    static QByteArray oprFiles(const QStringList &names, std::optional<quint32> count = std::nullopt);
    // The 13-byte list of a pen without books.
    static QByteArray emptyOprFiles();

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_root;
};
