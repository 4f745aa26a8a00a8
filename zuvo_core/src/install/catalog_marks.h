#pragma once

#include "catalog/book_api.h"
#include "device/pen_library.h"
#include "models/bnf_file.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// The books of a pen as they were last read, with the root they were read from:
// a list read from one pen says nothing about another.
struct PenShelf
{
    QString root;
    QList<PenBook> books;

    friend bool operator==(const PenShelf &, const PenShelf &) = default;
};

// The marks of the catalog's cards: which books the connected pen holds, and
// which of those have a newer edition on the site.
//
// A book is on the pen when EBOOK holds the file that installing it would write
// (its file name on the pen, in any letter case), or, when its download is
// cached, a file that the installer would take for that download under any name.
// A book on the pen has a newer edition when that file of the maker's name
// carries the book's number but no file on the pen is the edition the site
// serves now, by the installer's test: installing it then writes the new
// edition over the maker's file, and a user's copy under another name stays as
// it is (it neither has an update nor hides one). Only the shelf of the pen
// connected now counts.
class CatalogMarks : public QObject
{
    Q_OBJECT

public:
    // Headers by book id for some of the catalog's books.
    using HeaderQuery = std::function<QCoro::Task<QHash<QString, BnfHeader>>(QList<RemoteBook> books)>;

    // `cachedHeaders` gives the headers of the books' cached downloads
    // (BookDownloader::cachedHeaders); `currentHeaders` those of the files the
    // site serves now (EditionCheck::currentHeaders). Either may be none: then
    // nothing is asked, and books are marked by their file names alone and
    // have no update.
    CatalogMarks(HeaderQuery cachedHeaders, HeaderQuery currentHeaders, QObject *parent = nullptr);

    // A catalog just loaded; the site is asked again about its books. A catalog
    // from the cache says the site cannot be reached: then no update is marked.
    void setCatalog(QList<RemoteBook> books, bool fromSite);
    // The connected pen's root (none without a pen) and its last read library
    // (none before one was read).
    void setPen(std::optional<QString> root, std::optional<PenShelf> shelf);

    // Reads the headers of the catalog books' cached downloads. Without one a
    // book is still marked by its file name.
    QCoro::Task<> loadCachedHeaders();
    // Asks the site which edition it serves of the catalog books whose maker's
    // file the pen holds: all of them when `again`, else those not asked about
    // since the catalog was set. Only with a catalog fresh from the site.
    QCoro::Task<> checkEditions(bool again);

    // The ids of the catalog books that the connected pen holds.
    const QSet<QString> &booksOnPen() const { return m_booksOnPen; }
    // The ids of the catalog books whose copy on the pen is an older edition.
    const QSet<QString> &booksWithNewerEdition() const { return m_booksWithNewerEdition; }

signals:
    // The marks changed.
    void changed();

private:
    void refresh();

    HeaderQuery m_cachedHeaderQuery;
    HeaderQuery m_currentHeaderQuery;
    QList<RemoteBook> m_catalog;
    bool m_fromSite = false;
    // Counts the catalogs set, so that answers about an earlier one are dropped.
    quint64 m_catalogGeneration = 0;
    std::optional<QString> m_penRoot;
    std::optional<PenShelf> m_shelf;
    QHash<QString, BnfHeader> m_cachedHeaders;
    // The headers the site serves now, of the books asked about since the catalog was set.
    QHash<QString, BnfHeader> m_currentHeaders;
    QSet<QString> m_editionsAsked;
    QSet<QString> m_booksOnPen;
    QSet<QString> m_booksWithNewerEdition;
};
