/*
 * Builds the fixed inputs of the in-process rows: 26 simulated drives, a pen filled with numbered
 * books, and a catalog reply. Nothing is random, so each call with the same arguments gives the
 * same data.
 */
#include "bench_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace benchfixtures {

void fillDrives(SimulatedDrives &drives)
{
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        const QChar drive(letter);
        // E, F and G become pens of three kinds; every other letter gets two folders and a small
        // text file.
        switch (letter) {
        case u'E':
            drives.file(
                drive, QStringLiteral("zuvo/device.json"),
                R"({"deviceId":"P-17","model":"ZUVO OID Kalem","fwVersion":"OID-V2.05","createdAt":"2024-03-01T10:00:00Z"})");
            drives.folder(drive, QStringLiteral("EBOOK"));
            break;
        case u'F': drives.pen(drive).listed({QStringLiteral("Masal.bnf")}); break;
        case u'G': drives.drive(drive); break;
        default:
            drives.folder(drive, QStringLiteral("Belgeler"));
            drives.folder(drive, QStringLiteral("Fotoğraflar"));
            drives.file(drive, QStringLiteral("notlar.txt"), "alışveriş listesi\n");
            break;
        }
    }
}

void fillPen(PenBuilder &pen, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i) {
        // Padded to four digits: book 7 is "Kitap 0007.bnf".
        const QString name = QStringLiteral("Kitap %1.bnf").arg(i, 4, 10, QLatin1Char('0'));
        pen.book(name, quint32(i), 280, 2280);
        // The list names every book by its path under /EBOOK/, in the order the books were added.
        names << QStringLiteral("/EBOOK/") + name;
    }
    pen.listed(names);
}

QByteArray catalogJson(int count, const QString &coverUrl, const QString &firstBookUrl)
{
    static const QStringList subjects {
        QStringLiteral("Orman"),    QStringLiteral("Deniz"),     QStringLiteral("Uzay"),    QStringLiteral("Çiftlik"),
        QStringLiteral("Şehir"),    QStringLiteral("Dağ"),       QStringLiteral("Göl"),     QStringLiteral("Kış"),
        QStringLiteral("İlkbahar"), QStringLiteral("Gökkuşağı"), QStringLiteral("Dinozor"), QStringLiteral("Müzik"),
    };
    static const QStringList kinds {
        QStringLiteral("Masalları"), QStringLiteral("Hikâyeleri"),  QStringLiteral("Sözlüğü"),
        QStringLiteral("Şarkıları"), QStringLiteral("Bilmeceleri"), QStringLiteral("Atlası"),
        QStringLiteral("Oyunları"),
    };
    static const QStringList ages {QStringLiteral("2-4"), QStringLiteral("3-6"), QStringLiteral("5-8"),
                                   QStringLiteral("7-10")};
    QJsonArray books;
    for (int i = 1; i <= count; ++i) {
        // Padded to five digits: book 42 has the id "kitap-00042".
        const QString id = QStringLiteral("kitap-%1").arg(i, 5, 10, QLatin1Char('0'));
        // Each field follows from the index. For i = 7 the title is "Kış Sözlüğü 7" (subject 7 %
        // 12 = 7, kind 7 / 3 % 7 = 2), the age is "7-10", the language is TR (every fifth book is
        // EN) and the size is 5 + 7 × 0.75 = 10.25. The size runs from 5 up to 154.25 and starts
        // over every 200 books.
        books.append(QJsonObject {
            {QStringLiteral("id"), id},
            {QStringLiteral("title"),
             subjects[i % subjects.size()] + QLatin1Char(' ') + kinds[(i / 3) % kinds.size()]
                 + QStringLiteral(" %1").arg(i)},
            {QStringLiteral("age"), ages[i % ages.size()]},
            {QStringLiteral("language"), i % 5 == 0 ? QStringLiteral("EN") : QStringLiteral("TR")},
            {QStringLiteral("bnf_url"),
             i == 1 && !firstBookUrl.isEmpty() ? firstBookUrl
                                               : QStringLiteral("https://zuvo.example.com/files/%1.bnf").arg(id)},
            {QStringLiteral("cover_url"), coverUrl.isEmpty() ? QString() : coverUrl.arg(id)},
            {QStringLiteral("size_mb"), 5 + (i % 200) * 0.75},
        });
    }
    // A count of 0 or less gives an empty list.
    return QJsonDocument(books).toJson(QJsonDocument::Indented);
}

} // namespace benchfixtures
