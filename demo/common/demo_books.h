#pragma once

#include "book_file.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

// The demo's book shop: the catalog that the demo site serves and the demo pen
// holds part of. Both programs build their files from these records, so a book
// on the demo pen is byte for byte the one the site serves.
namespace demo {

struct Book
{
    enum class File { Book, None, NotABook };

    QString id;
    QString title;
    QString age;
    QString language;
    // The number in the file's header; several books may share one.
    quint32 number = 0;
    // The first edition's length in bytes; fileLength() is the one served.
    qint64 length = 0;
    File file = File::Book;
    // The cover's two gradient colours.
    QColor from;
    QColor to;
    // The maker's re-recordings: each edition after the first is a little longer.
    int edition = 1;

    // The generator's recipe for this book's file (a wrong signature for NotABook).
    bookfile::Recipe recipe() const;
    // A strong tag that changes whenever the recipe does.
    QByteArray etag() const;
    // A fixed HTTP date, so that resumes across restarts of the site still match.
    QByteArray lastModified() const;
    // The catalog's "size_mb": the length in MiB with one decimal.
    double sizeMb() const;
    // The length of this edition's file.
    qint64 fileLength() const;
};

// Every catalog book, in the catalog's order; faulty ones (no file, a file that is
// not a book) are left out when `withFaulty` is false.
QList<Book> catalog(bool withFaulty = true);
// The catalog book with this id; throws when there is none.
const Book &book(const QString &id);

} // namespace demo
