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
};
