/*
 * Tests that failures shown to the user are also written to the support log with their fields. One
 * log is installed into a temporary folder for the whole run. Before each test the number of lines
 * already there is stored, so the helpers read only lines the running test added, drop the time
 * stamp, and strip the "Failure: " prefix from failure lines. Each test drives an install dialog,
 * a factory reset or a home page catalog load against the fixture's HTTPS test server. It then
 * compares the exact failure lines and, for downloads, their start and end lines.
 */
#include "install/factory_reset.h"
#include "install/pen_ops.h"
#include "platform/support_log.h"
#include "ui/page/home_page_state.h"
#include "ui/transfer/book_detail_dialog.h"

#include "book_file.h"
#include "dialog_fixture.h"
#include "scoped_file_fault.h"
#include "wait_for_task.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace std::chrono_literals;
using Response = HttpsTestServer::Response;

// Failures that the user is shown, found again in the support log with their fields.
class FailureLogTest : public QObject
{
    Q_OBJECT

private:
    DialogFixture m_fixture;
    QTemporaryDir m_logs;
    // Line count at the start of the running test; lines before this index belong to earlier tests
    // and are skipped.
    qsizetype m_linesBefore = 0;

    // The texts of the log's lines, without their time stamps.
    QStringList logTexts() const
    {
        // A log that cannot be opened yields an empty list, so a test expecting failures then
        // fails on its count.
        QFile file(m_logs.filePath(platform::SupportLog::fileName()));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList texts;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            texts << line.section(u' ', 1);
        return texts;
    }
    // The lines the running test added that begin with `prefix`.
    QStringList newLines(const QString &prefix) const
    {
        QStringList found;
        // mid(m_linesBefore) skips earlier tests' lines; if the log holds no more lines than that,
        // the result is empty.
        for (const QString &text : logTexts().mid(m_linesBefore))
            if (text.startsWith(prefix))
                found << text;
        return found;
    }
    QStringList newFailures() const
    {
        QStringList found = newLines(QStringLiteral("Failure: "));
        for (QString &line : found)
            line.remove(0, 9);
        return found;
    }

    // onSite is served with a file, missing gets an address the server has no route for, and none
    // gets no address at all.
    enum class File { onSite, missing, none };
    struct Entry
    {
        QString id;
        QString title;
        File file;
    };
    // Serves a catalog of `entries` and the files of those on the site.
    void serveCatalog(const QList<Entry> &entries)
    {
        QJsonArray books;
        // Only served files take a number, so books on the site get 1, 2, and so on in order.
        quint32 number = 1;
        for (const Entry &entry : entries) {
            const QByteArray path = "/" + entry.id.toUtf8() + ".bnf";
            if (entry.file == File::onSite)
                m_fixture.server->route(
                    path, Response::fromFile({.content = bookfile::bytes(bookfile::wellFormed(number++, 9000))}));
            const QString address =
                entry.file == File::none ? QString() : m_fixture.server->url(QString::fromUtf8(path)).toString();
            books.append(QJsonObject {{"id", entry.id}, {"title", entry.title}, {"bnf_url", address}});
        }
        m_fixture.server->route("/books", Response::text(200, QJsonDocument(books).toJson()));
    }

    BookCatalog catalog(const QString &cacheFile) const
    {
        // Each call builds a fresh client for the server's /books with 5 s limits and the server's
        // CA certificates, caching into cacheFile.
        return BookCatalog(BookApiClient(m_fixture.server->url("/books"), platform::HttpsLimits::each(5s),
                                         m_fixture.server->caCertificates()),
                           cacheFile);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_logs.isValid());
        // Installed once for the whole run; tests tell their own lines apart by count, not by a
        // new file.
        platform::installSupportLog(m_logs.path());
    }
    void init()
    {
        QVERIFY2(m_fixture.reset(), qPrintable(m_fixture.server->errorString()));
        // Counted after the reset, so lines logged during the reset are not taken as the test's
        // own.
        m_linesBefore = logTexts().size();
    }
    void cleanup() { m_fixture.tearDown(); }

    void aFailedInstall_data()
    {
        QTest::addColumn<bool>("penFull");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("downloadEnd");
        // The title's quotes come back escaped inside the quoted title field. The pen-full record
        // stops at detail=" because its detail text is not fixed; its os code is checked
        // separately below.
        QTest::addRow("the site has no file") << false
                                              << "activity=install book=\"masal-1\" title=\"Masal \\\"Ormanı\\\"\" "
                                                 "kind=notFound detail=\"HTTP 404\" http=404"
                                              << "outcome=notFound";
        QTest::addRow("the pen is full")
            << true << "activity=install book=\"masal-1\" title=\"Masal \\\"Ormanı\\\"\" kind=diskFull detail=\""
            << "outcome=done bytes=11000";
    }
    void aFailedInstall()
    {
        QFETCH(bool, penFull);
        QFETCH(QString, record);
        QFETCH(QString, downloadEnd);
        m_fixture.drives.pen('E').listed({});
        // Kept in an optional so the fault is armed only in the pen-full case and released when
        // the test returns.
        std::optional<ScopedFileFault> full;
        if (penFull) {
            // Only the pen-full case serves the file; otherwise /masal.bnf has no route and the
            // download ends notFound.
            m_fixture.server->route("/masal.bnf",
                                    Response::fromFile({.content = bookfile::bytes(bookfile::wellFormed(5, 9000))}));
            // Writes under the pen's root then fail with diskFullCode, so the download finishes
            // and the copy onto the pen fails.
            full.emplace(FileFault {
                .step = platform::FileStep::Write, .osCode = diskFullCode, .under = m_fixture.drives.root('E')});
        }
        RemoteBook book;
        book.id = QStringLiteral("masal-1");
        book.title = QStringLiteral("Masal \"Ormanı\"");
        book.bnfUrl = m_fixture.server->url("/masal.bnf").toString();
        auto *dialog = new ui::BookDetailDialog(
            m_fixture.window.get(), book, m_fixture.downloader(), [] {}, nullptr,
            QStringLiteral("destek@zuvo.example.com"));
        dialog->open();
        QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
        // Waits up to 15 s for the dialog to reach the done phase, which it also reaches after a
        // failure.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->state().phase == ui::transfer::Phase::done, 15000);

        const QStringList failures = newFailures();
        // Exactly one failure line per failed install.
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().startsWith(record), qPrintable(failures.first()));
        if (penFull)
            QVERIFY2(failures.first().endsWith(QStringLiteral(" os=%1").arg(diskFullCode)),
                     qPrintable(failures.first()));
        // Each transfer's start and end, the end with its outcome and duration.
        QCOMPARE(newLines("BookDownloader: start masal-1").size(), 1);
        const QStringList ends = newLines("BookDownloader: end masal-1 " + downloadEnd + " duration=");
        QCOMPARE(ends.size(), 1);
        // The duration is written with a trailing "s".
        QVERIFY2(ends.first().endsWith(u's'), qPrintable(ends.first()));
        if (penFull) {
            // Only the pen-full case reaches the installer, which logs its own start and a
            // diskFull end.
            QCOMPARE(newLines("PenInstaller: start masal-1.bnf").size(), 1);
            QCOMPARE(newLines("PenInstaller: end masal-1.bnf outcome=diskFull").size(), 1);
        }
    }

    void aResetRecordsEveryBookItCouldNotBringBack()
    {
        const PenBuilder pen = m_fixture.drives.pen('E');
        // tuq-1 is served, tuq-2 has an address with no file, and tuq-3 has none. Only the last
        // two must be logged, in that order.
        serveCatalog({{"tuq-1", "Bir", File::onSite}, {"tuq-2", "İki", File::missing}, {"tuq-3", "Üç", File::none}});
        QTemporaryDir data;
        const BookCatalog books = catalog(data.filePath("books_cache.json"));
        const FactoryResetResult result = waitForTask(FactoryReset::run(
            books, *m_fixture.downloader(), [](const ResetProgress &) {}, std::make_shared<IoPenOps>(pen.root())));
        // partlyDone because one book came back and two did not.
        QVERIFY(result.partlyDone());
        QCOMPARE(newFailures(),
                 (QStringList {"activity=reset book=\"tuq-2\" title=\"İki\" kind=notFound detail=\"HTTP 404\" http=404",
                               "activity=reset book=\"tuq-3\" title=\"Üç\" kind=noUrl detail=\"Geçerli adres yok\""}));
    }

    void aResetWithoutACatalog()
    {
        const PenBuilder pen = m_fixture.drives.pen('E');
        m_fixture.server->route("/books", Response::text(500, "down", "text/plain"));
        QTemporaryDir data;
        const BookCatalog books = catalog(data.filePath("books_cache.json"));
        const FactoryResetResult result = waitForTask(FactoryReset::run(
            books, *m_fixture.downloader(), [](const ResetProgress &) {}, std::make_shared<IoPenOps>(pen.root())));
        // Without a catalog the reset leaves the pen untouched, and its failure carries no book or
        // title fields.
        QVERIFY(result.penUntouched);
        QCOMPARE(newFailures(), QStringList {"activity=reset kind=networkError detail=\"HTTP 500\" http=500"});
    }

    void anOfflineStart()
    {
        QTemporaryDir data;
        const QString cacheFile = data.filePath("books_cache.json");
        serveCatalog({{"tuq-1", "Bir", File::onSite}});
        // A successful first load writes the cache file that the offline start reads back.
        QVERIFY(std::holds_alternative<BookListLoaded>(waitForTask(catalog(cacheFile).load()).result));
        // From here the catalog answers 503, so the next load has to fall back to the cache.
        m_fixture.server->route("/books", Response::text(503, "busy", "text/plain"));

        ui::HomePageServices services;
        // The loader captures its own catalog over the same cache file.
        services.loadCatalog = [books = catalog(cacheFile)] { return books.load(); };
        services.downloader = m_fixture.downloader();
        ui::HomePageState state(services);
        waitForTask(state.loadCatalog());
        QVERIFY(state.snapshot()->fromCache);
        // Although the page shows cached books, the failed fetch is logged once with
        // activity=catalog.
        QCOMPARE(newFailures(), QStringList {"activity=catalog kind=networkError detail=\"HTTP 503\" http=503"});
    }
};

QTEST_MAIN(FailureLogTest)
#include "tst_failure_log.moc"
