/*
 * Keeps the catalog's order, dropping books with an empty bnfUrl and books whose id is in onPen.
 */
#include "ui/transfer/missing_books.h"

namespace ui {

QList<RemoteBook> missingBooks(const QList<RemoteBook> &catalog, const QSet<QString> &onPen)
{
    QList<RemoteBook> missing;
    for (const RemoteBook &book : catalog) {
        if (!book.bnfUrl.isEmpty() && !onPen.contains(book.id))
            missing << book;
    }
    return missing;
}

} // namespace ui
