/*
 * Fills a PenBook from the arguments, placing the file under E:/EBOOK/.
 */
#include "pen_book.h"

PenBook penBook(const QString &name, std::optional<quint32> id, qint64 size, bool listed)
{
    PenBook book;
    book.file = QStringLiteral("E:/EBOOK/") + name;
    book.name = name;
    book.size = size;
    book.bookId = id;
    book.listed = listed;
    return book;
}
