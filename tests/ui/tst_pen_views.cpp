/*
 * Tests the pen views' pure view-model functions, plus the PenStatusCard widget, through
 * table-driven QTest slots. Most tables describe a pen and its library with the small Pen and
 * Library enums. Each test slot turns those into a device and a library result through deviceOf
 * and libraryOf, calls penChipView, penListArea, penStatusCard, capacityView or penPanelView, and
 * compares the whole returned value. The capacity tests also push views into a PenStatusCard
 * widget to check that its bar hides, shows its text and takes its colour. The SimulatedDrives
 * member is built with the test object, before any slot runs.
 */
#include "ui/pen/capacity_meter.h"
#include "ui/pen/pen_panels.h"
#include "ui/pen/pen_views.h"
#include "ui/theme/colors.h"

#include "pen_book.h"
#include "simulated_drives.h"

#include <QTest>

using namespace ui;

// QTest::addColumn and QFETCH need every column type registered as a metatype; these three come
// from the included headers, while the local enums are registered after the namespace that defines
// them.
Q_DECLARE_METATYPE(std::optional<CatalogMessageModel>)
Q_DECLARE_METATYPE(ui::PenChipView)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Test-table stand-ins: Qt's meta-types want == on column types, and the pen
// records deliberately have none.
enum class Pen { None, Present, NeedsSetup };
// Books stands for a read library with one book, Empty for a read library with no books, and None
// for no read yet; the views tell Empty and None apart, so the tables use both.
enum class Library { None, Books, Missing, Error, Empty };

// Builds a detected pen at the given drive root; the firmware text and the default Instant are
// fixed because no test here compares them.
DetectedZuvoDevice pen(const QString &root, const QString &id = QStringLiteral("P-17"),
                       const QString &model = QStringLiteral("ZUVO OID Kalem"))
{
    return DetectedZuvoDevice {root, DeviceInfo {id, model, QStringLiteral("OID-V2.05"), Instant {}}};
}

CatalogMessageModel card(IconKind icon, const QString &title, std::optional<QString> subtitle = {},
                         std::optional<QString> detail = {}, MessageAction action = MessageAction::None,
                         const QString &label = QStringLiteral("Tekrar Dene"), bool isError = false,
                         bool loading = false)
{
    return CatalogMessageModel {icon, title, subtitle, detail, action, label, isError, loading};
}

CatalogMessageModel spinner(const QString &title)
{
    // The last flag makes this a loading card; every other field keeps the card defaults, so a
    // spinner compares field by field with what the views return.
    return card(IconKind::MenuBook, title, {}, {}, MessageAction::None, QStringLiteral("Tekrar Dene"), false, true);
}

// Title function handed to penListArea and penPanelView: the book's file stem, so rows need no
// catalog lookup.
QString stemTitle(const PenBook &b)
{
    return b.stem();
}

// None yields no result at all, the state of a library not yet read, while Empty yields a loaded
// result with an empty list. The return after the switch covers a value outside the enum.
std::optional<PenLibraryResult> libraryOf(Library library)
{
    switch (library) {
    case Library::None: return std::nullopt;
    case Library::Books: return PenLibraryLoaded {{penBook("a.bnf")}};
    case Library::Missing: return PenLibraryMissing {};
    case Library::Error: return PenLibraryError {QStringLiteral("EBOOK klasörü yok")};
    case Library::Empty: return PenLibraryLoaded {};
    }
    return std::nullopt;
}

// A pen needing setup is modelled by the device id FORMAT-PEN; any other id, here P-17, is a pen
// already set up. The lower-case row in chip_data shows that the views match this id
// case-sensitively.
std::optional<DetectedZuvoDevice> deviceOf(Pen pen)
{
    if (pen == Pen::None)
        return std::nullopt;
    return ::pen(QStringLiteral("E:\\"),
                 pen == Pen::NeedsSetup ? QStringLiteral("FORMAT-PEN") : QStringLiteral("P-17"));
}

} // namespace

Q_DECLARE_METATYPE(Pen)
Q_DECLARE_METATYPE(Library)
Q_DECLARE_METATYPE(PenNotice)

class PenViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void chip_data()
    {
        // An empty root means no pen. The chip's first field is true whenever a device is present,
        // even while checking, and false without one.
        QTest::addColumn<bool>("checking");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<Library>("library");
        QTest::addColumn<PenChipView>("expected");
        QTest::addRow("start-up") << true << ""
                                  << "" << Library::None
                                  << PenChipView {false, "Kontrol ediliyor…", PenStatusTone::Checking};
        QTest::addRow("checking keeps the green icon")
            << true << "E:\\"
            << "P-17" << Library::Books << PenChipView {true, "Kontrol ediliyor…", PenStatusTone::Checking};
        // A FORMAT-PEN with an empty or unread library gets the NeedsSetup tone and the warning
        // text followed by its drive root.
        QTest::addRow("needs setup") << false << "F:\\"
                                     << "FORMAT-PEN" << Library::Empty
                                     << PenChipView {true, "⚠️ Kurulum gerekli • F:\\",
                                                     PenStatusTone::NeedsSetup};
        QTest::addRow("needs setup, not read yet")
            << false << "F:\\"
            << "FORMAT-PEN" << Library::None
            << PenChipView {true, "⚠️ Kurulum gerekli • F:\\", PenStatusTone::NeedsSetup};
        // Once books are read from it, the same id switches to the Connected tone with a
        // setup-done text in place of the id.
        QTest::addRow("set up, the pen's own list still to come")
            << false << "F:\\"
            << "FORMAT-PEN" << Library::Books
            << PenChipView {true, "Kurulum tamamlandı • F:\\", PenStatusTone::Connected};
        QTest::addRow("lower-case format-pen is a pen")
            << false << "F:\\"
            << "format-pen" << Library::Empty << PenChipView {true, "format-pen • F:\\", PenStatusTone::Connected};
        // A set-up pen reads as its id, a bullet, then its root.
        QTest::addRow("connected") << false << "E:\\"
                                   << "P-17" << Library::Books
                                   << PenChipView {true, "P-17 • E:\\", PenStatusTone::Connected};
        // Without a device the tone is NotConnected even with books in the library; the library
        // result alone never makes a pen connected.
        QTest::addRow("no pen") << false << ""
                                << "" << Library::Books
                                << PenChipView {false, "Bağlı değil", PenStatusTone::NotConnected};
    }
    void chip()
    {
        QFETCH(bool, checking);
        QFETCH(QString, root);
        QFETCH(QString, deviceId);
        QFETCH(Library, library);
        QFETCH(PenChipView, expected);
        // Rows carry plain strings, and an empty root becomes no device.
        const std::optional<DetectedZuvoDevice> device =
            root.isEmpty() ? std::nullopt : std::optional(pen(root, deviceId));
        QCOMPARE(penChipView(checking, device, libraryOf(library)), expected);
    }

    // Both pen sections' list areas: the first condition that holds decides.
    void listArea_data()
    {
        QTest::addColumn<Pen>("pen");
        QTest::addColumn<Library>("library");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<std::optional<CatalogMessageModel>>("penContent");
        QTest::addColumn<std::optional<CatalogMessageModel>>("penBooks");

        const CatalogMessageModel notConnected =
            card(IconKind::UsbOff, "Kalem bağlı değil",
                 QStringLiteral("Kalemdeki kitapları görmek için kalemi USB ile bağla."));
        const CatalogMessageModel reading = spinner(QStringLiteral("Kalem okunuyor…"));
        const CatalogMessageModel setupContent = card(
            IconKind::Build, "Kitap listesi kurulumdan sonra görünecek",
            QStringLiteral("Aşağıdaki \"Fabrika Ayarlarına Dön\" klasörleri oluşturur ve kitapları yeniden yükler."));
        const CatalogMessageModel setupBooks = card(
            IconKind::Build, "⚠️ Kalem kurulum gerektiriyor",
            QStringLiteral("Kalem biçimlendirilmiş görünüyor. Kitapları yeniden yüklemek için \"Fabrika Ayarlarına "
                           "Dön\"ü çalıştır."),
            {}, MessageAction::FactoryReset, QStringLiteral("Fabrika Ayarlarına Dön"));
        // An empty optional in a column means the area must be the row list rather than a message
        // card.
        const std::optional<CatalogMessageModel> list;

        // Setup comes first: a FORMAT-PEN without books gets the setup cards whether loading,
        // unread or failed. The content section only explains, and the books section carries the
        // FactoryReset action.
        QTest::addRow("setup wins over loading")
            << Pen::NeedsSetup << Library::Empty << true << std::optional(setupContent) << std::optional(setupBooks);
        QTest::addRow("setup before the first read")
            << Pen::NeedsSetup << Library::None << false << std::optional(setupContent) << std::optional(setupBooks);
        QTest::addRow("setup wins over a failed read")
            << Pen::NeedsSetup << Library::Error << false << std::optional(setupContent) << std::optional(setupBooks);
        // With books on it, a setup pen is treated like any pen: rows when idle, the reading
        // spinner when loading.
        QTest::addRow("set up: the books, the pen finishes by itself")
            << Pen::NeedsSetup << Library::Books << false << list << list;
        QTest::addRow("set up and read again")
            << Pen::NeedsSetup << Library::Books << true << std::optional(reading) << std::optional(reading);
        // Without a device both sections show the not-connected card, even with books read and
        // loading set.
        QTest::addRow("no pen, whatever the library holds")
            << Pen::None << Library::Books << true << std::optional(notConnected) << std::optional(notConnected);
        QTest::addRow("reading") << Pen::Present << Library::Books << true << std::optional(reading)
                                 << std::optional(reading);
        // A present pen whose library has not been read yet shows the same spinner as an active
        // read.
        QTest::addRow("nothing read yet")
            << Pen::Present << Library::None << false << std::optional(reading) << std::optional(reading);
        // For a missing library the content section drops the not-connected card's subtitle, while
        // the books section keeps it.
        CatalogMessageModel missingContent = notConnected;
        missingContent.subtitle.reset();
        QTest::addRow("pen gone") << Pen::Present << Library::Missing << false << std::optional(missingContent)
                                  << std::optional(notConnected);
        // A failed read puts the error text in the detail field, flags the card as an error and
        // offers Retry, with the same card in both sections.
        const CatalogMessageModel failed =
            card(IconKind::Error, "Kalem okunamadı", {}, QStringLiteral("EBOOK klasörü yok"), MessageAction::Retry,
                 QStringLiteral("Tekrar Dene"), true);
        QTest::addRow("read failed") << Pen::Present << Library::Error << false << std::optional(failed)
                                     << std::optional(failed);
        // An empty pen: the content section shows only a title, and the books section adds a
        // subtitle and the AddFromCatalog action.
        QTest::addRow("no books") << Pen::Present << Library::Empty << false
                                  << std::optional(card(IconKind::MenuBook, "Kalemde kitap yok"))
                                  << std::optional(card(IconKind::MenuBook, "Kalemde kitap yok",
                                                        QStringLiteral("Katalogdan kitap ekleyebilirsin."), {},
                                                        MessageAction::AddFromCatalog,
                                                        QStringLiteral("Katalogdan Kitap Ekle")));
        QTest::addRow("books") << Pen::Present << Library::Books << false << list << list;
    }
    void listArea()
    {
        QFETCH(Pen, pen);
        QFETCH(Library, library);
        QFETCH(bool, loading);
        QFETCH(std::optional<CatalogMessageModel>, penContent);
        QFETCH(std::optional<CatalogMessageModel>, penBooks);
        const std::optional<DetectedZuvoDevice> device = deviceOf(pen);
        const std::optional<PenLibraryResult> result = libraryOf(library);
        // Builds one section's area from the shared inputs; std::get throws
        // std::bad_variant_access if rows come back where a card is expected.
        const auto check = [&](PenSection section, const std::optional<CatalogMessageModel> &expected) {
            const ListArea<PenRowView> area = penListArea(section, device, result, loading, stemTitle);
            if (expected)
                QCOMPARE(std::get<CatalogMessageModel>(area), *expected);
            else
                QVERIFY(std::holds_alternative<QList<PenRowView>>(area));
        };
        check(PenSection::PenContent, penContent);
        check(PenSection::PenBooks, penBooks);
    }

    void rowsFollowTheLibrary()
    {
        // Two books, the second built with no number and a size of 3565158 bytes.
        const PenLibraryResult library =
            PenLibraryLoaded {{penBook("12.bnf", 7), penBook("x.BNF", std::nullopt, 3565158, false)}};
        // Rows keep the library's order and take their titles from the given function: 12.bnf is
        // mapped to Masal, and x.BNF falls back to its stem, x.
        const auto rows = std::get<QList<PenRowView>>(
            penListArea(PenSection::PenBooks, pen("E:\\"), library, false, [](const PenBook &b) {
                return b.name == QLatin1String("12.bnf") ? QStringLiteral("Masal") : b.stem();
            }));
        QCOMPARE(rows.size(), 2);
        // The subtitle joins the file name, the size and the number.
        QCOMPARE(rows[0], (PenRowView {"Masal", "12.bnf • 10 MB • No: 7", false}));
        // With no number that part is left out; 3565158 / 1048576 ≈ 3.4, written with one decimal
        // as 3.4 MB.
        QCOMPARE(rows[1], (PenRowView {"x", "x.BNF • 3.4 MB", true}));
    }

    void statusCard()
    {
        // 8053063680 bytes / 2^30 = 7.5, so the last line shows 7.5 GB.
        PenStatusCardView view = penStatusCard(pen("E:\\"), qint64(8053063680));
        QVERIFY(view.connected);
        QCOMPARE(view.heading, QStringLiteral("Kalem Bağlı"));
        QCOMPARE(view.lines, (QStringList {"Model: ZUVO OID Kalem", "Sürücü: E:\\", "Boş alan: 7.5 GB"}));

        // An empty model still gives its line with nothing after the label, and an unknown free
        // space gives the unknown text.
        view = penStatusCard(pen("E:\\", "P", ""), std::nullopt);
        QCOMPARE(view.lines, (QStringList {"Model: ", "Sürücü: E:\\", "Boş alan: bilinmiyor"}));

        // Without a device the free space is ignored, and the card has a single line asking to
        // connect the pen.
        view = penStatusCard(std::nullopt, qint64(5));
        QVERIFY(!view.connected);
        QCOMPARE(view.heading, QStringLiteral("Kalem Bağlı Değil"));
        QCOMPARE(view.lines, QStringList {"Kalemi USB ile bağlayın."});
    }

    // A simulated pen shows as Windows shows a pen, whatever folder holds it.
    void simulatedDriveByItsLetter()
    {
        // The root is a folder made by SimulatedDrives, yet both the chip and the card must show
        // the drive as E:\, its letter.
        const std::optional device = pen(m_drives.root(QLatin1Char('E')));
        QCOMPARE(penChipView(false, device, libraryOf(Library::Books)).statusLine, QStringLiteral("P-17 • E:\\"));
        QCOMPARE(penStatusCard(device, std::nullopt).lines[1], QStringLiteral("Sürücü: E:\\"));
        const std::optional unset = pen(m_drives.root(QLatin1Char('F')), QStringLiteral("FORMAT-PEN"));
        QCOMPARE(penChipView(false, unset, std::nullopt).statusLine, QStringLiteral("⚠️ Kurulum gerekli • F:\\"));
    }

    void capacity_data()
    {
        // Free, total and book count are each optional. An empty text means capacityView must
        // return no view at all.
        QTest::addColumn<std::optional<qint64>>("free");
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<std::optional<qint64>>("books");
        // Empty: no capacity shown.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("low");
        QTest::addColumn<double>("used");

        // The text's GB and MB are binary units: 4 * gib shows as 4.0 GB.
        constexpr qint64 gib = qint64(1) << 30;
        constexpr qint64 mib = qint64(1) << 20;
        const qint64 total = 3973060608; // 3.7 GB
        // Used = 3435973837 bytes, and 3435973837 / 2^30 ≈ 3.2 GB; free is 537086771 bytes, about
        // 13.5 % of the total, so not low.
        QTest::addRow("a pen with room") << std::optional<qint64>(total - 3435973837) << std::optional<qint64>(total)
                                         << std::optional<qint64>(14) << "3.2 GB / 3.7 GB dolu • 14 kitap" << false
                                         << 3435973837.0 / total;
        // Without a count the book suffix is left out.
        QTest::addRow("books not counted") << std::optional<qint64>(gib) << std::optional<qint64>(4 * gib)
                                           << std::optional<qint64>() << "3.0 GB / 4.0 GB dolu" << false << 0.75;
        // Nothing used is written in megabytes, as 0.0 MB.
        QTest::addRow("an empty pen") << std::optional<qint64>(4 * gib) << std::optional<qint64>(4 * gib)
                                      << std::optional<qint64>(0) << "0.0 MB / 4.0 GB dolu • 0 kitap" << false << 0.0;
        // Exactly 1 of 10 GiB free is not low, and one byte less in the next row is, so low means
        // free space under a tenth of the total.
        QTest::addRow("exactly a tenth free")
            << std::optional<qint64>(gib) << std::optional<qint64>(10 * gib) << std::optional<qint64>(3)
            << "9.0 GB / 10.0 GB dolu • 3 kitap" << false << 0.9;
        QTest::addRow("a byte under a tenth free")
            << std::optional<qint64>(gib - 1) << std::optional<qint64>(10 * gib) << std::optional<qint64>(3)
            << "9.0 GB / 10.0 GB dolu • 3 kitap" << true << double(9 * gib + 1) / double(10 * gib);
        QTest::addRow("a full pen") << std::optional<qint64>(0) << std::optional<qint64>(gib)
                                    << std::optional<qint64>(1) << "1.0 GB / 1.0 GB dolu • 1 kitap" << true << 1.0;
        // Below 1 GB in the program's megabytes, as the install's errors write them.
        QTest::addRow("a small pen, under a tenth")
            << std::optional<qint64>(734003) << std::optional<qint64>(16 * mib) << std::optional<qint64>(1)
            << "15 MB / 16 MB dolu • 1 kitap" << true << double(16 * mib - 734003) / double(16 * mib);
        // When both figures are under 1 GB they are whole megabytes: 128 MB used of 512 MB, a used
        // fraction of 0.25.
        QTest::addRow("both under 1 GB") << std::optional<qint64>(384 * mib) << std::optional<qint64>(512 * mib)
                                         << std::optional<qint64>(3) << "128 MB / 512 MB dolu • 3 kitap" << false
                                         << 0.25;
        // Each figure picks its own unit: 300 MiB used shows in MB beside a total of 2.0 GB.
        QTest::addRow("the used part under 1 GB")
            << std::optional<qint64>(2 * gib - 300 * mib) << std::optional<qint64>(2 * gib) << std::optional<qint64>(2)
            << "300 MB / 2.0 GB dolu • 2 kitap" << false << double(300 * mib) / double(2 * gib);
        // Used is 2^30 − 1 bytes, 1023.999… MB, which rounds to 1024 MB but stays in megabytes; 1
        // byte free of 1 GiB is low.
        QTest::addRow("a byte under 1 GB")
            << std::optional<qint64>(1) << std::optional<qint64>(gib) << std::optional<qint64>()
            << "1024 MB / 1.0 GB dolu" << true << double(gib - 1) / double(gib);
        // A 9-byte drive still gets a view, both figures rounding to 0.0 MB; with nothing free it
        // is low.
        QTest::addRow("a tiny drive") << std::optional<qint64>(0) << std::optional<qint64>(9)
                                      << std::optional<qint64>(1) << "0.0 MB / 0.0 MB dolu • 1 kitap" << true << 1.0;
        // The free figure is this user's; more than the size is never shown as negative use.
        QTest::addRow("free above the size")
            << std::optional<qint64>(5 * gib) << std::optional<qint64>(4 * gib) << std::optional<qint64>(2)
            << "0.0 MB / 4.0 GB dolu • 2 kitap" << false << 0.0;
        // There is no view when either figure is unknown, or when the total is zero even with free
        // space reported.
        QTest::addRow("free unknown") << std::optional<qint64>() << std::optional<qint64>(4 * gib)
                                      << std::optional<qint64>(2) << QString() << false << 0.0;
        QTest::addRow("size unknown") << std::optional<qint64>(gib) << std::optional<qint64>()
                                      << std::optional<qint64>(2) << QString() << false << 0.0;
        QTest::addRow("size zero") << std::optional<qint64>(0) << std::optional<qint64>(0) << std::optional<qint64>(0)
                                   << QString() << false << 0.0;
        QTest::addRow("size zero, some free") << std::optional<qint64>(gib) << std::optional<qint64>(0)
                                              << std::optional<qint64>(2) << QString() << false << 0.0;
    }

    void capacity()
    {
        QFETCH(std::optional<qint64>, free);
        QFETCH(std::optional<qint64>, total);
        QFETCH(std::optional<qint64>, books);
        QFETCH(QString, text);
        QFETCH(bool, low);
        QFETCH(double, used);

        // The table holds the count as qint64, while capacityView takes qsizetype.
        const std::optional<CapacityView> view =
            capacityView(free, total, books ? std::optional<qsizetype>(*books) : std::nullopt);
        // A view exists exactly when the row expects text.
        QCOMPARE(view.has_value(), !text.isEmpty());

        // The status card shows it under the free space, in the warning colour
        // when low; without it the bar and its line go.
        PenStatusCard card;
        constexpr qint64 gib = qint64(1) << 30;
        // The card is first given a view with a capacity, so the second setView must hide a bar
        // that was already shown, not merely keep it hidden.
        card.setView(penStatusCard(pen("E:\\"), gib, capacityView(gib, 4 * gib, 1)));
        card.setView(penStatusCard(pen("E:\\"), free, view));
        QCOMPARE(card.capacity()->isHidden(), !view);
        if (!view)
            return;
        QCOMPARE(view->text, text);
        QCOMPARE(view->low, low);
        // Compared with a tolerance, since used is a floating-point fraction.
        QVERIFY(qAbs(view->used - used) < 1e-9);
        QCOMPARE(card.capacity()->text(), text);
        // A low bar takes the theme's orange, and any other bar its green.
        QCOMPARE(card.capacity()->barColor(), low ? colors::orange() : colors::green());
    }

    // The pen panel counts the books it has read and leaves the capacity out without a pen.
    void capacityInThePenPanel()
    {
        const std::optional<PenLibraryResult> library = PenLibraryLoaded {{penBook("a.bnf"), penBook("b.bnf")}};
        constexpr qint64 gib = qint64(1) << 30;
        // 1 GiB free of 4 GiB gives 3.0 GB used, and the count 2 comes from the two books in the
        // loaded library; the free-space line stays last.
        PenPanelView view = penPanelView(PenSection::PenContent, pen("E:\\"), library, false, gib, stemTitle, 4 * gib);
        QVERIFY(view.status.capacity);
        QCOMPARE(view.status.capacity->text, QStringLiteral("3.0 GB / 4.0 GB dolu • 2 kitap"));
        QCOMPARE(view.status.lines.last(), QStringLiteral("Boş alan: 1.0 GB"));

        // While loading with no library read, the capacity is kept but without a book count.
        view = penPanelView(PenSection::PenContent, pen("E:\\"), std::nullopt, true, gib, stemTitle, 4 * gib);
        QCOMPARE(view.status.capacity->text, QStringLiteral("3.0 GB / 4.0 GB dolu"));

        // Without a pen there is no capacity, even though both sizes are passed.
        view = penPanelView(PenSection::PenContent, std::nullopt, library, false, gib, stemTitle, 4 * gib);
        QVERIFY(!view.status.capacity);

        PenStatusCard card;
        // The widget hides its bar for a card built without a device.
        card.setView(penStatusCard(std::nullopt, gib));
        QVERIFY(card.capacity()->isHidden());
    }

    void panelHeaders()
    {
        const PenLibraryResult library = PenLibraryLoaded {};
        // No pen: no "Yenile" in the panel headers.
        PenPanelView view = penPanelView(PenSection::PenContent, std::nullopt, library, false, {}, stemTitle);
        QVERIFY(!view.refreshShown);
        // Reading: "Yenile" shown but disabled.
        view = penPanelView(PenSection::PenBooks, pen("E:\\"), library, true, {}, stemTitle);
        QVERIFY(view.refreshShown && !view.refreshEnabled);
    }

    // The strip over the list: the setup warning only in "Kalem & İçerik" and
    // only for a pen without books; the note of a pen that finishes its setup
    // by itself in both sections.
    void notice_data()
    {
        // Only a FORMAT-PEN gets a notice: SetupNeeded in the content section while it has no
        // books (empty, unread or failed), and SetupFinishing in both sections once books are on
        // it.
        QTest::addColumn<Pen>("pen");
        QTest::addColumn<Library>("library");
        QTest::addColumn<PenNotice>("penContent");
        QTest::addColumn<PenNotice>("penBooks");
        QTest::addRow("no pen") << Pen::None << Library::Books << PenNotice::None << PenNotice::None;
        QTest::addRow("a set-up pen") << Pen::Present << Library::Books << PenNotice::None << PenNotice::None;
        QTest::addRow("needs setup, no books")
            << Pen::NeedsSetup << Library::Empty << PenNotice::SetupNeeded << PenNotice::None;
        QTest::addRow("needs setup, not read yet")
            << Pen::NeedsSetup << Library::None << PenNotice::SetupNeeded << PenNotice::None;
        QTest::addRow("needs setup, the read failed")
            << Pen::NeedsSetup << Library::Error << PenNotice::SetupNeeded << PenNotice::None;
        QTest::addRow("needs setup, books copied")
            << Pen::NeedsSetup << Library::Books << PenNotice::SetupFinishing << PenNotice::SetupFinishing;
    }
    void notice()
    {
        QFETCH(Pen, pen);
        QFETCH(Library, library);
        QFETCH(PenNotice, penContent);
        QFETCH(PenNotice, penBooks);
        const auto noticeIn = [&](PenSection section) {
            // Loading and free space are fixed, so only the device and the library vary between
            // rows.
            return penPanelView(section, deviceOf(pen), libraryOf(library), false, {}, stemTitle).notice;
        };
        QCOMPARE(noticeIn(PenSection::PenContent), penContent);
        QCOMPARE(noticeIn(PenSection::PenBooks), penBooks);
    }

private:
    // ZUVO_DRIVES_DIR is read once per process: set before any view asks.
    SimulatedDrives m_drives;
};

// QTEST_MAIN creates the application object the widget tests need and runs the private slots,
// feeding each _data table to its test.
QTEST_MAIN(PenViewsTest)
#include "tst_pen_views.moc"
