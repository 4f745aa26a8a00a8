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

// The pen's files by their lower-cased names, gathered once for a whole
// catalog: looked for book by book, a catalog of thousands against a pen of
// hundreds took seconds on the window's loop.
using FilesByName = QHash<QString, const PenBook *>;

FilesByName filesByName(const QList<PenBook> &books)
{
    FilesByName files;
    files.reserve(books.size());
    // Of two names that differ only in letter case, the first in the list counts.
    for (const PenBook &book : books) {
        const QString name = book.name.toLower();
        if (!files.contains(name))
            files.insert(name, &book);
    }
    return files;
}

// The file that installing the book would write, when the pen holds it.
const PenBook *makersFile(const FilesByName &files, const QString &bookId)
{
    return files.value(installedName(bookId));
}

bool onPen(const QList<PenBook> &books, const FilesByName &files, const QString &bookId,
           const std::optional<BnfHeader> &cached)
{
    return makersFile(files, bookId) || (cached && holdsEdition(books, *cached));
}

bool newerEdition(const QList<PenBook> &books, const FilesByName &files, const QString &bookId,
                  const BnfHeader &current)
{
    const PenBook *makers = makersFile(files, bookId);
    // A file without a header, or with another book's number, is no edition of this book.
    return makers && makers->bookId == current.bookId && !holdsEdition(books, current);
}

} // namespace

bool PenMarks::isOnPen(const QString &bookId, const std::optional<QString> &penRoot,
                       const std::optional<PenShelf> &shelf, const std::optional<BnfHeader> &cached)
{
    const QList<PenBook> *books = currentBooks(penRoot, shelf);
    return books && onPen(*books, filesByName(*books), bookId, cached);
}

QSet<QString> PenMarks::booksOnPen(const QList<RemoteBook> &catalog, const std::optional<QString> &penRoot,
                                   const std::optional<PenShelf> &shelf, const QHash<QString, BnfHeader> &cached)
{
    QSet<QString> marked;
    const QList<PenBook> *books = currentBooks(penRoot, shelf);
    if (!books)
        return marked;
    const FilesByName files = filesByName(*books);
    for (const RemoteBook &book : catalog) {
        const auto header = cached.constFind(book.id);
        if (onPen(*books, files, book.id, header == cached.constEnd() ? std::nullopt : std::optional(*header)))
            marked.insert(book.id);
    }
    return marked;
}

QList<RemoteBook> PenMarks::heldByName(const QList<RemoteBook> &catalog, const std::optional<QString> &penRoot,
                                       const std::optional<PenShelf> &shelf)
{
    QList<RemoteBook> held;
    const QList<PenBook> *books = currentBooks(penRoot, shelf);
    if (!books)
        return held;
    const FilesByName files = filesByName(*books);
    std::copy_if(catalog.begin(), catalog.end(), std::back_inserter(held),
                 [&files](const RemoteBook &book) { return makersFile(files, book.id) != nullptr; });
    return held;
}

bool PenMarks::hasNewerEdition(const QString &bookId, const std::optional<QString> &penRoot,
                               const std::optional<PenShelf> &shelf, const BnfHeader &current)
{
    const QList<PenBook> *books = currentBooks(penRoot, shelf);
    return books && newerEdition(*books, filesByName(*books), bookId, current);
}

QSet<QString> PenMarks::booksWithNewerEdition(const QList<RemoteBook> &catalog, const std::optional<QString> &penRoot,
                                              const std::optional<PenShelf> &shelf,
                                              const QHash<QString, BnfHeader> &current)
{
    QSet<QString> newer;
    const QList<PenBook> *books = currentBooks(penRoot, shelf);
    if (!books)
        return newer;
    const FilesByName files = filesByName(*books);
    for (const RemoteBook &book : catalog) {
        const auto header = current.constFind(book.id);
        if (header != current.constEnd() && newerEdition(*books, files, book.id, *header))
            newer.insert(book.id);
    }
    return newer;
}
