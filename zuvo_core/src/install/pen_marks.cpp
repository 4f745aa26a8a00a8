#include "pen_marks.h"

#include "install/pen_installer.h"

#include <algorithm>

namespace {

// Only the shelf of the pen connected now counts.
const QList<PenBook> *currentBooks(const std::optional<QString> &penRoot, const std::optional<PenShelf> &shelf)
{
    if (!penRoot || !shelf || shelf->root != *penRoot)
        return nullptr;
    return &shelf->books;
}

QString installedName(const QString &bookId)
{
    return PenInstaller::fileName(bookId).toLower();
}

bool holdsCached(const QList<PenBook> &books, const BnfHeader &cached)
{
    return std::any_of(books.begin(), books.end(),
                       [&cached](const PenBook &book) { return PenInstaller::holdsSameBook(book.header(), cached); });
}

} // namespace

bool PenMarks::isOnPen(const QString &bookId, const std::optional<QString> &penRoot,
                       const std::optional<PenShelf> &shelf, const std::optional<BnfHeader> &cached)
{
    const QList<PenBook> *books = currentBooks(penRoot, shelf);
    if (!books)
        return false;
    const QString name = installedName(bookId);
    const bool byName =
        std::any_of(books->begin(), books->end(), [&name](const PenBook &book) { return book.name.toLower() == name; });
    return byName || (cached && holdsCached(*books, *cached));
}

QSet<QString> PenMarks::booksOnPen(const QList<RemoteBook> &catalog, const std::optional<QString> &penRoot,
                                   const std::optional<PenShelf> &shelf, const QHash<QString, BnfHeader> &cached)
{
    QSet<QString> onPen;
    for (const RemoteBook &book : catalog) {
        const auto header = cached.constFind(book.id);
        if (isOnPen(book.id, penRoot, shelf, header == cached.constEnd() ? std::nullopt : std::optional(*header)))
            onPen.insert(book.id);
    }
    return onPen;
}
