/*
 * Keeps a fixed list of demo books and derives from each one the contents, ETag, Last-Modified
 * value and shown size of its file. all() builds the list once, on first use, as a function-local
 * static. catalog() copies out either every entry or only those whose file is a proper book.
 * book() looks one up by id and throws std::invalid_argument when none matches. Every derived
 * value depends on the book's number, length and edition, so a later edition changes the length,
 * fill byte, date and tag together.
 */
#include "demo_books.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace demo {

namespace {

constexpr qint64 mib = 1024 * 1024;

Book make(QString id, QString title, QString age, QString language, quint32 number, double mb, QColor from, QColor to,
          Book::File file = Book::File::Book)
{
    // The size in MB becomes bytes in MiB units, rounded. For example, 2.4 gives
    // llround(2516582.4) = 2516582.
    return Book {std::move(id),
                 std::move(title),
                 std::move(age),
                 std::move(language),
                 number,
                 qint64(std::llround(mb * double(mib))),
                 file,
                 from,
                 to};
}

const QList<Book> &all()
{
    static const QList<Book> books {
        make("tuq-101", "Orman Dostları", "3-5", "Türkçe", 101, 2.4, QColor(0x2e7d32), QColor(0xa5d6a7)),
        make("tuq-102", "Denizin Altında", "3-5", "Türkçe", 102, 3.1, QColor(0x01579b), QColor(0x4fc3f7)),
        make("tuq-103", "Renkler ve Şekiller", "2-4", "Türkçe", 103, 1.6, QColor(0xad1457), QColor(0xf8bbd0)),
        make("tuq-104", "Çiftlikte Bir Gün", "3-6", "Türkçe", 104, 2.8, QColor(0xe65100), QColor(0xffcc80)),
        make("tuq-105", "İlk İngilizce Kelimelerim", "4-7", "Türkçe - İngilizce", 105, 3.6, QColor(0x4527a0),
             QColor(0xb39ddb)),
        make("tuq-106", "Uzay Yolculuğu", "5-8", "Türkçe", 106, 4.5, QColor(0x1a237e), QColor(0x7986cb)),
        make("tuq-107", "Sayılarla Oyun", "4-6", "Türkçe", 107, 1.9, QColor(0x00695c), QColor(0x80cbc4)),
        make("tuq-108", "Dinozorlar Çağı", "5-8", "Türkçe", 108, 5.2, QColor(0x558b2f), QColor(0xdce775)),
        make("tuq-109", "Dört Mevsim", "3-5", "Türkçe", 109, 2.2, QColor(0xc62828), QColor(0xffab91)),
        make("tuq-110", "Masallar Diyarı", "4-7", "Türkçe", 110, 5.8, QColor(0x6a1b9a), QColor(0xce93d8)),
        make("tuq-111", "Müzik Kutusu", "2-4", "Türkçe", 111, 2.0, QColor(0x37474f), QColor(0xb0bec5),
             Book::File::None),
        make("tuq-112", "Kayıp Harita", "6-9", "Türkçe", 112, 1.2, QColor(0x4e342e), QColor(0xbcaaa4),
             Book::File::NotABook),
    };
    return books;
}

} // namespace

qint64 Book::fileLength() const
{
    // Each edition after the first adds 64 KiB. For example, edition 3 adds 131072 bytes.
    return length + qint64(edition - 1) * 64 * 1024;
}

bookfile::Recipe Book::recipe() const
{
    bookfile::Recipe made = bookfile::wellFormed(number, quint32(fileLength() - 2000));
    // The fill byte moves with the edition, so two editions of one book differ in content as well
    // as in length.
    made.fill = quint8(0xA5 + edition - 1);
    // A NotABook entry keeps the well-formed layout but gets a different signature.
    if (file == File::NotABook)
        made.signature = "PK\x03\x04 not a book ";
    return made;
}

QByteArray Book::etag() const
{
    const bookfile::Recipe made = recipe();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(id.toUtf8());
    hash.addData(made.signature);
    hash.addData(QByteArray::number(made.bookId) + ' ' + QByteArray::number(made.dataEnd) + ' '
                 + QByteArray::number(made.length) + ' ' + QByteArray::number(made.fill));
    // The tag is the first 16 hex digits of a SHA-256, in double quotes, taken over the id, the
    // signature and the recipe's numbers. A change to any of these gives a new tag.
    return '"' + hash.result().toHex().left(16) + '"';
}

QByteArray Book::lastModified() const
{
    // Days are added to a fixed base: the number mod 97, plus 100 for each later edition. For
    // example, number 101 at edition 1 gives 4 days. The C locale keeps the day and month names in
    // English.
    const QDateTime when(QDate(2024, 3, 1).addDays(number % 97 + 100 * (edition - 1)), QTime(9, 0), Qt::UTC);
    return QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

double Book::sizeMb() const
{
    // Rounds to one decimal place. For example, 2516582 bytes is 2.39999 MiB, which becomes 24
    // tenths and so 2.4.
    return std::round(double(fileLength()) / double(mib) * 10.0) / 10.0;
}

QList<Book> catalog(bool withFaulty)
{
    QList<Book> books;
    // Without withFaulty, the entries whose file is None or NotABook are left out.
    for (const Book &entry : all())
        if (withFaulty || entry.file == Book::File::Book)
            books.append(entry);
    return books;
}

const Book &book(const QString &id)
{
    for (const Book &entry : all())
        if (entry.id == id)
            return entry;
    // An unknown id throws rather than returning a reference to nothing.
    throw std::invalid_argument("no demo book " + id.toStdString());
}

} // namespace demo
