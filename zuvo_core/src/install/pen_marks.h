#pragma once

#include "catalog/book_api.h"
#include "device/pen_library.h"
#include "models/bnf_file.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The books of a pen as they were last read, with the root they were read from:
// a list read from one pen says nothing about another.
struct PenShelf
{
    QString root;
    QList<PenBook> books;

    friend bool operator==(const PenShelf &, const PenShelf &) = default;
};

// Which catalog books the connected pen already holds. A book is on the pen
// when EBOOK holds the file that installing it would write (its safe file name
// with ".bnf", in any letter case), or, when its download is cached, a file
// that the installer would take for that download under any name.
// A book on the pen has a newer edition when that file of the maker's name
// carries the book's number but no file on the pen is the edition the site
// serves now, by the installer's test: installing it then writes the new
// edition over the maker's file, and a user's copy under another name stays
// as it is (it neither has an update nor hides one).
class PenMarks
{
public:
    PenMarks() = delete;

    // `penRoot` is the connected pen's root (none without a pen); `shelf` the
    // last read library (none before one was read); `cached` the header of the
    // book's cached download, if any.
    static bool isOnPen(const QString &bookId, const std::optional<QString> &penRoot,
                        const std::optional<PenShelf> &shelf, const std::optional<BnfHeader> &cached);

    // The ids of the catalog books on the pen; `cached` maps a book id to its
    // cached download's header.
    static QSet<QString> booksOnPen(const QList<RemoteBook> &catalog, const std::optional<QString> &penRoot,
                                    const std::optional<PenShelf> &shelf, const QHash<QString, BnfHeader> &cached);

    // The catalog books whose maker's file the pen holds, by name: the only
    // ones worth asking the site about.
    static QList<RemoteBook> heldByName(const QList<RemoteBook> &catalog, const std::optional<QString> &penRoot,
                                        const std::optional<PenShelf> &shelf);
    // `current` is the header of the file the site serves now for the book.
    static bool hasNewerEdition(const QString &bookId, const std::optional<QString> &penRoot,
                                const std::optional<PenShelf> &shelf, const BnfHeader &current);
    // The ids of the catalog books with a newer edition; `current` maps a book
    // id to the header the site serves now (a book without one has none).
    static QSet<QString> booksWithNewerEdition(const QList<RemoteBook> &catalog, const std::optional<QString> &penRoot,
                                               const std::optional<PenShelf> &shelf,
                                               const QHash<QString, BnfHeader> &current);
};
