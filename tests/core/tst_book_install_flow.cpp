/*
 * Runs BookInstallFlow::run end to end against an HTTPS test server, fake drives from an install
 * fixture and the real download, scan and install steps. Each test checks the result kind, the
 * failure detail, the order of progress phases, and which files end up on each pen and in the
 * cache. Before every slot, init resets the fixture, makes a fresh cancel token and clears the
 * kept reports. The run helper appends each progress report to m_reports, which phasesOf,
 * reportsOf and amountFault then read. Most tests are data-driven: a row names a setup string that
 * the body branches on, and some tests replace single Steps members with broken or cancelling ones
 * to reach the error paths.
 */
#include "install/book_install_flow.h"
#include "platform/file_system_error.h"
#include "platform/paths.h"
#include "platform/sleep.h"

#include "book_file.h"
#include "device/device_detector.h"
#include "device/pen_factory.h"
#include "file_contents.h"
#include "https_test_server.h"
#include "install_fixture.h"
#include "scoped_file_fault.h"
#include "stdout_capture.h"
#include "tmpfs_mount.h"
#include "wait_for_task.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

using namespace std::chrono_literals;
using Response = HttpsTestServer::Response;
// Registers Response with Qt's meta-type system so addColumn and QFETCH can carry it as a data
// column.
Q_DECLARE_METATYPE(HttpsTestServer::Response)

namespace {

// The result's kind, and the error's name for a failure.
QString kindOf(const BookInstallResult &result)
{
    // alreadyOnPen splits PenInstalled into two kinds, so a second install of the same book reads
    // differently from a first copy.
    if (const auto *installed = std::get_if<PenInstalled>(&result))
        return installed->alreadyOnPen ? QStringLiteral("already on the pen") : QStringLiteral("installed");
    if (std::holds_alternative<NoPenFound>(result))
        return QStringLiteral("no pen");
    // Failure kinds append the error's name, so a DownloadFailed whose error is http reads
    // "download failed: http", the form the data rows compare against.
    if (const auto *failed = std::get_if<DownloadFailed>(&result))
        return QStringLiteral("download failed: ") + downloadErrorName(failed->error);
    if (const auto *failed = std::get_if<PenInstallFailed>(&result))
        return QStringLiteral("copy failed: ") + penInstallErrorName(failed->error);
    if (std::holds_alternative<ScanFailed>(result))
        return QStringLiteral("scan failed");
    // The name comes from the nested reason's error, not from a field of the alternative itself.
    if (const auto *missed = std::get_if<NewerEditionMissed>(&result))
        return QStringLiteral("newer edition missed: ") + downloadErrorName(missed->reason.error);
    // Reached for UnexpectedError and for any alternative not matched above.
    return QStringLiteral("unexpected error");
}

// Returns the text each failure carries; the field differs by alternative. Success, NoPenFound and
// NewerEditionMissed fall through to an empty string, which the endings rows expect as "".
QString detailOf(const BookInstallResult &result)
{
    if (const auto *failed = std::get_if<DownloadFailed>(&result))
        return failed->detail;
    if (const auto *failed = std::get_if<PenInstallFailed>(&result))
        return failed->detail;
    if (const auto *failed = std::get_if<ScanFailed>(&result))
        return failed->reason;
    if (const auto *failed = std::get_if<UnexpectedError>(&result))
        return failed->what;
    return QString();
}

// Every enumerator returns, so Q_UNREACHABLE marks a value outside the enum. The names must match
// the strings in the rows' expected phase lists.
QString phaseName(BookInstallPhase phase)
{
    switch (phase) {
    case BookInstallPhase::downloading: return QStringLiteral("downloading");
    case BookInstallPhase::copying: return QStringLiteral("copying");
    case BookInstallPhase::verifying: return QStringLiteral("verifying");
    case BookInstallPhase::penSetUp: return QStringLiteral("pen set up");
    }
    Q_UNREACHABLE();
}

// The phases in the order the reports went through them; a phase seen twice
// apart shows twice.
QStringList phasesOf(const QList<BookInstallProgress> &reports)
{
    QStringList phases;
    for (const BookInstallProgress &report : reports) {
        // A name is appended only when it differs from the last one kept, so runs collapse:
        // downloading, downloading, copying, downloading gives downloading, copying, downloading.
        if (phases.isEmpty() || phases.last() != phaseName(report.phase))
            phases.append(phaseName(report.phase));
    }
    return phases;
}

// Keeps the matching reports in their original order, which amountFault relies on to spot amounts
// going back.
QList<BookInstallProgress> reportsOf(const QList<BookInstallProgress> &reports, BookInstallPhase phase)
{
    QList<BookInstallProgress> selected;
    for (const BookInstallProgress &report : reports) {
        if (report.phase == phase)
            selected.append(report);
    }
    return selected;
}

// Why the amounts of one phase are wrong, or nothing: they must never go back,
// their total must be `size`, and they must end at it.
QString amountFault(const QList<BookInstallProgress> &reports, qint64 size)
{
    // An empty list fails, so a phase that never reported cannot pass by default.
    if (reports.isEmpty())
        return QStringLiteral("no reports");
    // For size S, the reports {0,S},{100,S},{S,S} pass; {0,S},{50,S},{40,S} give "report 2 goes
    // back"; and {0,S},{S-1,S} give "ends at S-1".
    for (qsizetype i = 0; i < reports.size(); ++i) {
        if (reports[i].total != size)
            return QStringLiteral("report %1 has another total").arg(i);
        if (i > 0 && reports[i].done < reports[i - 1].done)
            return QStringLiteral("report %1 goes back").arg(i);
    }
    if (reports.last().done != size)
        return QStringLiteral("ends at %1").arg(reports.last().done);
    return QString();
}

// A step that fails with an unexpected error after a wait, as a real one would.
template <typename T>
QCoro::Task<T> brokenStep()
{
    // Suspends before throwing, so the exception leaves a resumed coroutine and reaches the flow
    // through the awaited task, as it would from a step that does I/O first.
    co_await platform::sleepFor(1ms);
    throw std::runtime_error("kaput");
}

} // namespace

// QTest calls init before each private slot, so the members below are shared across slots but
// rebuilt for every test function and data row.
class BookInstallFlowTest : public QObject
{
    Q_OBJECT

private:
    InstallFixture m_install;
    // m_bytes is built once from m_recipe, so the served file, the pen copy and every comparison
    // use the same bytes.
    const bookfile::Recipe m_recipe = bookfile::wellFormed(42, 300000);
    const QByteArray m_bytes = bookfile::bytes(m_recipe);
    // Shared with the flow and with cancelling lambdas; init replaces it so a cancel in one test
    // does not carry into the next.
    std::shared_ptr<CancelToken> m_token;
    // Filled by run's callback and cleared in init; read by phasesOf and reportsOf.
    QList<BookInstallProgress> m_reports;

    RemoteBook book() const
    {
        RemoteBook b;
        b.id = QStringLiteral("masal-1");
        b.title = QStringLiteral("Masal Ormanı");
        // Points at the /masal.bnf route, which serveBook or a data row sets before the run.
        b.bnfUrl = m_install.server->url(QStringLiteral("/masal.bnf")).toString();
        return b;
    }

    BookInstallFlow::Steps realSteps() const
    {
        // The downloader is bound to the "books" folder, which is why inCache looks under books/.
        return BookInstallFlow::steps(m_install.downloader(QStringLiteral("books")));
    }

    // Runs the flow to its end; every report is kept and then handed to `onReport`.
    BookInstallResult run(BookInstallFlow::Steps steps, std::function<void(const BookInstallProgress &)> onReport = {})
    {
        // waitForTask blocks until the flow's coroutine finishes; onReport is moved into the
        // lambda so it lives as long as the flow.
        return waitForTask(BookInstallFlow::run(
            book(), std::move(steps),
            [this, onReport = std::move(onReport)](const BookInstallProgress &report) {
                // Each report is kept before onReport sees it, so a callback that cancels or plugs
                // in a drive acts with that report already recorded.
                m_reports.append(report);
                if (onReport)
                    onReport(report);
            },
            m_token));
    }

    void serveBook()
    {
        HttpsTestServer::File file;
        file.content = m_bytes;
        // The update test serves this same entity tag again for its "unchanged" row, and a
        // different one for the newer edition.
        file.etag = "\"v1\"";
        m_install.server->route("/masal.bnf", Response::fromFile(file));
    }

    // A drive with a file of the user's: no pen (an empty one would be a fresh pen).
    void plainStick(QChar letter) { m_install.drives.file(letter, QStringLiteral("odev.txt"), "ödev"); }

    QString onPen(QChar letter, const QString &name = QStringLiteral("masal-1.bnf")) const
    {
        // The book's file sits in the EBOOK folder under the drive's root, named from the book id
        // unless another name is given.
        return m_install.drives.root(letter) + QStringLiteral("EBOOK/") + name;
    }
    QString inCache(const QString &name) const { return m_install.cache->filePath(QStringLiteral("books/") + name); }

    // The book's file is on the pens of `letters` and on no other; no drive holds a half copy.
    void checkPens(const QString &letters) const
    {
        // Only drives D, E and F are checked; a letter not in `letters` must have no file of that
        // name.
        for (QChar letter : QStringLiteral("DEF")) {
            QCOMPARE(QFileInfo(onPen(letter)).isFile(), letters.contains(letter));
            if (letters.contains(letter))
                QCOMPARE(contentOf(onPen(letter)), m_bytes);
            // A leftover .part file would mean an interrupted copy was left behind.
            QVERIFY(!QFileInfo::exists(onPen(letter, QStringLiteral("masal-1.bnf.part"))));
        }
    }

private slots:
    void init()
    {
        // On failure, the server's error text explains why the fixture could not reset.
        QVERIFY2(m_install.reset(), qPrintable(m_install.server->errorString()));
        m_token = std::make_shared<CancelToken>();
        m_reports.clear();
    }

    void copiesOntoTheFirstPenOfTheScanReportingEachPhase()
    {
        serveBook();
        // D holds only a user file, and F is made before E; E must still be chosen, so the pick
        // follows the scan's order rather than the order the pens were created.
        plainStick('D');
        m_install.drives.pen('F').listed({});
        m_install.drives.pen('E').listed({});

        const BookInstallResult result = run(realSteps());
        QCOMPARE(kindOf(result), QStringLiteral("installed"));
        checkPens(QStringLiteral("E"));

        // The pens are already listed, so no "pen set up" phase is expected.
        QCOMPARE(phasesOf(m_reports), (QStringList {"downloading", "copying", "verifying"}));
        const qint64 size = m_bytes.size();
        const QList<BookInstallProgress> download = reportsOf(m_reports, BookInstallPhase::downloading);
        const QList<BookInstallProgress> copy = reportsOf(m_reports, BookInstallPhase::copying);
        const QList<BookInstallProgress> check = reportsOf(m_reports, BookInstallPhase::verifying);
        QVERIFY2(amountFault(download, size).isEmpty(), qPrintable(amountFault(download, size)));
        QVERIFY2(amountFault(copy, size).isEmpty(), qPrintable(amountFault(copy, size)));
        QVERIFY2(amountFault(check, size).isEmpty(), qPrintable(amountFault(check, size)));
        // Only the copy and verify phases are required to start at 0; the download's first amount
        // is left unchecked.
        QCOMPARE(copy.first(), (BookInstallProgress {BookInstallPhase::copying, 0, size}));
        QCOMPARE(check.first(), (BookInstallProgress {BookInstallPhase::verifying, 0, size}));
    }

    // The pen holds the edition in the cache and the site has a newer one: only
    // the site's "unchanged" makes the pen's edition the book; a newer one that
    // could not be had leaves the pen as it was, and says so.
    void anUpdateThatCannotFetchTheNewEditionSaysSo_data()
    {
        QTest::addColumn<Response>("site");
        QTest::addColumn<QString>("kind");
        // A different recipe size gives the newer edition bytes that differ from m_bytes.
        const QByteArray newer = bookfile::bytes(bookfile::wellFormed(42, 350000));
        Response cut = Response::fromFile({.content = newer, .etag = "\"v2\""});
        // Each response is cut after 100000 body bytes, so every attempt breaks partway through
        // the newer file.
        cut.cutAfterBodyBytes = 100000;
        QTest::addRow("every connection cut") << cut << "newer edition missed: network";
        QTest::addRow("server error") << Response::text(500, "nope") << "newer edition missed: http";
        // Same bytes and tag as serveBook, which is the only row the test expects to count as the
        // book already on the pen.
        QTest::addRow("unchanged") << Response::fromFile({.content = m_bytes, .etag = "\"v1\""})
                                   << "already on the pen";
    }
    void anUpdateThatCannotFetchTheNewEditionSaysSo()
    {
        QFETCH(Response, site);
        QFETCH(QString, kind);
        serveBook();
        m_install.drives.pen('E').listed({});
        // The first run puts the first edition on E and in the cache, so the second run is an
        // update.
        QCOMPARE(kindOf(run(realSteps())), QStringLiteral("installed"));

        m_install.server->route("/masal.bnf", site);
        QCOMPARE(kindOf(run(realSteps())), kind);
        // In every row the pen still holds exactly m_bytes and no .part file.
        checkPens(QStringLiteral("E"));
    }

    // Two books whose identifiers a careless name would fold into one file, on a
    // pen whose file system does not tell letter case apart: each keeps a file of
    // its own, in the cache and on the pen.
    void distinctBooksNeverShareAFile_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Each row's two identifiers differ, but a name that maps characters or ignores case could
        // turn them into one file.
        QTest::addRow("slash and underscore") << "a/b"
                                              << "a_b";
        QTest::addRow("turkish letters") << QString::fromUtf8("çiçek") << QString::fromUtf8("şişek");
        QTest::addRow("letter case") << "Masal"
                                     << "masal";
        QTest::addRow("device name") << "CON"
                                     << "con";
    }
    void distinctBooksNeverShareAFile()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        m_install.drives.pen('E').listed({});
        const BookInstallFlow::Steps steps = realSteps();
        QMap<QString, QByteArray> installed;
        for (const QString &id : {first, second}) {
            // The first book gets recipe 1 and route /0.bnf, the second recipe 2 and /1.bnf,
            // because installed.size() grows by one per loop.
            const QByteArray bytes = bookfile::bytes(bookfile::wellFormed(quint32(installed.size() + 1), 20000));
            const QString path = QStringLiteral("/%1.bnf").arg(installed.size());
            m_install.server->route(path.toLatin1(), Response::fromFile({.content = bytes}));
            RemoteBook remote = book();
            remote.id = id;
            remote.bnfUrl = m_install.server->url(path).toString();
            // The flow is run directly with a no-op callback, since this test keeps no reports.
            QCOMPARE(kindOf(waitForTask(BookInstallFlow::run(
                         remote, steps, [](const BookInstallProgress &) {}, m_token))),
                     QStringLiteral("installed"));
            // Keyed by the flow's file name, so two identical names would leave one entry and fail
            // the check below.
            installed.insert(PenInstaller::fileName(id), bytes);
        }
        // Lower-cased because the pen does not tell case apart; two names differing only in case
        // would count as one.
        QCOMPARE(QSet<QString>({installed.firstKey().toLower(), installed.lastKey().toLower()}).size(), 2);
        for (auto file = installed.constBegin(); file != installed.constEnd(); ++file) {
            QVERIFY(!isWindowsDeviceName(file.key()));
            // Each file holds its own book's bytes, both on the pen and in the cache.
            QCOMPARE(contentOf(onPen('E', file.key())), file.value());
            QCOMPARE(contentOf(inCache(file.key())), file.value());
        }
    }

    void endings_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QStringList>("phases");
        QTest::addColumn<QString>("landsOn");
        QTest::addColumn<bool>("bookInCache");

        // Rows without verification stop after the copy phase, or the copy is never verified.
        const QStringList both {"downloading", "copying"};
        const QStringList all {"downloading", "copying", "verifying"};
        // The pen already has the same bytes under "Book 1.bnf", so nothing is written under the
        // book's own name and no verify phase follows.
        QTest::addRow("the book on the pen under another name") << "on pen"
                                                                << "already on the pen"
                                                                << "" << both << "" << true;
        QTest::addRow("no drive") << ""
                                  << "no pen"
                                  << "" << QStringList {"downloading"} << "" << true;
        QTest::addRow("a plain stick is no pen") << "stick"
                                                 << "no pen"
                                                 << "" << QStringList {"downloading"} << "" << true;
        // E appears only from the progress callback, after the first scan has found no pen.
        QTest::addRow("a pen plugged in during the download") << "late pen"
                                                              << "installed"
                                                              << "" << all << "E" << true;
        // A bare drive counts as a fresh pen and is set up before the download starts.
        QTest::addRow("a fresh pen is set up first")
            << "fresh"
            << "installed"
            << "" << QStringList {"pen set up", "downloading", "copying", "verifying"} << "E" << true;
        QTest::addRow("a fresh pen plugged in during the download is set up before the copy")
            << "late fresh pen"
            << "installed"
            << "" << QStringList {"downloading", "pen set up", "copying", "verifying"} << "E" << true;
        // The download fails before any report, so the phase list is empty and nothing stays in
        // the cache.
        QTest::addRow("the server answers 503") << "503"
                                                << "download failed: http"
                                                << "HTTP 503" << QStringList() << "" << false;
        // "*" asks only that some detail is given, without fixing its text.
        QTest::addRow("a folder holds the book's name on the pen") << "blocked"
                                                                   << "copy failed: copyFailed"
                                                                   << "*" << all << "" << true;
    }
    void endings()
    {
        QFETCH(QString, setup);
        QFETCH(QString, kind);
        QFETCH(QString, detail);
        QFETCH(QStringList, phases);
        QFETCH(QString, landsOn);
        QFETCH(bool, bookInCache);

        // The 503 row still lists a pen, so the failure can only come from the server.
        if (setup == QLatin1String("503"))
            m_install.server->route("/masal.bnf", Response::text(503, "busy", "text/plain"));
        else
            serveBook();
        if (setup == QLatin1String("on pen"))
            m_install.drives.pen('E').listed({}).book(QStringLiteral("Book 1.bnf"), m_recipe);
        else if (setup == QLatin1String("stick"))
            plainStick('D');
        else if (setup == QLatin1String("blocked"))
            m_install.drives.pen('E').listed({}).folder(QStringLiteral("EBOOK/masal-1.bnf"));
        else if (setup == QLatin1String("503"))
            m_install.drives.pen('E').listed({});
        else if (setup == QLatin1String("fresh"))
            m_install.drives.drive('E');

        // Once E's root exists the callback returns, so a late drive is created only once, on the
        // first report, which is a downloading one. That is why "late fresh pen" expects "pen set
        // up" after "downloading".
        const BookInstallResult result = run(realSteps(), [&](const BookInstallProgress &) {
            if (QFileInfo::exists(m_install.drives.root('E')))
                return;
            if (setup == QLatin1String("late pen"))
                m_install.drives.pen('E').listed({});
            else if (setup == QLatin1String("late fresh pen"))
                m_install.drives.drive('E');
        });
        QCOMPARE(kindOf(result), kind);
        if (detail == QLatin1String("*"))
            QVERIFY(!detailOf(result).isEmpty());
        else
            QCOMPARE(detailOf(result), detail);
        QCOMPARE(phasesOf(m_reports), phases);
        checkPens(landsOn);
        // The copy already on the pen under another name is left with its bytes intact.
        if (setup == QLatin1String("on pen"))
            QCOMPARE(contentOf(onPen('E', QStringLiteral("Book 1.bnf"))), m_bytes);
        // A fresh pen has the folders the factory reset would have made.
        if (setup.contains(QLatin1String("fresh"))) {
            // Every folder in penFolders must exist under E's root, as a directory.
            for (QLatin1String folder : penFolders)
                QVERIFY2(QFileInfo(m_install.drives.root('E') + folder).isDir(), folder.data());
        }
        // What was downloaded stays for the next try.
        QCOMPARE(QFileInfo::exists(inCache(QStringLiteral("masal-1.bnf"))), bookInCache);
    }

    // A pen that cannot take the book says so before a byte is downloaded.
    void refusedBeforeTheDownload_data()
    {
        QTest::addColumn<QString>("pen");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("detail");

        // Each detail is a prefix of a Turkish message; the test matches it with startsWith
        // because the rest varies.
        QTest::addRow("no book folder") << "no book folder"
                                        << "copy failed: notOidPen"
                                        << "EBOOK klasörü yok";
        QTest::addRow("a fresh pen whose folders cannot be made") << "unwritable fresh pen"
                                                                  << "copy failed: copyFailed"
                                                                  << "Klasör oluşturulamadı: ";
        QTest::addRow("too little room for the catalog's size") << "small"
                                                                << "copy failed: diskFull"
                                                                << "5.0 MB gerekli, ";
    }
    void refusedBeforeTheDownload()
    {
        QFETCH(QString, pen);
        QFETCH(QString, kind);
        QFETCH(QString, detail);

        serveBook();
        RemoteBook wanted = book();
        // The catalog says 5 MB, more than the 2 MiB mount below, so room can be judged before
        // downloading.
        wanted.sizeMb = 5;
        std::unique_ptr<TmpfsMount> small;
        std::optional<ScopedFileFault> fault;
        if (pen == QLatin1String("no book folder")) {
            // A device file is present but there is no EBOOK folder.
            m_install.drives.file(
                'E', QStringLiteral("zuvo/device.json"),
                R"({"deviceId":"P-1","model":"ZUVO","fwVersion":"1","createdAt":"2024-03-01T00:00:00Z"})");
        } else if (pen == QLatin1String("unwritable fresh pen")) {
            // drive('E') makes a bare drive, and the fault makes folder creation under it fail
            // with an access-denied code.
            fault.emplace(FileFault {.step = platform::FileStep::CreateFolder,
                                     .osCode = accessDeniedCode,
                                     .under = m_install.drives.drive('E')});
        } else {
            QString whyNot;
            // The mount may not be available on this machine; the test is then skipped with the
            // reason.
            small = TmpfsMount::create(2 * 1024 * 1024, &whyNot);
            if (!small)
                QSKIP(qPrintable(whyNot));
            PenBuilder(small->path()).listed({});
            // E in the drives folder becomes a link to the small mount, so the pen sits on a file
            // system of limited size.
            QVERIFY(QFile::link(small->path(), m_install.drives.folder() + QStringLiteral("/E")));
        }

        const BookInstallResult result = waitForTask(BookInstallFlow::run(
            wanted, realSteps(), [this](const BookInstallProgress &report) { m_reports.append(report); }, m_token));
        QCOMPARE(kindOf(result), kind);
        QVERIFY2(detailOf(result).startsWith(detail), qPrintable(detailOf(result)));
        // No reports and no server requests show that the refusal came before any download
        // started.
        QVERIFY(m_reports.isEmpty());
        QVERIFY(m_install.server->requests().isEmpty());
        checkPens(QString());
    }

    // A fault of a step is neither the network's nor the pen's: it ends the
    // flow as an error of its own, with a line for support. A scan that fails
    // is not "no pen": the pen may well be there.
    void faultsAndFailedScansAreToldApart_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("logged");

        // `logged` is a prefix of a line expected on standard output; each step adds its own
        // context before the exception text.
        QTest::addRow("a fault of the download") << "download"
                                                 << "unexpected error"
                                                 << "kaput"
                                                 << "BookInstallFlow: indirme masal-1: beklenmeyen hata: kaput";
        QTest::addRow("a fault of the scan") << "scan"
                                             << "unexpected error"
                                             << "kaput"
                                             << "BookInstallFlow: tarama: beklenmeyen hata: kaput";
        QTest::addRow("a fault of the copy") << "copy"
                                             << "unexpected error"
                                             << "kaput"
                                             << "BookInstallFlow: kopyalama masal-1: beklenmeyen hata: kaput";
        QTest::addRow("drives that cannot be read") << "unreadable drives"
                                                    << "scan failed"
                                                    << "Sürücüler okunamadı: Permission denied"
                                                    << "BookInstallFlow: kalem taranamadı: Sürücüler okunamadı";
    }
    void faultsAndFailedScansAreToldApart()
    {
        QFETCH(QString, step);
        QFETCH(QString, kind);
        QFETCH(QString, detail);
        QFETCH(QString, logged);

        serveBook();
        m_install.drives.pen('E').listed({});
        BookInstallFlow::Steps steps = realSteps();
        if (step == QLatin1String("download"))
            steps.download = [](auto...) { return brokenStep<DownloadResult>(); };
        else if (step == QLatin1String("scan"))
            steps.scanPens = [] { return brokenStep<QList<DetectedZuvoDevice>>(); };
        else if (step == QLatin1String("copy"))
            steps.install = [](auto...) { return brokenStep<PenInstallResult>(); };
        else
            steps.scanPens = []() -> QCoro::Task<QList<DetectedZuvoDevice>> {
                co_await platform::sleepFor(1ms);
                // Errno 13 with its system text; the expected detail joins the message and that
                // text with ": ".
                throw platform::FileSystemError(QStringLiteral("Sürücüler okunamadı"), QStringLiteral("/media"), 13,
                                                QStringLiteral("Permission denied"));
            };

        // Capture starts before the run so the flow's log lines are collected.
        StdoutCapture output;
        const BookInstallResult result = run(std::move(steps));
        const QStringList lines = output.lines();
        QCOMPARE(kindOf(result), kind);
        QCOMPARE(detailOf(result), detail);
        // On failure, all captured lines are printed to show what was logged instead.
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(logged); }),
                 qPrintable(lines.join(u'\n')));
        checkPens(QString());
    }

    void cancelAtEachPhase_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("phases");
        QTest::addColumn<QString>("leftInCache");

        // A cancelled download leaves its .part file in the cache, not the finished file.
        QTest::addRow("the download") << "download"
                                      << "download failed: cancelled" << QStringList {"downloading"}
                                      << "masal-1.bnf.part";
        // The token is cancelled inside the second scan, so the copy is the first step to see it
        // and the download has already completed.
        QTest::addRow("the scan: the copy gets the cancelled token")
            << "scan"
            << "copy failed: cancelled" << QStringList {"downloading", "copying"} << "masal-1.bnf";
        QTest::addRow("the copy") << "copy"
                                  << "copy failed: cancelled" << QStringList {"downloading", "copying"}
                                  << "masal-1.bnf";
    }
    void cancelAtEachPhase()
    {
        QFETCH(QString, during);
        QFETCH(QString, kind);
        QFETCH(QStringList, phases);
        QFETCH(QString, leftInCache);

        serveBook();
        m_install.drives.pen('E').listed({});
        BookInstallFlow::Steps steps = realSteps();
        if (during == QLatin1String("scan")) {
            // The scan after the download; the first one looks at the pen before it.
            steps.scanPens = [token = m_token, scans = std::make_shared<int>(0)]() {
                if (++*scans == 2)
                    token->cancel();
                // The real scan still runs, so the flow receives genuine drive results.
                return DeviceDetector::scanDrives();
            };
        }
        // The scan row also maps to downloading here, but the callback below never cancels for
        // that row.
        const BookInstallPhase cancelIn =
            during == QLatin1String("copy") ? BookInstallPhase::copying : BookInstallPhase::downloading;

        const BookInstallResult result = run(std::move(steps), [&](const BookInstallProgress &report) {
            // Some bytes have moved, so the transfer is truly under way.
            if (during != QLatin1String("scan") && report.phase == cancelIn && report.done > 0)
                m_token->cancel();
        });
        QCOMPARE(kindOf(result), kind);
        // Every cancelled row carries the same Turkish detail, whichever step noticed the cancel.
        QCOMPARE(detailOf(result), QStringLiteral("Durduruldu"));
        QCOMPARE(phasesOf(m_reports), phases);
        checkPens(QString());
        // The cancelled .part file or the finished download stays in the cache, as each row names.
        QVERIFY(QFileInfo::exists(inCache(leftInCache)));
    }
};

// QTEST_MAIN builds the application object and main() that runs every slot.
QTEST_MAIN(BookInstallFlowTest)
#include "tst_book_install_flow.moc"
