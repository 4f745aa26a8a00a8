#include "demo_drives.h"

#include "book_file.h"
#include "demo_books.h"
#include "pen_list_file.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace demo {

namespace {

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A book that is not in the catalog: the user's own, or one the maker withdrew.
bookfile::Recipe offCatalogBook(quint32 number, qint64 length)
{
    bookfile::Recipe recipe = bookfile::wellFormed(number, quint32(length - 2000));
    recipe.fill = quint8(number * 13 + 5);
    return recipe;
}

// A second copy of the farm book under another name, an older edition of it.
bookfile::Recipe olderFarmBook()
{
    bookfile::Recipe recipe = book(QStringLiteral("tuq-104")).recipe();
    recipe.dataEnd -= 300 * 1024;
    recipe.length -= 300 * 1024;
    recipe.fill = 0x3c;
    return recipe;
}

} // namespace

QString penRoot(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("E"));
}

QStringList stockedPenBooks()
{
    return {QStringLiteral("tuq-101.bnf"),       QStringLiteral("tuq-103.bnf"), QStringLiteral("tuq-104.bnf"),
            QStringLiteral("Çiftlik Yedek.bnf"), QStringLiteral("tuq-099.bnf"), QStringLiteral("Ninniler.bnf")};
}

QStringList duplicatePenBooks()
{
    return {QStringLiteral("tuq-104.bnf"), QStringLiteral("Çiftlik Yedek.bnf")};
}

void layOutDrives(const QString &folder, PenState state)
{
    const QDir top(folder);
    if (top.exists() && !top.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        throw std::runtime_error("not an empty folder: " + folder.toStdString());

    // A stick with the family's files: a drive that is not a pen.
    const QString stick = top.filePath(QStringLiteral("D"));
    makeFolder(stick + QStringLiteral("/Fotoğraflar"));
    writeFile(stick + QStringLiteral("/Alışveriş listesi.txt"), QByteArrayLiteral("süt\nekmek\nboya kalemi\n"));

    const QString pen = penRoot(folder);
    makeFolder(pen);
    if (state == PenState::Fresh) {
        makeFolder(pen + QStringLiteral("/System Volume Information"));
        return;
    }

    for (const char *name : {"EBOOK", "LST", "MP3", "RECORD", "REMINDER"})
        makeFolder(pen + QLatin1Char('/') + QLatin1String(name));
    const QString ebook = pen + QStringLiteral("/EBOOK/");
    for (const char *id : {"tuq-101", "tuq-103", "tuq-104"})
        bookfile::write(ebook + QLatin1String(id) + QStringLiteral(".bnf"), book(QLatin1String(id)).recipe());
    bookfile::write(ebook + QStringLiteral("Çiftlik Yedek.bnf"), olderFarmBook());
    // Once in the catalog, since withdrawn: a factory reset removes it.
    bookfile::write(ebook + QStringLiteral("tuq-099.bnf"), offCatalogBook(99, 1800 * 1024));
    bookfile::write(ebook + QStringLiteral("Ninniler.bnf"), offCatalogBook(9001, 1300 * 1024));

    // The pen has taken in the maker's books (one under its full path), not the other two.
    writeFile(pen + QStringLiteral("/LST/oprfiles.lst"),
              penlist::bytes({QStringLiteral("tuq-101.bnf"), QStringLiteral("tuq-103.bnf"),
                              QStringLiteral("/EBOOK/tuq-104.bnf"), QStringLiteral("tuq-099.bnf")}));
}

} // namespace demo
