#include "pen_marks.h"

#include "install/pen_installer.h"

#include <algorithm>
#include <iterator>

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

bool holdsEdition(const QList<PenBook> &books, const BnfHeader &edition)
{
    return std::any_of(books.begin(), books.end(),
                       [&edition](const PenBook &book) { return PenInstaller::holdsSameBook(book.header(), edition); });
}

// The file that installing the book would write, when the pen holds it.
const PenBook *makersFile(const QList<PenBook> &books, const QString &bookId)
{
    const QString name = installedName(bookId);
    const auto found =
        std::find_if(books.begin(), books.end(), [&name](const PenBook &book) { return book.name.toLower() == name; });
    return found == books.end() ? nullptr : &*found;
}

} // namespace

bool PenMarks::isOnPen(const QString &bookId, const std::optional<QString> &penRoot,
                       const std::optional<PenShelf> &shelf, const std::optional<BnfHeader> &cached)
{
    const QList<PenBook> *books = currentBooks(penRoot, shelf);
    if (!books)
        return false;
    return makersFile(*books, bookId) || (cached && holdsEdition(*books, *cached));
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

QList<RemoteBook> PenMarks::heldByName(const QList<RemoteBook> &catalog, const std::optional<QString> &penRoot,
                                       const std::optional<PenShelf> &shelf)
{
    QList<RemoteBook> held;
    const QList<PenBook> *books = currentBooks(penRoot, shelf);
    if (!books)
        return held;
    // The pen's names once, not once per catalog book: a catalog runs to thousands.
    QSet<QString> names;
    for (const PenBook &book : *books)
        names.insert(book.name.toLower());
    std::copy_if(catalog.begin(), catalog.end(), std::back_inserter(held),
                 [&names](const RemoteBook &book) { return names.contains(installedName(book.id)); });
    return held;
}

bool PenMarks::hasNewerEdition(const QString &bookId, const std::optional<QString> &penRoot,
                               const std::optional<PenShelf> &shelf, const BnfHeader &current)
{
    const QList<PenBook> *books = currentBooks(penRoot, shelf);
    if (!books)
        return false;
    const PenBook *makers = makersFile(*books, bookId);
    // A file without a header, or with another book's number, is no edition of this book.
    return makers && makers->bookId == current.bookId && !holdsEdition(*books, current);
}

QSet<QString> PenMarks::booksWithNewerEdition(const QList<RemoteBook> &catalog, const std::optional<QString> &penRoot,
                                              const std::optional<PenShelf> &shelf,
                                              const QHash<QString, BnfHeader> &current)
{
    QSet<QString> newer;
    for (const RemoteBook &book : catalog) {
        const auto header = current.constFind(book.id);
        if (header != current.constEnd() && hasNewerEdition(book.id, penRoot, shelf, *header))
            newer.insert(book.id);
    }
    return newer;
}
