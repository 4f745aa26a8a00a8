#include "catalog_marks.h"

#include "install/pen_installer.h"
#include "platform/diagnostics.h"

#include <QPointer>

#include <algorithm>
#include <iterator>

namespace {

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

bool isOnPen(const QList<PenBook> &books, const FilesByName &files, const QString &bookId,
             const std::optional<BnfHeader> &cached)
{
    return makersFile(files, bookId) || (cached && holdsEdition(books, *cached));
}

bool hasNewerEdition(const QList<PenBook> &books, const FilesByName &files, const QString &bookId,
                     const BnfHeader &current)
{
    const PenBook *makers = makersFile(files, bookId);
    // A file without a header, or with another book's number, is no edition of this book.
    return makers && makers->bookId == current.bookId && !holdsEdition(books, current);
}

// The catalog books whose maker's file the pen holds, by name: the only ones
// worth asking the site about.
QList<RemoteBook> heldByName(const QList<RemoteBook> &catalog, const QList<PenBook> &books)
{
    QList<RemoteBook> held;
    const FilesByName files = filesByName(books);
    std::copy_if(catalog.begin(), catalog.end(), std::back_inserter(held),
                 [&files](const RemoteBook &book) { return makersFile(files, book.id) != nullptr; });
    return held;
}

std::optional<BnfHeader> headerOf(const QHash<QString, BnfHeader> &headers, const QString &bookId)
{
    const auto header = headers.constFind(bookId);
    return header == headers.constEnd() ? std::nullopt : std::optional(*header);
}

} // namespace

CatalogMarks::CatalogMarks(HeaderQuery cachedHeaders, HeaderQuery currentHeaders, QObject *parent)
    : QObject(parent)
    , m_cachedHeaderQuery(std::move(cachedHeaders))
    , m_currentHeaderQuery(std::move(currentHeaders))
{
}

void CatalogMarks::setCatalog(QList<RemoteBook> books, bool fromSite)
{
    m_catalog = std::move(books);
    m_fromSite = fromSite;
    ++m_catalogGeneration;
    m_editionsAsked.clear();
    if (!fromSite)
        m_currentHeaders.clear();
    refresh();
}

void CatalogMarks::setPen(std::optional<QString> root, std::optional<PenShelf> shelf)
{
    m_penRoot = std::move(root);
    m_shelf = std::move(shelf);
    refresh();
}

QCoro::Task<> CatalogMarks::loadCachedHeaders()
{
    if (!m_cachedHeaderQuery)
        co_return;
    const QPointer<CatalogMarks> self(this);
    const HeaderQuery query = m_cachedHeaderQuery;
    QHash<QString, BnfHeader> headers = co_await query(m_catalog);
    if (!self || headers == m_cachedHeaders)
        co_return;
    m_cachedHeaders = std::move(headers);
    refresh();
}

QCoro::Task<> CatalogMarks::checkEditions(bool again)
{
    const QList<PenBook> *books = currentBooks(m_penRoot, m_shelf);
    if (!m_currentHeaderQuery || !m_fromSite || !books)
        co_return;
    QList<RemoteBook> asked = heldByName(m_catalog, *books);
    if (!again)
        asked.removeIf([this](const RemoteBook &book) { return m_editionsAsked.contains(book.id); });
    if (asked.isEmpty())
        co_return;
    for (const RemoteBook &book : std::as_const(asked))
        m_editionsAsked.insert(book.id);
    const QPointer<CatalogMarks> self(this);
    const quint64 generation = m_catalogGeneration;
    const HeaderQuery query = m_currentHeaderQuery;
    QHash<QString, BnfHeader> headers;
    try {
        headers = co_await query(asked);
    } catch (const std::exception &error) {
        // As offline: no marks, and no error for a check the user did not ask for.
        diagnostic(QStringLiteral("CatalogMarks"), QString::fromLocal8Bit(error.what()));
    }
    // The answers for another catalog's books are no longer the marks'.
    if (!self || generation != m_catalogGeneration)
        co_return;
    // A book the site said nothing about now keeps no old answer either.
    for (const RemoteBook &book : std::as_const(asked)) {
        if (const std::optional<BnfHeader> header = headerOf(headers, book.id))
            m_currentHeaders.insert(book.id, *header);
        else
            m_currentHeaders.remove(book.id);
    }
    refresh();
}

void CatalogMarks::refresh()
{
    QSet<QString> onPen;
    QSet<QString> newer;
    if (const QList<PenBook> *books = currentBooks(m_penRoot, m_shelf)) {
        const FilesByName files = filesByName(*books);
        for (const RemoteBook &book : std::as_const(m_catalog)) {
            if (isOnPen(*books, files, book.id, headerOf(m_cachedHeaders, book.id)))
                onPen.insert(book.id);
            if (const std::optional<BnfHeader> current = headerOf(m_currentHeaders, book.id);
                current && hasNewerEdition(*books, files, book.id, *current))
                newer.insert(book.id);
        }
    }
    if (onPen == m_booksOnPen && newer == m_booksWithNewerEdition)
        return;
    m_booksOnPen = std::move(onPen);
    m_booksWithNewerEdition = std::move(newer);
    emit changed();
}
