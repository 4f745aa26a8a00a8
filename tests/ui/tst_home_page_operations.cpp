/*
 * Tests the home page's operations end to end: a local HTTPS server serves the catalog JSON and
 * two book files, the downloader writes into a temporary folder, and simulated drives provide the
 * pen. The tests cover installing one book or a queue of books, deleting pen books through their
 * dialogs, a factory reset, closing the window mid-download, the snack bar, the help section's
 * links and FAQ, and the support mail link's encoding. init builds a fresh server, routes and
 * temporary folder for every test, and openPage creates the page and waits for its first scan and
 * catalog. Dialogs are found over the page with openDialog and answered with press.
 */
#include "ui/catalog/book_grid.h"
#include "ui/catalog/catalog_panels.h"
#include "ui/help/help_panel.h"
#include "ui/page/home_page.h"
#include "ui/page/home_page_screen.h"
#include "ui/pen/pen_actions.h"
#include "ui/pen/pen_book_list.h"
#include "ui/pen/pen_panels.h"
#include "ui/transfer/book_detail_dialog.h"
#include "ui/transfer/install_queue_dialog.h"
#include "ui/widgets/snack_bar.h"

#include "book_file.h"
#include "dialog_lookup.h"
#include "https_test_server.h"
#include "simulated_drives.h"

#include "platform/settings.h"
#include "platform/support_log.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

using namespace std::chrono_literals;
using namespace ui;
using Response = HttpsTestServer::Response;

namespace {

// Lists the files in the pen's EBOOK folder, hidden ones included, sorted by name. root must end
// with a separator, since the folder name is appended directly.
QStringList ebook(const QString &root)
{
    return QDir(root + QStringLiteral("EBOOK")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Waits for the next dialog to open over the page.
ModalOverlay *nextDialog(QWidget *page)
{
    ModalOverlay *dialog = nullptr;
    // qWaitFor keeps processing events while polling, so the page can open the dialog; the result
    // is nullptr after 5 s without one.
    return QTest::qWaitFor([&] { return (dialog = openDialog(page)) != nullptr; }, 5000) ? dialog : nullptr;
}

bool libraryHolds(const HomePageState &state, const QString &name)
{
    if (!state.library())
        return false;
    // Only a loaded library has books; a missing library or any other variant gives false.
    const auto *loaded = std::get_if<PenLibraryLoaded>(&*state.library());
    return loaded
        && std::any_of(loaded->books.begin(), loaded->books.end(), [&](const PenBook &b) { return b.name == name; });
}

} // namespace

// The page's operations with everything real behind them: the drive scan over
// simulated drives, the catalog, downloads and installs against the local
// server, and the pen's files.
class HomePageOperationsTest : public QObject
{
    Q_OBJECT

private:
    SimulatedDrives m_drives;
    std::unique_ptr<HttpsTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<HomePage> m_page;
    QList<QUrl> m_opened;
    int m_faqLoads = 0;
    // Masal and Renkler book recipes, served as 12.bnf and 7.bnf; files built from m_masal carry
    // book number 12, whatever their name.
    const bookfile::Recipe m_masal = bookfile::wellFormed(12, 120000);
    const bookfile::Recipe m_renkler = bookfile::wellFormed(7, 90000);

    void serve(const QByteArray &path, const bookfile::Recipe &recipe)
    {
        HttpsTestServer::File file;
        file.content = bookfile::bytes(recipe);
        // Both files get the same fixed ETag.
        file.etag = "\"1\"";
        m_server->route(path, Response::fromFile(file));
    }

    QByteArray catalogJson() const
    {
        // Builds one catalog entry whose bnf_url points at this test's server. Ids, titles and
        // paths are inserted without escaping, so they must not hold quotes.
        const auto entry = [this](const char *id, const char *title, const char *path) {
            return QStringLiteral(
                       "{\"id\":\"%1\",\"title\":\"%2\",\"age\":\"3-6\",\"language\":\"TR\",\"bnf_url\":\"%3\","
                       "\"cover_url\":\"\",\"size_mb\":0.1}")
                .arg(QLatin1String(id), QString::fromUtf8(title), m_server->url(QLatin1String(path)).toString());
        };
        // Masal comes first, so the catalog grid's first card is Masal in the tests that click row
        // 0.
        return ('[' + entry("12", "Masal", "/12.bnf") + ',' + entry("7", "Renkler", "/7.bnf") + ']').toUtf8();
    }

    void openPage()
    {
        const QList<QSslCertificate> ca = m_server->caCertificates();
        // A real catalog client for the local server, with 3 s limits per request, trusting the
        // server's CA and caching into the temporary folder.
        auto catalog = std::make_shared<const BookCatalog>(
            BookApiClient(m_server->url(QStringLiteral("/books")), platform::HttpsLimits::each(3s), ca),
            m_data->filePath(QStringLiteral("books_cache.json")));
        HomePageServices services = HomePageServices::system(catalog);
        services.downloader = std::make_shared<BookDownloader>(
            m_data->filePath(QStringLiteral("books")),
            [](QString) -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; }, 5s, ca);
        // Links are recorded instead of opened, so the help tests can compare them in order.
        services.openUrl = [this](const QUrl &url) { m_opened << url; };
        services.loadFaq = [this]() -> QCoro::Task<FaqResult> {
            ++m_faqLoads;
            co_return FaqLoaded {{{QStringLiteral("Soru?"), QStringLiteral("Yanıt.")}}};
        };
        // An hour between periodic scans, so only the start scan and the page's own rescans run.
        services.scanPeriod = std::chrono::hours(1);
        m_page = std::make_unique<HomePage>(services);
        m_page->resize(1280, 800);
        m_page->show();
        m_page->start();
        QTRY_VERIFY_WITH_TIMEOUT(!state().scanning() && state().snapshot().has_value(), 10000);
    }

    HomePageState &state() { return *m_page->state(); }

    // Opens the pen books section and waits for the pen's books.
    void showPenBooks()
    {
        state().choosePenBooks();
        QTRY_VERIFY_WITH_TIMEOUT(!state().penLoading() && state().library().has_value(), 5000);
    }

    int rowOf(const QString &name)
    {
        // Needs a loaded library: std::get throws bad_variant_access for any other variant.
        // Returns -1 when no book has that name.
        const auto &books = std::get<PenLibraryLoaded>(*state().library()).books;
        for (int i = 0; i < books.size(); ++i)
            if (books[i].name == name)
                return i;
        return -1;
    }

private slots:
    void init()
    {
        m_drives.clear();
        // A new server per test, so a route changed by one test, such as the stalled download,
        // never reaches the next.
        m_server = std::make_unique<HttpsTestServer>();
        QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
        m_data = std::make_unique<QTemporaryDir>();
        // Routes are set before any page exists, because the page loads the catalog when it
        // starts.
        m_server->route("/books", Response::text(200, catalogJson()));
        serve("/12.bnf", m_masal);
        serve("/7.bnf", m_renkler);
        m_opened.clear();
        m_faqLoads = 0;
    }
    void cleanup()
    {
        m_page.reset();
        // A short wait lets deferred deletions and pending coroutines of the destroyed page run
        // before the next test.
        QTest::qWait(20);
    }

    void aCatalogBookGoesOntoThePen()
    {
        m_drives.pen('E').listed({});
        openPage();
        state().chooseCatalog();
        BookGrid *grid = m_page->screen()->catalog()->area()->grid();
        QTRY_VERIFY(grid->isVisible() && grid->model()->rowCount() > 0);
        // Clicks the centre of the first card, Masal, which opens its detail dialog.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());

        auto *dialog = qobject_cast<BookDetailDialog *>(nextDialog(m_page.get()));
        QVERIFY(dialog);
        QCOMPARE(dialog->state().phase, transfer::Phase::idle);
        QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
        // Download and install together may take up to 15 s.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state().phase, transfer::Phase::done, 15000);
        QCOMPARE(dialog->shownMessage(),
                 QStringLiteral("Masal kaleme yüklendi.\nKalemi bilgisayardan güvenle çıkarabilirsin."));
        QCOMPARE(ebook(m_drives.root('E')), QStringList {"12.bnf"});
        // The page re-reads the pen after the install.
        QTRY_VERIFY(libraryHolds(state(), QStringLiteral("12.bnf")));

        // Closing the dialog changes nothing further on the page.
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!openDialog(m_page.get()));
    }

    // Closing the window while a book downloads asks first: "Vazgeç" (also
    // what Return picks at once) keeps everything going; "Çık" stops the
    // download, which keeps its part for a resume, and the window closes once
    // nothing is being written.
    void closingDuringATransferAsksFirst()
    {
        m_drives.pen('E').listed({});
        HttpsTestServer::File file;
        file.content = bookfile::bytes(m_masal);
        file.etag = "\"1\"";
        Response slow = Response::fromFile(file);
        // The server stops after 60000 body bytes for an hour, so the download is surely mid-way
        // when the window is closed.
        slow.stallAtBodyByte = 60000;
        slow.stallInBody = std::chrono::hours(1);
        m_server->route("/12.bnf", slow);
        openPage();
        const RemoteBook masal = std::get<BookListLoaded>(state().snapshot()->result).books.at(0);
        m_page->openBookDetail(masal);
        auto *transfer = qobject_cast<BookDetailDialog *>(nextDialog(m_page.get()));
        QVERIFY(transfer);
        transfer->goButton()->click();
        const QString part = m_data->filePath(QStringLiteral("books/12.bnf.part"));
        // The .part file reaching 60000 bytes shows the download has hit the stall.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() >= 60000, 15000);

        // The exit question is found by its accessible name among the overlays that are not
        // closed.
        const auto question = [this]() -> ModalOverlay * {
            for (ModalOverlay *dialog : m_page->findChildren<ModalOverlay *>())
                if (!dialog->isClosed() && dialog->accessibleName() == QStringLiteral("Çıkış"))
                    return dialog;
            return nullptr;
        };
        // close returns false: the window refuses to close while a transfer runs and asks instead.
        QVERIFY(!m_page->close());
        QTRY_VERIFY(question());
        // Return goes to whatever has focus, so this also checks that the question's focused
        // default keeps the transfer.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!question());
        // The answer reaches the page from the event loop.
        QCoreApplication::processEvents();
        QVERIFY(m_page->isVisible());
        QVERIFY(transfer->busy());

        QVERIFY(!m_page->close());
        QTRY_VERIFY(question());
        QVERIFY(press(question(), QStringLiteral("Çık")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->isVisible(), 15000);
        // Quitting keeps the downloaded part for a later resume, and nothing reached the pen.
        QVERIFY(QFileInfo(part).size() >= 60000);
        QCOMPARE(ebook(m_drives.root('E')), QStringList());
    }

    void severalBooksInOneQueue_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("after");

        QTest::addRow("the checked catalog books")
            << "catalog" << QStringList() << "Kaleme yüklenen: 2 kitap\n• Masal\n• Renkler"
            << QStringList {"12.bnf", "7.bnf"};
        QTest::addRow("the books the pen lacks")
            << "pen" << QStringList {"Masal.bnf"}
            << "Kaleme yüklenen: 1 kitap\n• Renkler\nKalemde zaten vardı: 1 kitap\n• Masal"
            << QStringList {"7.bnf", "Masal.bnf"};
        // Book 12 wears its "Kalemde" mark, so it is not even queued.
        QTest::addRow("a book marked on the pen left out")
            << "pen" << QStringList {"12.bnf"} << "Kaleme yüklenen: 1 kitap\n• Renkler"
            << QStringList {"12.bnf", "7.bnf"};
    }
    void severalBooksInOneQueue()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, before);
        QFETCH(QString, summary);
        QFETCH(QStringList, after);

        // Every file in before is built from m_masal, so Masal.bnf and 12.bnf both carry book
        // number 12.
        PenBuilder pen = m_drives.pen('E');
        pen.listed({});
        for (const QString &name : before)
            pen.book(name, m_masal);
        openPage();
        if (from == QLatin1String("catalog")) {
            state().chooseCatalog();
            CatalogPanel *catalog = m_page->screen()->catalog();
            BookGrid *grid = catalog->area()->grid();
            QTRY_VERIFY(grid->isVisible() && grid->model()->rowCount() > 0);
            QVERIFY(!catalog->installCheckedButton()->isVisible());
            grid->setFocus();
            // Columns 0 and 1 of row 0 are the two cards; Space on each checks it, which shows the
            // install-checked button.
            for (int column : {0, 1}) {
                grid->setCurrentIndex(grid->model()->index(0, column));
                QTest::keyClick(grid, Qt::Key_Space);
            }
            QVERIFY(catalog->installCheckedButton()->isVisible());
            QTest::mouseClick(catalog->installCheckedButton(), Qt::LeftButton);
            // The choice is used up.
            QVERIFY(grid->gridModel()->checkedCards().isEmpty());
            QVERIFY(!catalog->installCheckedButton()->isVisible());
        } else {
            showPenBooks();
            QPushButton *missing = m_page->screen()->penBooks()->installMissingButton();
            QVERIFY(missing->isVisible());
            QTest::mouseClick(missing, Qt::LeftButton);
        }

        auto *dialog = qobject_cast<InstallQueueDialog *>(nextDialog(m_page.get()));
        QVERIFY(dialog);
        // The queue may take up to 20 s to download and install both books.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state().phase, install_queue_view::Phase::done, 20000);
        QCOMPARE(dialog->shownMessage(), summary);
        // ebook sorts by name, so the expected lists are in name order.
        QCOMPARE(ebook(m_drives.root('E')), after);
        // The page re-reads the pen after the queue.
        QTRY_VERIFY(libraryHolds(state(), QStringLiteral("7.bnf")));
    }

    void deletingABook_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("snack");

        // Masal.bnf and yedek.bnf carry book number 12 as 12.bnf does; eski.bnf has no header.
        QTest::addRow("a single file") << QStringList {"12.bnf", "7.bnf"} << "12.bnf" << QStringList {"Sil"}
                                       << QStringList {"7.bnf"} << "Masal kalemden silindi.";
        QTest::addRow("three files of one book: the second chosen")
            << QStringList {"12.bnf", "Masal.bnf", "yedek.bnf"} << "12.bnf" << QStringList {"Masal.bnf", "Sil"}
            << QStringList {"12.bnf", "yedek.bnf"} << "Masal kalemden silindi.";
        QTest::addRow("the choice cancelled")
            << QStringList {"12.bnf", "Masal.bnf", "yedek.bnf"} << "yedek.bnf" << QStringList {"escape"}
            << QStringList {"12.bnf", "Masal.bnf", "yedek.bnf"} << "";
        QTest::addRow("no book number: straight to the question")
            << QStringList {"12.bnf", "eski.bnf"} << "eski.bnf" << QStringList {"Sil"} << QStringList {"12.bnf"}
            << "eski kalemden silindi.";
        QTest::addRow("the question answered no")
            << QStringList {"12.bnf"} << "12.bnf" << QStringList {"Vazgeç"} << QStringList {"12.bnf"} << "";
        QTest::addRow("the file went meanwhile")
            << QStringList {"12.bnf", "7.bnf"} << "7.bnf" << QStringList {"remove", "Sil"} << QStringList {"12.bnf"}
            << "Dosya kalemde bulunamadı.";
    }
    void deletingABook()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, clicked);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, left);
        QFETCH(QString, snack);

        PenBuilder pen = m_drives.pen('E');
        pen.listed({});
        for (const QString &name : files) {
            // eski.bnf is plain text without a book header; 7.bnf uses m_renkler and every other
            // name m_masal.
            if (name == QLatin1String("eski.bnf"))
                pen.file(QStringLiteral("EBOOK/eski.bnf"), "not a book");
            else
                pen.book(name, name == QLatin1String("7.bnf") ? m_renkler : m_masal);
        }
        openPage();
        showPenBooks();
        const int row = rowOf(clicked);
        QVERIFY(row >= 0);
        // Emits the list's delete request directly, as its row button would.
        emit m_page->screen()->penBooks()->area()->list()->deleteRequested(row);

        // Answers run in order: remove deletes the file between steps to simulate it vanishing,
        // escape sends Escape to the dialog, and any other answer presses the button with that
        // text.
        for (const QString &answer : answers) {
            if (answer == QLatin1String("remove")) {
                QVERIFY(QFile::remove(pen.bookPath(clicked)));
                continue;
            }
            // QPointer, because the dialog may be deleted once it closes.
            const QPointer<ModalOverlay> dialog = nextDialog(m_page.get());
            QVERIFY2(dialog, qPrintable(answer));
            if (answer == QLatin1String("escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QVERIFY2(press(dialog, answer), qPrintable(answer));
            QTRY_VERIFY(dialog.isNull() || dialog->isClosed());
        }
        if (snack.isEmpty()) {
            // With no snack expected, a short wait gives any stray dialog or message time to
            // appear before checking there is none.
            QTest::qWait(50);
            QVERIFY(!openDialog(m_page.get()));
            QCOMPARE(m_page->snackBar()->message(), QString());
        } else {
            QTRY_COMPARE(m_page->snackBar()->message(), snack);
            // The pen is read again after the deletion.
            QTRY_VERIFY(!state().penLoading());
            // The clicked file may remain when left lists it, as when 12.bnf was clicked but
            // Masal.bnf was chosen from its book's files.
            QTRY_VERIFY(!libraryHolds(state(), clicked) || left.contains(clicked));
        }
        QCOMPARE(ebook(m_drives.root('E')), left);
    }

    void aFactoryResetRebuildsThePen()
    {
        PenBuilder pen = m_drives.pen('E');
        pen.listed({});
        // An old-named file carrying book number 12, which the reset replaces with 12.bnf.
        pen.book(QStringLiteral("tuq-eski.bnf"), 12, 5000, 7000);
        pen.book(QStringLiteral("Book 1.bnf"), m_renkler);
        openPage();
        state().choosePenContent();
        QTRY_VERIFY(!state().penLoading());
        QTest::mouseClick(m_page->screen()->penContent()->factoryResetButton(), Qt::LeftButton);

        ModalOverlay *question = nextDialog(m_page.get());
        QVERIFY(question);
        QVERIFY(press(question, QStringLiteral("Devam")));
        auto *progress = qobject_cast<ResetDialog *>(nextDialog(m_page.get()));
        QVERIFY(progress);
        QTRY_VERIFY_WITH_TIMEOUT(progress->state().result.has_value(), 15000);
        const pen_actions::DoneView done = pen_actions::doneView(*progress->state().result);
        QCOMPARE(done.heading, QStringLiteral("Kalem başarıyla kuruldu! ✓"));
        QCOMPARE(done.lines, (QStringList {"Yüklendi: Masal", "Zaten vardı: Renkler"}));
        // Book 1.bnf, already present, is kept, and the old file is gone.
        QCOMPARE(ebook(m_drives.root('E')), (QStringList {"12.bnf", "Book 1.bnf"}));
        for (const char *folder : {"LST", "MP3", "RECORD", "REMINDER"})
            QVERIFY(QDir(m_drives.root('E') + QLatin1String(folder)).exists());

        // The pen is read again only once the dialog has been closed.
        const quint64 reads = state().libraryGeneration();
        QTest::qWait(20);
        QCOMPARE(state().libraryGeneration(), reads);
        QVERIFY(press(progress, QStringLiteral("Tamam")));
        QTRY_VERIFY(state().libraryGeneration() > reads && !state().penLoading());
        QVERIFY(libraryHolds(state(), QStringLiteral("12.bnf")));
        QVERIFY(!libraryHolds(state(), QStringLiteral("tuq-eski.bnf")));
    }

    void aFactoryResetWithoutAPenAsksForIt()
    {
        openPage();
        QVERIFY(!state().device());
        m_page->factoryReset();
        // Without a device, the page answers with the snack at once and opens no dialog.
        QCOMPARE(m_page->snackBar()->message(), QStringLiteral("Önce kalemi takın."));
        QTest::qWait(20);
        QVERIFY(!openDialog(m_page.get()));
    }

    void aPageThatGoesDuringTheQuestionDeletesNothing()
    {
        PenBuilder pen = m_drives.pen('E');
        pen.listed({});
        pen.book(QStringLiteral("12.bnf"), m_masal);
        openPage();
        showPenBooks();
        emit m_page->screen()->penBooks()->area()->list()->deleteRequested(0);
        QVERIFY(nextDialog(m_page.get()));
        // Destroying the page while its delete question is open must cancel the deletion; the wait
        // lets anything pending run.
        m_page.reset();
        QTest::qWait(50);
        QCOMPARE(ebook(m_drives.root('E')), QStringList {"12.bnf"});
    }

    void oneMessageAtATime()
    {
        QWidget host;
        host.resize(800, 600);
        host.show();
        // A bar with a 60 ms display time, after which its message clears.
        SnackBar bar(&host, 60ms);
        bar.showMessage(QStringLiteral("Birinci"));
        // A second message replaces the first rather than queueing, and only one bar exists in the
        // host.
        bar.showMessage(QStringLiteral("İkinci"));
        QCOMPARE(bar.message(), QStringLiteral("İkinci"));
        QCOMPARE(host.findChildren<SnackBar *>().size(), 1);
        // The bar sits in the lower half of its host.
        QVERIFY(bar.geometry().bottom() > host.height() / 2);
        QTRY_COMPARE(bar.message(), QString());
    }

    // Mail programs take the subject and body from the query; nothing in the
    // facts may end it early or read as a blank.
    void mailLinkCarriesSubjectAndFacts_data()
    {
        QTest::addColumn<QStringList>("facts");
        QTest::addColumn<QByteArray>("encodedBody");
        // The expected body is two CRLFs, a --- line, then the facts joined by CRLF, each
        // percent-encoded.
        QTest::addRow("plain") << QStringList {"ZUVO Vodavir 0.1", "Qt 6.4.2"}
                               << QByteArray("%0D%0A%0D%0A---%0D%0AZUVO%20Vodavir%200.1%0D%0AQt%206.4.2");
        QTest::addRow("query characters and letters beyond ASCII")
            << QStringList {"a&b=c+d#e%f?g", "Sistem: Çekirdek ı"}
            << QByteArray("%0D%0A%0D%0A---%0D%0Aa%26b%3Dc%2Bd%23e%25f%3Fg%0D%0ASistem%3A%20%C3%87ekirdek%20%C4%B1");
    }
    void mailLinkCarriesSubjectAndFacts()
    {
        QFETCH(QStringList, facts);
        QFETCH(QByteArray, encodedBody);
        const QUrl target = help::mailTarget(QStringLiteral("destek@zuvo.example.com"), facts);
        QCOMPARE(target.toEncoded(),
                 QByteArray("mailto:destek@zuvo.example.com?subject=ZUVO%20Vodavir%20destek%20iste%C4%9Fi"
                            "&body=")
                     + encodedBody);
        // Decoding the query gives back the subject and the exact body, showing the encoding loses
        // nothing.
        const QUrlQuery query(target);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("ZUVO Vodavir destek isteği"));
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("\r\n\r\n---\r\n") + facts.join(QStringLiteral("\r\n")));
    }

    void helpLinksAndTheFaqsLife()
    {
        openPage();
        state().chooseHelp();
        HelpPanel *help = m_page->screen()->help();
        QVERIFY(help->isVisible());
        QTRY_VERIFY(help->faq() && help->faq()->result().has_value());
        // Entering the help section loads the FAQ exactly once.
        QCOMPARE(m_faqLoads, 1);
        QCOMPARE(help->faq()->cards().size(), 1);

        const platform::Settings &settings = platform::Settings::current();
        // Each click calls openUrl, so m_opened holds the manual, the log folder, the mail link
        // and the website in click order.
        QTest::mouseClick(help->manualButton(), Qt::LeftButton);
        QTest::mouseClick(help->logButton(), Qt::LeftButton);
        QTest::mouseClick(help->mailLink(), Qt::LeftButton);
        QTest::mouseClick(help->websiteLink(), Qt::LeftButton);
        QCOMPARE(m_opened,
                 (QList<QUrl> {
                     QUrl(QStringLiteral("https://") + settings.siteHost + QStringLiteral("/KULLANIM_KILAVUZU.pdf")),
                     QUrl::fromLocalFile(QDir(settings.dataBase).filePath(QStringLiteral("ZUVO Vodavir"))),
                     help::mailTarget(settings.supportEmail, platform::programFacts()),
                     QUrl(QStringLiteral("https://") + settings.siteHost)}));
        QCOMPARE(help->manualButton()->text(), QStringLiteral("Kullanım Kılavuzu"));
        QCOMPARE(help->logButton()->text(), QStringLiteral("Destek Günlüğünü Göster"));
        QCOMPARE(help->mailLink()->text(), settings.supportEmail);
        QCOMPARE(help->websiteLink()->text(), settings.siteHost);
        bool version = false;
        // Passes if any visible label shows the version text.
        for (QLabel *label : help->findChildren<QLabel *>())
            version = version || (label->isVisible() && label->text() == QStringLiteral("ZUVO Vodavir v0.1"));
        QVERIFY(version);

        // A rebuild keeps the FAQ and its open rows; leaving the section lets it go.
        QTest::mouseClick(help->faq()->cards().first()->header(), Qt::LeftButton);
        // A changed signal forces a rebuild of the screen: the FAQ must not reload and the opened
        // card must stay open.
        emit state().changed();
        QCOMPARE(m_faqLoads, 1);
        QVERIFY(help->faq()->cards().first()->isOpen());
        // Leaving the section drops the FAQ widget; coming back loads it again, with its cards
        // closed.
        state().choosePenBooks();
        QVERIFY(!help->faq());
        state().chooseHelp();
        QTRY_COMPARE(m_faqLoads, 2);
        QVERIFY(!help->faq()->cards().first()->isOpen());
    }

    void theLogsFolderShowsItsPathToCopy()
    {
        openPage();
        state().chooseHelp();
        HelpPanel *help = m_page->screen()->help();
        // The folder row stays hidden until the log button is clicked.
        QVERIFY(!help->logFolderRow()->isVisible());
        // A desktop without a file manager opens nothing, and says so to no one.
        QTest::mouseClick(help->logButton(), Qt::LeftButton);
        // The recorded openUrl call cannot fail, yet the row is shown after the click all the
        // same.
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(help->logFolderRow()->isVisible());
        const QString folder = platform::supportLogFolder(platform::Settings::current().dataBase);
        QStringList texts;
        for (QLabel *label : help->logFolderRow()->findChildren<QLabel *>())
            texts << label->text();
        QCOMPARE(texts, (QStringList {QStringLiteral("Destek günlüğünün klasörü:"), folder}));
        QCOMPARE(help->copyLogFolderButton()->text(), QStringLiteral("Kopyala"));
        // Clearing the clipboard first means the comparison proves the copy button wrote the
        // folder.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(help->copyLogFolderButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), folder);
    }
};

QTEST_MAIN(HomePageOperationsTest)
#include "tst_home_page_operations.moc"
