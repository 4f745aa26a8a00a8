#pragma once

#include "models/bnf_file.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// One ".bnf" file in the pen's EBOOK folder.
struct PenBook
{
    QString file;
    // The file's name as shown: whatever in it is no valid text shows as U+FFFD.
    QString name;
    qint64 size = 0;
    std::optional<quint32> bookId;
    // The pen's own list file names this file.
    bool listed = false;
    // The header's data end; meaningful only with a bookId.
    quint32 dataEnd = 0;

    // The name without a final ".bnf" in any letter case.
    QString stem() const;
    // The file's own name in EBOOK, to act on it (it can differ from `name`).
    QString fileName() const;
    // The file's header as read; none for a file without one.
    std::optional<BnfHeader> header() const;

    friend bool operator==(const PenBook &, const PenBook &) = default;
};

struct PenLibraryLoaded
{
    QList<PenBook> books;
};
// The pen's root folder is gone.
struct PenLibraryMissing
{
};
// The pen is there, but its books could not be read; the message is for the user.
struct PenLibraryError
{
    QString message;
};
using PenLibraryResult = std::variant<PenLibraryLoaded, PenLibraryMissing, PenLibraryError>;

// Reads which books a pen holds and which of them the pen has listed.
class PenLibrary
{
public:
    PenLibrary() = delete;

    static QCoro::Task<PenLibraryResult> read(QString root);
    // The names in "LST/oprfiles.lst", in record order, possibly with a path.
    static QStringList parseOprFiles(QByteArrayView content);
    // The listed file names, lower-cased and without any path.
    static QCoro::Task<QSet<QString>> listedFileNames(QString root);
};
