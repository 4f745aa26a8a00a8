/*
 * Checks the pure text and layout helpers of the home page with Qt data-driven tests. Each *_data
 * slot builds a table of rows, and the slot of the same name fetches one row at a time, calls one
 * helper and compares its result. The rows cover free space, info lines, catalog and pen-book
 * facts, saved-time notes, fixed wording with its exact characters, and how a side section maps to
 * the view shown and to the selected side buttons. The slots share no state, and
 * QTEST_GUILESS_MAIN runs them without a GUI application.
 */
#include "ui/catalog/catalog_texts.h"
#include "ui/frame/frame_texts.h"
#include "ui/frame/sections.h"
#include "ui/pen/pen_texts.h"

#include <QTest>

using namespace std::chrono;

// QTest::addColumn and QFETCH need these optional types registered as metatypes; without these
// declarations the columns below would not compile.
Q_DECLARE_METATYPE(std::optional<quint32>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class HomePageTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void freeSpace_data()
    {
        // The byte counts are read in units of 2^30: 8053063680 / 1073741824 is exactly 7.5,
        // 268435456 is 0.25 and 34359738368 is 32, and every known size keeps one decimal.
        QTest::addColumn<std::optional<qint64>>("freeBytes");
        QTest::addColumn<QString>("expected");
        QTest::addRow("nothing free") << std::optional<qint64>(0) << "0.0 GB";
        // 0.25 lies exactly halfway between 0.2 and 0.3 and is expected to go up to 0.3, not to
        // the even 0.2.
        QTest::addRow("a quarter is a half-way tenth, away from zero") << std::optional<qint64>(268435456) << "0.3 GB";
        QTest::addRow("seven and a half") << std::optional<qint64>(8053063680) << "7.5 GB";
        QTest::addRow("no threshold: whole numbers keep their decimal")
            << std::optional<qint64>(34359738368) << "32.0 GB";
        // 53687091 is 0.05 of 2^30 cut down to a whole byte (the exact value is 53687091.2). One
        // byte less stays at 0.0, and one byte more, 53687092, lies past the half and becomes 0.1.
        QTest::addRow("just under a half-way tenth") << std::optional<qint64>(53687091 - 1) << "0.0 GB";
        QTest::addRow("0.05 exactly rounds up") << std::optional<qint64>(53687091 + 1) << "0.1 GB";
        // 10694468485 bytes is about 9.96 units, and rounding its tenth must carry into the whole
        // part to give 10.0.
        QTest::addRow("9.96 carries into the whole part") << std::optional<qint64>(10694468485) << "10.0 GB";
        // 17592186044416 is 2^44, which is 16384 units and far beyond the 32-bit range, so the
        // size has to stay 64-bit through the whole conversion.
        QTest::addRow("a 16 TB drive stays exact") << std::optional<qint64>(17592186044416) << "16384.0 GB";
        // An empty optional stands for a size that could not be read, and yields the fixed word
        // instead of a number.
        QTest::addRow("unknown") << std::optional<qint64>() << "bilinmiyor";
    }
    void freeSpace()
    {
        QFETCH(std::optional<qint64>, freeBytes);
        QFETCH(QString, expected);
        QCOMPARE(ui::texts::freeSpaceText(freeBytes), expected);
    }

    void infoLine_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // infoLine joins label and value with a colon and one space and takes the value as it is,
        // so an empty value leaves the trailing blank in place.
        QTest::addRow("drive") << "Sürücü"
                               << "E:\\"
                               << "Sürücü: E:\\";
        // Feeding in freeSpaceText's own output ties this row to the size format tested above.
        QTest::addRow("free space") << "Boş alan" << ui::texts::freeSpaceText(8053063680) << "Boş alan: 7.5 GB";
        QTest::addRow("empty model ends after the blank") << "Model"
                                                          << ""
                                                          << "Model: ";
    }
    void infoLine()
    {
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(ui::texts::infoLine(label, value), expected);
    }

    void catalogFacts_data()
    {
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("sizeMb");
        QTest::addColumn<QString>("expected");
        // Present parts are joined by the factSeparator bullet, and the age gets the yaş suffix.
        // An empty age or language, or a size of zero or less, is dropped together with its
        // separator. A whole 12.0 prints as 12 MB, yet 12.96 rounded to a whole prints as 13.0, so
        // the decimal is dropped only when the input itself is whole.
        QTest::addRow("all three, whole size") << "3-6"
                                               << "TR" << 12.0 << "3-6 yaş • TR • 12 MB";
        // A size of 0.0 counts as absent, so the language stands alone without separators.
        QTest::addRow("language alone") << ""
                                        << "TR" << 0.0 << "TR";
        QTest::addRow("a binary-exact half rounds up") << ""
                                                       << "" << 7.25 << "7.3 MB";
        // The double nearest 0.35 lies slightly below it, and the same holds for 9.95 below, yet
        // 0.4 and 10.0 are expected: the tenth is rounded as the decimal reads, not as the stored
        // binary value falls.
        QTest::addRow("a decimal half that binary puts below") << ""
                                                               << "" << 0.35 << "0.4 MB";
        QTest::addRow("two decimals cut to one") << ""
                                                 << "" << 12.34 << "12.3 MB";
        QTest::addRow("rounding up to a whole keeps its decimal") << ""
                                                                  << "" << 12.96 << "13.0 MB";
        QTest::addRow("9.95 carries") << ""
                                      << "" << 9.95 << "10.0 MB";
        // A size above zero is kept even when it rounds to 0.0, unlike a size of exactly zero.
        QTest::addRow("tiny") << ""
                              << "" << 0.04 << "0.0 MB";
        QTest::addRow("negative size is left out") << "5+"
                                                   << "" << -3.0 << "5+ yaş";
        QTest::addRow("nothing at all") << ""
                                        << "" << 0.0 << "";
    }
    void catalogFacts()
    {
        QFETCH(QString, age);
        QFETCH(QString, language);
        QFETCH(double, sizeMb);
        QFETCH(QString, expected);
        QCOMPARE(ui::texts::catalogFacts(age, language, sizeMb), expected);
    }

    void penBookFacts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<std::optional<quint32>>("bookId");
        QTest::addColumn<QString>("expected");
        // Here the size is in bytes. 10485760 is exactly 10 units of 2^20 and prints as 10 MB,
        // while 3565158 is 3.4 units and prints with its tenth.
        QTest::addRow("with a number") << "abc.bnf" << qint64(10485760) << std::optional<quint32>(7)
                                       << "abc.bnf • 10 MB • No: 7";
        // Without a book number the last part is left out, separator included.
        QTest::addRow("header unreadable")
            << "abc.bnf" << qint64(3565158) << std::optional<quint32>() << "abc.bnf • 3.4 MB";
        // Zero still counts as a number, so whether the part appears depends on the optional, not
        // on the value.
        QTest::addRow("number zero is a number")
            << "z.BNF" << qint64(0) << std::optional<quint32>(0) << "z.BNF • 0.0 MB • No: 0";
        // 4294967295 is the largest quint32 and must print unsigned in full.
        QTest::addRow("largest number in decimal")
            << "x.bnf" << qint64(1048576) << std::optional<quint32>(4294967295u) << "x.bnf • 1.0 MB • No: 4294967295";
    }
    void penBookFacts()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(std::optional<quint32>, bookId);
        QFETCH(QString, expected);
        QCOMPARE(ui::texts::penBookFacts(name, size, bookId), expected);
    }

    void savedAtNote_data()
    {
        // Every row but the last converts the same instant, so only the zone changes the local
        // time shown. The note is day.month.year hours:minutes in parentheses.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<qint64>("utcSeconds");
        QTest::addColumn<QString>("expected");
        // 2025-03-05 11:07:00 UTC.
        const qint64 march = 1741172820;
        QTest::addRow("Istanbul, UTC+3") << "UTC+03:00" << march << "(05.03.2025 14:07)";
        QTest::addRow("UTC") << "UTC" << march << "(05.03.2025 11:07)";
        // Twelve hours west of 11:07 UTC falls at 23:07 on the previous day, so the date has to
        // follow the zone as well as the time.
        QTest::addRow("west of UTC crosses midnight back") << "UTC-12:00" << march << "(04.03.2025 23:07)";
        // An instant at exactly midnight UTC checks that single-digit hours and minutes are padded
        // to two digits.
        QTest::addRow("midnight pads hours and minutes") << "UTC" << qint64(1704067200) << "(01.01.2024 00:00)";
    }
    void savedAtNote()
    {
        QFETCH(QString, zone);
        QFETCH(qint64, utcSeconds);
        QFETCH(QString, expected);
        // Instant is built from a microseconds count, so the whole seconds from the table are
        // widened with duration_cast.
        const Instant instant {duration_cast<microseconds>(seconds(utcSeconds))};
        // The QTimeZone constructor used here takes the zone id as a byte array, hence toLatin1.
        QCOMPARE(ui::texts::savedAtNote(instant, QTimeZone(zone.toLatin1())), expected);
    }

    void savedAtNoteUsesTheComputersZoneByDefault()
    {
        const Instant instant {duration_cast<microseconds>(seconds(1741172820))};
        // The one-argument call must match an explicit system zone, whatever zone the test machine
        // runs in.
        QCOMPARE(ui::texts::savedAtNote(instant), ui::texts::savedAtNote(instant, QTimeZone::systemTimeZone()));
    }

    // The typographic characters are single code points, not look-alikes.
    void exactCharacters_data()
    {
        // Each row compares fixed wording against a literal spelled with escapes, so a look-alike
        // character in the source fails the comparison.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addRow("search hint ellipsis")
            << ui::texts::searchHint() << QStringLiteral("Kitap adı veya ID ara\u2026");
        // This expected text is decoded from UTF-8 bytes with fromUtf8, so the comparison is made
        // on characters rather than on the byte escapes.
        QTest::addRow("greeting wave") << ui::texts::greeting()
                                       << QString::fromUtf8("Ho\xC5\x9F geldin \xF0\x9F\x91\x8B");
        QTest::addRow("offline dash") << ui::texts::offlineNotice()
                                      << QStringLiteral("Çevrimdışısın \u2014 liste son güncellemeden.");
        QTest::addRow("setup banner") << ui::texts::setupBanner()
                                      << QStringLiteral(
                                             "\u26A0\uFE0F Kalem kurulum gerektiriyor \u2014 kalemde kitap ya da "
                                             "liste dosyası yok. \"Fabrika Ayarlarına Dön\" ile kurulumu tamamla.");
        // The separator carries a space on each side; catalogFacts and penBookFacts show it
        // between their parts.
        QTest::addRow("separator bullet") << ui::texts::factSeparator() << QStringLiteral(" \u2022 ");
        // catalogSourceLine and formatErrorSubtitle insert their argument into fixed text, so
        // these rows also pin down where the argument lands.
        QTest::addRow("catalog source")
            << ui::texts::catalogSourceLine(QStringLiteral("zuvo.example"))
            << QStringLiteral("zuvo.example'de yayınlanan kitaplar. Kaleme yüklemek için kitaba tıkla.");
        QTest::addRow("format error subtitle") << ui::texts::formatErrorSubtitle(QStringLiteral("destek@zuvo.example"))
                                               << QStringLiteral("Sunucudan beklenmeyen bir yanıt geldi. Sorun sürerse "
                                                                 "destek@zuvo.example adresine yaz.");
    }
    void exactCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void sections_data()
    {
        // The section is stored as a plain int and cast to SectionView, so values outside the
        // enumerators can be tried.
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("firstSelected");
        QTest::addRow("start dashboard") << 0 << int(ui::SectionView::Dashboard) << true;
        QTest::addRow("pen books") << 1 << int(ui::SectionView::PenBooks) << false;
        QTest::addRow("catalog") << 2 << int(ui::SectionView::Catalog) << false;
        QTest::addRow("pen and content") << 3 << int(ui::SectionView::PenContent) << false;
        QTest::addRow("help") << 4 << int(ui::SectionView::Help) << false;
        // Values outside 0 to 4 fall back to the PenBooks view, the same view section 1 maps to.
        QTest::addRow("above the range") << 5 << int(ui::SectionView::PenBooks) << false;
        QTest::addRow("negative") << -1 << int(ui::SectionView::PenBooks) << false;
    }
    void sections()
    {
        QFETCH(int, section);
        QFETCH(int, view);
        QFETCH(bool, firstSelected);
        QCOMPARE(int(ui::shownView(ui::SectionView(section))), view);
        // sideButtonSelection yields four flags. In these rows only the first can be set, and only
        // for section 0.
        const std::array<bool, 4> selected = ui::sideButtonSelection(ui::SectionView(section));
        QCOMPARE(selected[0], firstSelected);
        QVERIFY(!selected[1] && !selected[2] && !selected[3]);
    }
};

QTEST_GUILESS_MAIN(HomePageTextsTest)
#include "tst_home_page_texts.moc"
