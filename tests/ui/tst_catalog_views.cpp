/*
 * Checks the pure functions that turn catalog snapshots into what the UI shows: the status card,
 * the search filter, the dashboard and catalog views, the offline note and the title of a file on
 * the pen. Small helpers build books, loaded snapshots and expected message cards, and each test
 * compares a view function's output with a value built the same way. Table-driven tests fill rows
 * in their `_data` slot, and the slot of the same name fetches each row. Most of the search rows
 * pin down how Turkish letters are matched: case, dotted and dotless i, decomposed forms and
 * plain-keyboard spellings.
 */
#include "ui/catalog/catalog_texts.h"
#include "ui/catalog/catalog_views.h"

#include "pen_book.h"

#include <QTest>

using namespace ui;

// These declarations let QTest::addColumn and QFETCH hold optional snapshots and optional cards in
// the data tables; without them those columns do not compile.
Q_DECLARE_METATYPE(std::optional<CatalogSnapshot>)
Q_DECLARE_METATYPE(std::optional<CatalogMessageModel>)

namespace {

// Passed to every view that can show an error; the format-error row expects this same address
// inside the subtitle text.
const QString support = QStringLiteral("destek@zuvo.example");

// Sets only id and title and leaves every other field at its default, which is why the second card
// in the catalog-section test has an empty facts line.
RemoteBook book(const QString &id, const QString &title)
{
    RemoteBook b;
    b.id = id;
    b.title = title;
    return b;
}

// Wraps books in a BookListLoaded result; fromCache marks data shown offline, and savedAt is the
// instant the offline note reports. The defaults describe a fresh, online list.
CatalogSnapshot loaded(QList<RemoteBook> books, bool fromCache = false, std::optional<Instant> savedAt = {})
{
    return CatalogSnapshot {BookListLoaded {std::move(books)}, fromCache, savedAt};
}

// Arguments follow the aggregate order of CatalogMessageModel. Even with no action the default
// label is "Tekrar Dene", so the view must also set that label on cards without a button for
// comparisons to pass.
CatalogMessageModel card(IconKind icon, const QString &title, std::optional<QString> subtitle = {},
                         std::optional<QString> detail = {}, MessageAction action = MessageAction::None,
                         const QString &label = QStringLiteral("Tekrar Dene"), bool isError = false,
                         bool loading = false)
{
    return CatalogMessageModel {icon, title, subtitle, detail, action, label, isError, loading};
}

// The loading card has the book icon, no subtitle, no detail and no action; the first-load row and
// the reload row both expect this exact value.
CatalogMessageModel spinner(const QString &title)
{
    return card(IconKind::MenuBook, title, {}, {}, MessageAction::None, QStringLiteral("Tekrar Dene"), false, true);
}

} // namespace

class CatalogViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // A nullopt expected card means the view shows the book list instead of a message.
    void catalogStatus_data()
    {
        QTest::addColumn<std::optional<CatalogSnapshot>>("snapshot");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<std::optional<CatalogMessageModel>>("expected");
        const auto loadingCard = spinner(QStringLiteral("Kitaplar yükleniyor…"));
        // With no snapshot yet, the spinner shows even though the loading flag is false.
        QTest::addRow("before the first load")
            << std::optional<CatalogSnapshot>() << false << std::optional(loadingCard);
        // A reload in progress covers books that are already loaded, so the loading flag wins over
        // a loaded result.
        QTest::addRow("a reload hides the books")
            << std::optional(loaded({book("1", "Masal")})) << true << std::optional(loadingCard);
        QTest::addRow("books") << std::optional(loaded({book("1", "Masal")})) << false
                               << std::optional<CatalogMessageModel>();
        // Cached books still produce no card; being offline is reported separately through
        // offlineNote.
        QTest::addRow("offline books") << std::optional(loaded({book("1", "Masal")}, true)) << false
                                       << std::optional<CatalogMessageModel>();
        // An empty catalog is not an error: isError stays false, but the card still offers the
        // Retry action, with its own label.
        QTest::addRow("empty catalog") << std::optional(CatalogSnapshot {BookListEmpty {}, false, {}}) << false
                                       << std::optional(
                                              card(IconKind::MenuBook, "Henüz kitap yok",
                                                   QStringLiteral("Yeni kitaplar eklendiğinde burada görünecek."), {},
                                                   MessageAction::Retry, QStringLiteral("Yenile")));
        // The network error's own text becomes the detail line, and the card is marked as an
        // error.
        QTest::addRow("network error")
            << std::optional(CatalogSnapshot {BookListNetworkError {QStringLiteral("Zaman aşımı")}, false, {}}) << false
            << std::optional(card(IconKind::WifiOff, "Sunucuya ulaşılamadı",
                                  QStringLiteral("İnternet bağlantını kontrol edip tekrar dene."),
                                  QStringLiteral("Zaman aşımı"), MessageAction::Retry, QStringLiteral("Tekrar Dene"),
                                  true));
        // The format error keeps its reason as the detail and builds the subtitle around the
        // support address.
        QTest::addRow("format error") << std::optional(
            CatalogSnapshot {BookListFormatError {QStringLiteral("2 kaydın hiçbiri geçerli değil")}, false, {}})
                                      << false
                                      << std::optional(
                                             card(IconKind::Error, "Bir sorun oluştu",
                                                  QStringLiteral("Sunucudan beklenmeyen bir yanıt geldi. Sorun sürerse "
                                                                 "destek@zuvo.example adresine yaz."),
                                                  QStringLiteral("2 kaydın hiçbiri geçerli değil"),
                                                  MessageAction::Retry, QStringLiteral("Tekrar Dene"), true));
    }
    void catalogStatus()
    {
        QFETCH(std::optional<CatalogSnapshot>, snapshot);
        QFETCH(bool, loading);
        QFETCH(std::optional<CatalogMessageModel>, expected);
        // Comparing optionals relies on CatalogMessageModel equality across all eight fields.
        QCOMPARE(ui::catalogStatus(snapshot, loading, support), expected);
    }

    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        // Every id in catalog order, the same order as the snapshot built in search(); the passing
        // rows expect this order too.
        const QStringList all {"a",           "b",     "masal-3", "d",  "e",  "ilk", "isik",
                               "kitap-00042", "cicek", "nfd",     "t1", "t2", "t3",  "t4"};
        // An empty query and a blank-only query both filter nothing out.
        QTest::addRow("empty passes all") << "" << all;
        QTest::addRow("blanks only pass all") << "   " << all;
        // The query is trimmed and compared without case against both title and id. "a" and "d"
        // match by title, "masal-3" by id, and the result keeps catalog order rather than grouping
        // by field.
        QTest::addRow("trimmed, any case, title then id, catalog order")
            << "  Masal " << QStringList {"a", "masal-3", "d"};
        QTest::addRow("capital I is a dotted i") << "il" << QStringList {"e", "ilk", "t1"};
        // The dotless ı gives the same three books as "il", so ı and i are treated as one letter.
        QTest::addRow("capital I is also a dotless ı") << "ıl" << QStringList {"e", "ilk", "t1"};
        QTest::addRow("nothing matches") << "zzz" << QStringList {};
        // Turkish capitals: İ↔i and I↔ı, and the dot that lower-casing İ leaves is no letter.
        QTest::addRow("ilk finds İlk") << "ilk" << QStringList {"ilk"};
        QTest::addRow("İlk finds İlk") << "İlk" << QStringList {"ilk"};
        QTest::addRow("İLK finds İlk") << "İLK" << QStringList {"ilk"};
        // Matching is a substring anywhere in the title, not only at the start of the first word.
        QTest::addRow("a word after the first") << "ingilizce" << QStringList {"ilk"};
        QTest::addRow("İNGİLİZCE in capitals") << "İNGİLİZCE" << QStringList {"ilk"};
        QTest::addRow("a decomposed İ in the query") << "I\u0307lk" << QStringList {"ilk"};
        QTest::addRow("a decomposed İ in the title") << "ikinci" << QStringList {"nfd"};
        QTest::addRow("ış finds Işık") << "ış" << QStringList {"isik"};
        QTest::addRow("IŞIK finds Işık") << "IŞIK" << QStringList {"isik"};
        QTest::addRow("ışık finds Işık") << "ışık" << QStringList {"isik"};
        QTest::addRow("Latin capitals in an id") << "KITAP-00042" << QStringList {"kitap-00042"};
        QTest::addRow("Latin small letters in an id") << "kitap" << QStringList {"kitap-00042"};
        QTest::addRow("ç and ğ in capitals") << "ÇİÇEK DAĞI" << QStringList {"cicek"};
        // A keyboard without Turkish letters: each one written plainly, in the
        // query and in the title, whichever side has it.
        QTest::addRow("sekil finds Şekiller") << "sekil" << QStringList {"t1"};
        // Plain letters typed in place of Turkish ones match. Here c stands for ç.
        QTest::addRow("ciftlik finds Çiftlikte") << "ciftlik" << QStringList {"t2"};
        QTest::addRow("dostlari finds Dostları") << "dostlari" << QStringList {"t3"};
        QTest::addRow("muzik finds Müzik") << "muzik" << QStringList {"t4"};
        // Spaces stay part of the query, so "cicek dag" is one substring that matches across the
        // words of "Çiçek Dağı".
        QTest::addRow("cicek dag finds Çiçek Dağı") << "cicek dag" << QStringList {"cicek"};
        QTest::addRow("ıs finds Işık: ş is s") << "ıs" << QStringList {"isik"};
        QTest::addRow("ılk finds İlk: ı is i") << "ılk" << QStringList {"ilk"};
        QTest::addRow("dotless ı in an id") << "kıtap" << QStringList {"kitap-00042"};
        QTest::addRow("Turkish letters still find Şekiller") << "Şekil" << QStringList {"t1"};
        QTest::addRow("MÜZİK in capitals") << "MÜZİK" << QStringList {"t4"};
        QTest::addRow("Ö in the query") << "ÖRMAN DOSTLARI" << QStringList {"t3"};
        // Folding works both ways: ı and ü in the query meet i and u in "Müzik Kutusu".
        QTest::addRow("both sides folded") << "muzık kutüsü" << QStringList {"t4"};
        // Only Turkish letters are folded. ä keeps its mark, so "dinozorlär" does not match
        // "Dinozorlar".
        QTest::addRow("letters beyond Turkish keep their marks") << "dinozorlär" << QStringList {};
    }
    void search()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        const std::optional snapshot =
            loaded({book("a", "Masal Ormanı"), book("b", "Renkler"), book("masal-3", "Hayvanlar"),
                    book("d", "Uzay MASALLARI"), book("e", "ILIK SU"), book("ilk", "İlk İngilizce Kelimelerim"),
                    book("isik", "Işık"), book("kitap-00042", "Dinozorlar"), book("cicek", "Çiçek Dağı"),
                    book("nfd", "I\u0307kinci Bahar"), book("t1", "Renkler ve Şekiller"),
                    book("t2", "Çiftlikte Bir Gün"), book("t3", "Orman Dostları"), book("t4", "Müzik Kutusu")});
        QStringList got;
        // Only ids are compared, so the rows test which books pass and in what order.
        for (const RemoteBook &b : filterBooks(snapshot, search))
            got << b.id;
        QCOMPARE(got, ids);
    }

    void searchWithoutLoadedBooks()
    {
        // No snapshot, or a result that is not a loaded list, yields no books even for the empty
        // query that otherwise passes everything.
        QVERIFY(filterBooks(std::nullopt, QString()).isEmpty());
        QVERIFY(filterBooks(CatalogSnapshot {BookListEmpty {}, false, {}}, QString()).isEmpty());
    }

    void dashboardBody()
    {
        const std::optional snapshot = loaded({book("1", "Masal")});
        // Books, but none passes the search: the no-match card without a button.
        const CatalogView none = dashboardView(snapshot, false, {}, support);
        // dashboardView takes the already filtered list separately. Loaded books with an empty
        // filtered list give the no-match card with the defaults from card(), so it has no action.
        QCOMPARE(std::get<CatalogMessageModel>(none.body), card(IconKind::SearchOff, "Aramana uygun kitap yok"));
        // A search typed while loading: the spinner until the books arrive.
        const CatalogView loading = dashboardView(snapshot, true, {}, support);
        // The loading flag again wins over the empty filtered list.
        QVERIFY(std::get<CatalogMessageModel>(loading.body).loading);
        // An online snapshot with the unfiltered list shows one card and no offline note.
        const CatalogView shown = dashboardView(snapshot, false, filterBooks(snapshot, QString()), support);
        QCOMPARE(std::get<QList<BookCardView>>(shown.body).size(), 1);
        QCOMPARE(shown.offlineNote, std::nullopt);
    }

    void offlineNotice()
    {
        // The instant is only compared through texts::savedAtNote, so this test does not depend on
        // how the note formats it.
        const Instant savedAt {std::chrono::seconds(1741172820)};
        QCOMPARE(offlineNote(loaded({book("1", "Masal")}, true, savedAt)), std::optional(texts::savedAtNote(savedAt)));
        // Cached data without a saved time gives an empty note, not nullopt: the notice still
        // shows, only without a time.
        QCOMPARE(offlineNote(loaded({book("1", "Masal")}, true)), std::optional(QString()));
        QCOMPARE(offlineNote(loaded({book("1", "Masal")}, false)), std::nullopt);
        // An empty cached list: the notice over the "Henüz kitap yok" card.
        const CatalogView view = catalogView(CatalogSnapshot {BookListEmpty {}, true, savedAt}, false, support);
        // Even a cached empty list carries the offline note, above the empty-catalog card.
        QVERIFY(view.offlineNote.has_value());
        QCOMPARE(std::get<CatalogMessageModel>(view.body).title, QStringLiteral("Henüz kitap yok"));
        QCOMPARE(std::get<CatalogMessageModel>(view.body).actionLabel, QStringLiteral("Yenile"));
    }

    void catalogSectionIsUnfilteredAndRefreshFollowsLoading()
    {
        // A book with every fact set, to check how the facts line is joined.
        RemoteBook full = book("3", "Masal");
        full.age = QStringLiteral("3-6");
        full.language = QStringLiteral("TR");
        full.sizeMb = 12.0;
        full.coverUrl = QStringLiteral("https://zuvo.example/c.png");
        const std::optional snapshot = loaded({full, book("4", "Renkler")});
        const CatalogView view = catalogView(snapshot, false, support);
        // refreshEnabled is true only when not loading. The last two checks show it off while
        // loading, whether or not a snapshot exists.
        QVERIFY(view.refreshEnabled);
        const auto cards = std::get<QList<BookCardView>>(view.body);
        QCOMPARE(cards.size(), 2);
        // The facts line joins age with a suffix, language and a whole number of MB, separated by
        // " • ", so 12.0 shows as "12 MB".
        QCOMPARE(cards[0],
                 (BookCardView {"3", "Masal", "3-6 yaş • TR • 12 MB", QStringLiteral("https://zuvo.example/c.png")}));
        // A book with no facts gets an empty string, with no stray separators.
        QCOMPARE(cards[1].facts, QString());
        QVERIFY(!catalogView(snapshot, true, support).refreshEnabled);
        QVERIFY(!catalogView(std::nullopt, true, support).refreshEnabled);
    }

    void titleFor_data()
    {
        QTest::addColumn<std::optional<CatalogSnapshot>>("snapshot");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        // Id "12" appears twice; the first entry in catalog order wins, so the title is "Masal",
        // not "Second".
        const std::optional snapshot = loaded({book("12", "Masal"), book("Ab", "Renkler"), book("12", "Second")});
        // The ".bnf" ending is removed whatever its case before the stem is looked up as an id.
        QTest::addRow("catalog id, upper-case ending") << snapshot << "12.BNF"
                                                       << "Masal";
        QTest::addRow("id compared ignoring case") << snapshot << "aB.bnf"
                                                   << "Renkler";
        // With no matching id, the file stem itself is the title.
        QTest::addRow("no match shows the stem") << snapshot << "13.bnf"
                                                 << "13";
        QTest::addRow("no list loaded shows the stem") << std::optional<CatalogSnapshot>() << "12.bnf"
                                                       << "12";
        // An error result has no books, so only the stem can be shown.
        QTest::addRow("an error result has no books")
            << std::optional(CatalogSnapshot {BookListNetworkError {"x"}, false, {}}) << "12.bnf"
            << "12";
        // A name without the ending is used whole as the id.
        QTest::addRow("no .bnf ending is the key whole") << snapshot << "12"
                                                         << "Masal";
    }
    void titleFor()
    {
        QFETCH(std::optional<CatalogSnapshot>, snapshot);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        QCOMPARE(ui::titleFor(snapshot, penBook(fileName, std::nullopt)), expected);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(CatalogViewsTest)
#include "tst_catalog_views.moc"
