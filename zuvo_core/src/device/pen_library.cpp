/*
 * Reads the books on a pen. listedFileNames turns the pen's list file into lower-cased names, and
 * readBooks walks the EBOOK folder in one step off the event loop, taking each .bnf file's header
 * and length. read ties the two together and tells a missing pen from a broken library. PenBook's
 * helpers derive a stem, a bare file name and a header from its stored fields.
 */
#include "pen_library.h"

#include "models/bnf_file.h"
#include "platform/file_system.h"
#include "platform/off_loop.h"
#include "platform/paths.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 listHeaderLength = 13;
constexpr qint64 recordLength = 162;
constexpr qint64 nameOffset = 12;

// The header and length of one book file with a single open and a single length query.
std::pair<std::optional<BnfHeader>, qint64> inspectBook(const QString &path)
{
    std::unique_ptr<platform::NativeFile> file;
    try {
        // If the open fails, the length is asked for separately, and the book is listed without a
        // number.
        file = platform::NativeFile::open(path, platform::NativeFile::Mode::Read);
    } catch (const platform::FileSystemError &) {
        // An unopenable book is listed without a number; only its length must be known.
        return {std::nullopt, platform::fileLength(path)};
    }
    const qint64 length = file->length();
    // A file shorter than a header gets no number but keeps its real length.
    if (length < BnfHeader::headerLength)
        return {std::nullopt, length};
    try {
        return {BnfHeader::parse(file->read(BnfHeader::headerLength), length), length};
    } catch (const platform::FileSystemError &) {
        return {std::nullopt, length};
    }
}

QList<PenBook> readBooks(const QString &bookFolder, const QSet<QString> &listed)
{
    // Each book with its lower-cased name, made once: the list lookup and the
    // sort both need it, and a thousand books make ten thousand comparisons.
    QList<std::pair<QString, PenBook>> keyed;
    for (const platform::DirEntry &entry : platform::listDirectory(bookFolder)) {
        if (entry.type != platform::EntryType::File || !entry.path.endsWith(QLatin1String(".bnf"), Qt::CaseInsensitive))
            continue;
        const auto [header, length] = inspectBook(entry.path);
        const QString name = platform::displayName(entry.name);
        QString key = name.toLower();
        // listed holds bare lower-cased names, so the match ignores letter case.
        const bool isListed = listed.contains(key);
        keyed.append({std::move(key),
                      PenBook {
                          entry.path,
                          name,
                          length,
                          header ? std::optional(header->bookId) : std::nullopt,
                          isListed,
                          header ? header->dataEnd : 0,
                      }});
    }
    // The sort is stable, so names that differ only in case keep their listing order; "B.bnf"
    // still sorts after "a.bnf".
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<PenBook> books;
    books.reserve(keyed.size());
    for (auto &[key, book] : keyed)
        books.append(std::move(book));
    return books;
}

} // namespace

QString PenBook::stem() const
{
    // Only a ".bnf" suffix in any case is dropped: "Kitap.BNF" gives "Kitap", while "x.txt" stays
    // as it is.
    return name.endsWith(QLatin1String(".bnf"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

QString PenBook::fileName() const
{
    // Splits at whichever separator comes last. With neither present, lastIndexOf gives -1 and the
    // whole string is returned.
    return file.mid(std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(platform::nativeSeparator())) + 1);
}

std::optional<BnfHeader> PenBook::header() const
{
    // A book without a number has no header, even though its length is known.
    if (!bookId)
        return std::nullopt;
    return BnfHeader {*bookId, dataEnd, size};
}

QStringList PenLibrary::parseOprFiles(QByteArrayView content)
{
    QStringList names;
    // Content that is too short or has other first two bytes gives an empty list, not an error.
    if (content.size() < listHeaderLength || quint8(content[0]) != 0x7A || quint8(content[1]) != 0x68)
        return names;
    // The count is trusted only as far as whole records fit. With 13 + 162·2 bytes and a count of
    // 5, two records are read.
    const qint64 count = qFromLittleEndian<quint32>(content.data() + 4);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 start = listHeaderLength + recordLength * i;
        const qint64 end = start + recordLength;
        if (end > content.size())
            break;
        QString name;
        // Reads UTF-16LE units up to a zero unit or the record's end; at + 1 < end keeps each
        // two-byte read inside the record.
        for (qint64 at = start + nameOffset; at + 1 < end; at += 2) {
            const char16_t unit = qFromLittleEndian<quint16>(content.data() + at);
            if (unit == 0)
                break;
            name.append(QChar(unit));
        }
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QCoro::Task<QSet<QString>> PenLibrary::listedFileNames(QString root)
{
    const QString listFile = joinPath(joinPath(root, QStringLiteral("LST")), QStringLiteral("oprfiles.lst"));
    co_return co_await platform::runOffLoop([listFile] {
        QSet<QString> names;
        try {
            if (!platform::fileExists(listFile))
                return names;
            for (const QString &name : parseOprFiles(platform::readWholeFile(listFile)))
                names.insert(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).toLower());
        } catch (const platform::FileSystemError &) {
            // A read error leaves no names, so no book is marked listed, but the library read
            // still goes on.
            names.clear();
        }
        return names;
    });
}

QCoro::Task<PenLibraryResult> PenLibrary::read(QString root)
{
    if (!co_await platform::runOffLoop([root] { return platform::directoryExists(root); }))
        co_return PenLibraryMissing {};
    const QString bookFolder = joinPath(root, QStringLiteral("EBOOK"));
    if (!co_await platform::runOffLoop([bookFolder] { return platform::directoryExists(bookFolder); }))
        co_return PenLibraryError {QStringLiteral("EBOOK klasörü yok")};

    // Read before the folder. A list that cannot be read only clears every book's listed flag.
    const QSet<QString> listed = co_await listedFileNames(root);
    QString failure;
    try {
        // One file step for the whole folder: the books are still examined one
        // after another, without a round trip through the event loop per file.
        co_return PenLibraryLoaded {
            co_await platform::runOffLoop([bookFolder, listed] { return readBooks(bookFolder, listed); })};
    } catch (const platform::FileSystemError &error) {
        // The message is stored because C++ forbids co_await in a handler, and the recheck of the
        // root below needs it.
        failure = error.message();
    }
    // A pen pulled out midway is a missing pen, not a broken one.
    if (!co_await platform::runOffLoop([root] { return platform::directoryExists(root); }))
        co_return PenLibraryMissing {};
    co_return PenLibraryError {failure};
}
