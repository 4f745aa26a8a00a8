/*
 * Tests the book detail dialog on two levels. The first covers the pure functions and the State
 * that turn install results and progress reports into messages, tones, buttons and redraws. The
 * second drives whole dialogs by clicks against the fixture's server, its simulated drives and
 * injected file faults. The State tests feed reports with explicit millisecond times, so the
 * timing rules are checked without waiting. Each dialog test starts from a fixture that init()
 * resets and cleanup() tears down, and reads its results from widgets, files on the simulated pens
 * and the server's request log.
 */
#include "ui/transfer/book_detail_dialog.h"

#include "ui/widgets/rounded_progress_bar.h"

#include "book_file.h"
#include "device/pen_factory.h"
#include "dialog_fixture.h"
#include "file_contents.h"
#include "https_test_server.h"
#include "scoped_file_fault.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cerrno>

using namespace std::chrono_literals;
using namespace ui::book_detail;
using namespace ui::transfer;
using Response = HttpsTestServer::Response;
// These types travel in QTest data columns, and each column type must be known to the meta-type
// system.
Q_DECLARE_METATYPE(ui::transfer::Tone)
Q_DECLARE_METATYPE(ui::book_detail::Action)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Passed to the dialog and to outcomeOf(); the expected messages that name a support address spell
// this same one, so the two must stay equal.
const QString email = QStringLiteral("destek@zuvo.example.com");
constexpr qint64 MiB = 1024 * 1024;

// A state after the given steps, as the flow would leave it.
State stateWith(Phase phase, bool canRetry = false)
{
    // Each phase builds on the one before: verifying goes through startRun, startCopy and
    // startVerify, while done goes through startRun and finish only. The copy and verify totals of
    // 1000 are what progressLinePerPhase expects.
    State state;
    if (phase != Phase::idle)
        state.startRun();
    if (phase == Phase::copying || phase == Phase::verifying)
        state.startCopy(1000);
    if (phase == Phase::verifying)
        state.startVerify(1000);
    // Only canRetry matters to the tests that use done; messageViewShowsTheMessage overwrites the
    // message and tone afterwards.
    if (phase == Phase::done)
        state.finish({QStringLiteral("x"), Tone::error, canRetry});
    return state;
}

// Sends a key to whatever has the focus inside the dialog, as a user's key would go.
void pressEscape(ui::ModalOverlay *dialog)
{
    QWidget *target = QApplication::focusWidget();
    // The key goes to the focused widget only when that widget is the dialog or lies inside it;
    // otherwise it goes to the dialog itself, so focus left elsewhere cannot swallow the Escape.
    QTest::keyClick(target && (target == dialog || dialog->isAncestorOf(target)) ? target : dialog, Qt::Key_Escape);
}

} // namespace

// Dialogs open on the fixture's window, which takeDown replaces in one test. m_installedCalls
// counts the default onInstalled callback and is reset in init().
class BookDetailDialogTest : public QObject
{
    Q_OBJECT

private:
    DialogFixture m_fixture;
    const bookfile::Recipe m_spec = bookfile::wellFormed(42, 300000);
    // Derived once from the recipe and used both as the server's content and as the bytes a
    // finished install must leave on the pen.
    const QByteArray m_bytes = bookfile::bytes(m_spec);
    int m_installedCalls = 0;

    // An empty path gives a book without a file URL, the noUrl case; any other path is resolved
    // against the fixture's server.
    RemoteBook book(const QString &path = QStringLiteral("/masal.bnf")) const
    {
        RemoteBook b;
        b.id = QStringLiteral("masal-1");
        b.title = QStringLiteral("Masal Ormanı");
        b.age = QStringLiteral("3-6");
        b.language = QStringLiteral("TR");
        b.sizeMb = 0.3;
        b.bnfUrl = path.isEmpty() ? QString() : m_fixture.server->url(path).toString();
        return b;
    }

    ui::BookDetailDialog *open(const RemoteBook &remote, std::function<void()> onInstalled = {})
    {
        // Without a callback of the test's own, installs are only counted.
        if (!onInstalled)
            onInstalled = [this] { ++m_installedCalls; };
        // The downloader comes from the fixture with "books";
        // takenDownMidFlowStopsAndDropsItsResults later finds the partial file under books/ in the
        // fixture's cache.
        auto *dialog = new ui::BookDetailDialog(
            m_fixture.window.get(), remote, m_fixture.downloader(QStringLiteral("books")), onInstalled, nullptr, email);
        dialog->open();
        return dialog;
    }

    // The book file with honest range handling.
    Response bookResponse() const
    {
        // Served with the ETag "v1", which the retry test expects back in If-None-Match when the
        // cached download is checked again.
        HttpsTestServer::File file;
        file.content = m_bytes;
        file.etag = "\"v1\"";
        return Response::fromFile(file);
    }
    void serveBook(const Response &response) { m_fixture.server->route("/masal.bnf", response); }
    void serveBook() { serveBook(bookResponse()); }

    static bool waitDone(ui::BookDetailDialog *dialog)
    {
        // A false return after 15 s fails the caller's QVERIFY instead of hanging the run.
        return QTest::qWaitFor([dialog] { return dialog->state().phase == Phase::done; }, 15000);
    }

private slots:
    void init()
    {
        // When the reset fails, the server's error string explains why.
        QVERIFY2(m_fixture.reset(), qPrintable(m_fixture.server->errorString()));
        m_installedCalls = 0;
    }
    void cleanup() { m_fixture.tearDown(); }

    // Each row gives a result kind, its error enum as an int, a detail, and the message, tone and
    // retry flag that outcomeOf must produce. The detail appears in the message for some errors
    // (HTTP 503, both disk-full cases, fileSystem, notOidPen, copyFailed, scan) and not for others
    // such as notFound, unreachable or penRemoved.
    void outcomes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<bool>("canRetry");

        // DownloadError and PenInstallError share one int column; outcomes() casts back according
        // to kind.
        const auto download = [](DownloadError e) { return int(e); };
        // A book without a file is the one download error that offers no retry.
        QTest::addRow("noUrl") << "download" << download(DownloadError::noUrl) << "Geçerli adres yok"
                               << "Bu kitabın dosyası henüz hazır değil." << Tone::error << false;
        QTest::addRow("notFound") << "download" << download(DownloadError::notFound) << "HTTP 404"
                                  << "Kitap dosyası sunucuda bulunamadı. Lütfen daha sonra tekrar dene." << Tone::error
                                  << true;
        QTest::addRow("http") << "download" << download(DownloadError::http) << "HTTP 503"
                              << "Sunucu şu an yanıt vermiyor (HTTP 503). Daha sonra tekrar dene." << Tone::error
                              << true;
        QTest::addRow("unreachable") << "download" << download(DownloadError::unreachable) << "Connection refused"
                                     << "Kitap sunucusuna bağlanılamadı. İnternet bağlantını kontrol edip tekrar dene. "
                                        "Sorun sürerse destek@zuvo.example.com adresine yaz."
                                     << Tone::error << true;
        QTest::addRow("network")
            << "download" << download(DownloadError::network) << "kesildi"
            << "İndirme yarıda kesildi. İnternet bağlantını kontrol edip tekrar dene; kaldığı yerden devam edecek."
            << Tone::error << true;
        QTest::addRow("diskFull") << "download" << download(DownloadError::diskFull) << "80 MB gerekli, 12 MB boş"
                                  << "Bilgisayarda yeterli boş alan yok (80 MB gerekli, 12 MB boş)." << Tone::error
                                  << true;
        QTest::addRow("invalidFile")
            << "download" << download(DownloadError::invalidFile) << "imza yok"
            << "İndirilen dosya geçerli bir ZUVO kitabı değil. Sorun sürerse destek@zuvo.example.com adresine yaz."
            << Tone::error << true;
        // Stopping is not an error: both the download and the copy cancellation carry the info
        // tone.
        QTest::addRow("download cancelled")
            << "download" << download(DownloadError::cancelled) << "Durduruldu"
            << "İndirme durduruldu. Tekrar başlatınca kaldığı yerden devam eder." << Tone::info << true;
        QTest::addRow("fileSystem") << "download" << download(DownloadError::fileSystem) << "Erişim engellendi"
                                    << "Dosya bilgisayara kaydedilemedi (Erişim engellendi)." << Tone::error << true;

        const auto pen = [](PenInstallError e) { return int(e); };
        QTest::addRow("penMissing") << "pen" << pen(PenInstallError::penMissing) << "Kalem takılı değil"
                                    << "Kalem bulunamadı. Kalemi takıp tekrar dene." << Tone::error << true;
        QTest::addRow("notOidPen") << "pen" << pen(PenInstallError::notOidPen) << "EBOOK klasörü yok"
                                   << "Takılı cihaz ZUVO kalemi olarak tanınamadı (EBOOK klasörü yok)." << Tone::error
                                   << true;
        QTest::addRow("pen diskFull") << "pen" << pen(PenInstallError::diskFull) << "9.5 MB gerekli, 2.0 MB boş"
                                      << "Kalemde yeterli boş alan yok (9.5 MB gerekli, 2.0 MB boş)." << Tone::error
                                      << true;
        QTest::addRow("penRemoved")
            << "pen" << pen(PenInstallError::penRemoved) << "No such file"
            << "Kopyalama sırasında kalem çıkarıldı. Kalemi takıp tekrar dene; kitap yeniden indirilmeyecek."
            << Tone::error << true;
        QTest::addRow("copy cancelled") << "pen" << pen(PenInstallError::cancelled) << "Durduruldu"
                                        << "Kopyalama durduruldu. Kalemde yarım dosya bırakılmadı." << Tone::info
                                        << true;
        QTest::addRow("copyFailed") << "pen" << pen(PenInstallError::copyFailed) << "Kopyalanan dosya doğrulanamadı"
                                    << "Kaleme yazılamadı (Kopyalanan dosya doğrulanamadı)." << Tone::error << true;

        // Rows of these kinds carry 0 as their error, and outcomes() does not read it for them.
        QTest::addRow("no pen") << "none" << 0 << ""
                                << "Kitap bilgisayara indirildi ama kalem takılı değil.\n"
                                   "Kalemi takıp \"Tekrar dene\"ye bas; kitap yeniden indirilmeyecek."
                                << Tone::info << true;
        QTest::addRow("already on the pen") << "already" << 0 << ""
                                            << "Bu kitap kalemde zaten var." << Tone::success << false;
        QTest::addRow("installed") << "installed" << 0 << ""
                                   << "Masal Ormanı kaleme yüklendi.\nKalemi bilgisayardan güvenle çıkarabilirsin."
                                   << Tone::success << false;
        QTest::addRow("the drives could not be scanned")
            << "scan" << 0 << "Sürücüler okunamadı: Permission denied"
            << "Kalem taranamadı (Sürücüler okunamadı: Permission denied)." << Tone::error << true;
        QTest::addRow("a fault of the program") << "fault" << 0 << "std::bad_alloc"
                                                << "Beklenmeyen bir hata oluştu." << Tone::error << true;
        // A newer edition that failed to download is a warning: a line saying the pen's edition is
        // unchanged comes first, followed by the message of the download error. The detail "Zaman
        // aşımı" itself is not shown.
        QTest::addRow("the pen's edition stays, the newer one not had")
            << "newer missed" << int(DownloadError::unreachable) << "Zaman aşımı"
            << "Yeni sürüm indirilemedi; kalemdeki sürüm değişmedi.\nKitap sunucusuna bağlanılamadı. İnternet "
               "bağlantını kontrol edip tekrar dene. Sorun sürerse destek@zuvo.example.com adresine yaz."
            << Tone::warning << true;
    }
    void outcomes()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QFETCH(QString, detail);
        QFETCH(QString, message);
        QFETCH(Tone, tone);
        QFETCH(bool, canRetry);

        // Starts as PenInstalled, with its flag set only for "already"; "installed" keeps this
        // value, and every other kind is replaced below.
        BookInstallResult result = PenInstalled {kind == QLatin1String("already")};
        if (kind == QLatin1String("download"))
            result = DownloadFailed {DownloadError(error), detail};
        else if (kind == QLatin1String("pen"))
            result = PenInstallFailed {PenInstallError(error), detail};
        else if (kind == QLatin1String("none"))
            result = NoPenFound {};
        else if (kind == QLatin1String("scan"))
            result = ScanFailed {detail};
        else if (kind == QLatin1String("fault"))
            result = UnexpectedError {detail};
        else if (kind == QLatin1String("newer missed"))
            result = NewerEditionMissed {{DownloadError(error), detail}};
        // Outcome is compared whole, so a wrong tone or retry flag fails just as a wrong text
        // does.
        QCOMPARE(outcomeOf(result, QStringLiteral("Masal Ormanı"), email), (Outcome {message, tone, canRetry}));
    }

    // amount: a percent and both sizes when the total is known and above zero, only the received
    // size without a total. A fraction of -1 stands for none. The 11 MB row shows no decimal,
    // while 3.4 MB and 0.0 MB show one.
    void progressTexts_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("fraction");

        // 11534336 of 31457280 bytes is 11 MiB of 30 MiB, 36.7 %, shown as 36: the percent rounds
        // down, as the 999-of-1000 row shows with 99.
        QTest::addRow("known total") << qint64(11534336) << std::optional<qint64>(31457280) << "36%  •  11 MB / 30 MB"
                                     << 11534336.0 / 31457280;
        QTest::addRow("unknown total") << qint64(3565158) << std::optional<qint64>() << "3.4 MB" << -1.0;
        // A total of 0 shows both sizes but no percent and no fraction.
        QTest::addRow("total of 0") << qint64(0) << std::optional<qint64>(0) << "0.0 MB / 0.0 MB" << -1.0;
        QTest::addRow("rounded down") << qint64(999) << std::optional<qint64>(1000) << "99%  •  0.0 MB / 0.0 MB"
                                      << 0.999;
        QTest::addRow("complete") << qint64(31457280) << std::optional<qint64>(31457280) << "100%  •  30 MB / 30 MB"
                                  << 1.0;
    }
    void progressTexts()
    {
        QFETCH(qint64, received);
        QFETCH(std::optional<qint64>, total);
        QFETCH(QString, amount);
        QFETCH(double, fraction);
        QCOMPARE(progressAmount(received, total), amount);
        QCOMPARE(progressFraction(received, total).value_or(-1.0), fraction);
    }

    // Counts the reports for which State::progress returns true while done climbs from 0 to the
    // total in the given steps.
    void progressRedrawsOncePerPercent_data()
    {
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<int>("redraws");

        // 100000 in steps of 100 is 1001 reports but only 101 whole percents, 0 through 100.
        QTest::addRow("1000 steps of a known total") << std::optional<qint64>(100000) << qint64(100) << 101;
        // 0, 250, 500, 750 and 1000 of 1000: five reports, each on a new percent.
        QTest::addRow("steps larger than a percent") << std::optional<qint64>(1000) << qint64(250) << 5;
        QTest::addRow("unknown total: every call") << std::optional<qint64>() << qint64(100) << 1001;
        // The loop still makes 1001 reports up to 100000, and none of them redraws.
        QTest::addRow("total of 0: none") << std::optional<qint64>(0) << qint64(100) << 0;
    }
    void progressRedrawsOncePerPercent()
    {
        QFETCH(std::optional<qint64>, total);
        QFETCH(qint64, step);
        QFETCH(int, redraws);

        // Reports far apart in time: only the percent rule holds them back.
        State state = stateWith(Phase::downloading);
        // Without a positive total the loop runs to 100000, so the unknown-total and zero-total
        // rows see 1001 reports.
        const qint64 end = total && *total > 0 ? *total : 100000;
        int count = 0;
        qint64 now = 0;
        // Each report comes 1000 ms after the last, well past the redraw interval.
        for (qint64 done = 0; done <= end; done += step, now += 1000)
            count += state.progress(done, total, now) ? 1 : 0;
        QCOMPARE(count, redraws);

        // Each phase starts its count again.
        if (total && *total > 0) {
            state.startCopy(*total);
            QVERIFY(state.progress(0, total, now += 1000));
            // The same percent 1000 ms later is held back, so the percent rule applies again
            // within the new phase.
            QVERIFY(!state.progress(0, total, now += 1000));
        }
    }

    // A fast transfer: at most one redraw per interval, and the last report always shows.
    void progressRedrawsAtMostTenTimesASecond_data()
    {
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addRow("known total") << std::optional<qint64>(100000);
        QTest::addRow("unknown total") << std::optional<qint64>();
    }
    void progressRedrawsAtMostTenTimesASecond()
    {
        QFETCH(std::optional<qint64>, total);
        State state = stateWith(Phase::downloading);
        // 1,000 reports of a percent each 0.5 ms apart: 500 ms in all.
        QList<qint64> shownAt;
        // Report i arrives at i / 2 ms (integer division, so pairs share a millisecond) carrying
        // (i + 1) * 100 bytes; the last, i = 999, comes at 499 ms with 100000.
        for (qint64 i = 0; i < 1000; ++i) {
            if (state.progress((i + 1) * 100, total, i / 2))
                shownAt.append(i / 2);
        }
        QCOMPARE(shownAt.first(), 0);
        for (qsizetype i = 1; i < shownAt.size(); ++i)
            QVERIFY(shownAt[i] - shownAt[i - 1] >= State::progressIntervalMs);
        // Five redraws between 0 and 499 ms, the first at 0; together with the gap check above,
        // this count depends on progressIntervalMs.
        QCOMPARE(shownAt.size(), 5);

        // The last report was held back; it shows when the dialog's timer asks.
        QVERIFY(state.received < 100000);
        // The last report fell inside an interval and waits in heldBack. showHeldBack(600) applies
        // it, and a second call finds nothing left.
        QCOMPARE(state.heldBack->received, 100000);
        QVERIFY(state.showHeldBack(600));
        QCOMPARE(state.received, 100000);
        QCOMPARE(state.total, total);
        QVERIFY(!state.heldBack);
        QVERIFY(!state.showHeldBack(700));
    }

    // Reports are fed in order, then the rate line is compared after the last report or after a
    // refreshRate at refreshAt.
    void rateLine_data()
    {
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<QString>("reports");
        QTest::addColumn<qint64>("refreshAt");
        QTest::addColumn<QString>("line");

        // "ms:bytes" reports; refreshAt -1 asks for no refresh between reports.
        QTest::addRow("hidden in the first second")
            << std::optional<qint64>(10 * MiB) << "0:0 500:1048576" << qint64(-1) << QString();
        // At 1000 ms, 1 MiB has arrived: 1.0 MB/sn, and the 9 MiB left of 10 MiB take about 9 s.
        QTest::addRow("shown after it") << std::optional<qint64>(10 * MiB) << "0:0 500:524288 1000:1048576"
                                        << qint64(-1) << QStringLiteral("1.0 MB/sn • yaklaşık 9 sn kaldı");
        QTest::addRow("hidden while the total is unknown")
            << std::optional<qint64>() << "0:0 1000:1048576 2000:2097152" << qint64(-1) << QString();
        // Refreshed at 4000 ms, three seconds after the last report, the line empties.
        QTest::addRow("a stall hides the rate between reports")
            << std::optional<qint64>(10 * MiB) << "0:0 1000:1048576" << qint64(4000) << QString();
        // A refresh 50 ms after the report at 1000 ms leaves that report's line in place.
        QTest::addRow("a refresh soon after a redraw waits for the next")
            << std::optional<qint64>(10 * MiB) << "0:0 1000:1048576" << qint64(1050)
            << QStringLiteral("1.0 MB/sn • yaklaşık 9 sn kaldı");
    }
    void rateLine()
    {
        QFETCH(std::optional<qint64>, total);
        QFETCH(QString, reports);
        QFETCH(qint64, refreshAt);
        QFETCH(QString, line);

        State state = stateWith(Phase::downloading);
        // In "ms:bytes", parts[0] is the time and parts[1] the bytes received.
        for (const QString &report : reports.split(u' ')) {
            const QStringList parts = report.split(u':');
            state.progress(parts[1].toLongLong(), total, parts[0].toLongLong());
        }
        if (refreshAt >= 0)
            state.refreshRate(refreshAt);
        QCOMPARE(state.rateLine, line);

        // The copy starts its own measure, hidden again for its first second.
        state.startCopy(10 * MiB);
        // The report redraws because the copy is a new phase, yet it shows no rate line even 5 s
        // after the last download report.
        QVERIFY(state.progress(0, total, refreshAt + 5000));
        QCOMPARE(state.rateLine, QString());
    }

    // Chips come in the order age, language, size, id. An empty age or language and a size of 0
    // leave their chip out, and the id chip always stays. Sizes show one decimal, rounded half
    // away from zero, and a whole number shows none (12.0 gives 12).
    void chipsAndSizes_data()
    {
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("sizeMb");
        QTest::addColumn<QStringList>("chips");

        QTest::addRow("every fact") << "3-6"
                                    << "TR" << 12.0 << QStringList {"Yaş: 3-6", "Dil: TR", "Boyut: 12 MB", "ID: k1"};
        QTest::addRow("only the id") << ""
                                     << "" << 0.0 << QStringList {"ID: k1"};
        QTest::addRow("one decimal") << ""
                                     << "EN" << 12.34 << QStringList {"Dil: EN", "Boyut: 12.3 MB", "ID: k1"};
        // 7.25 is exact in binary, so this row checks the rounding direction at a true half: 7.3,
        // not 7.2.
        QTest::addRow("half away from zero") << ""
                                             << "" << 7.25 << QStringList {"Boyut: 7.3 MB", "ID: k1"};
        QTest::addRow("below one") << ""
                                   << "" << 0.05 << QStringList {"Boyut: 0.1 MB", "ID: k1"};
    }
    void chipsAndSizes()
    {
        QFETCH(QString, age);
        QFETCH(QString, language);
        QFETCH(double, sizeMb);
        QFETCH(QStringList, chips);
        RemoteBook b;
        b.id = QStringLiteral("k1");
        b.age = age;
        b.language = language;
        b.sizeMb = sizeMb;
        QCOMPARE(ui::book_detail::chips(b), chips);
    }

    // keepThePenIn is onPen(), true for copying and verifying, the phases that write to or read
    // the pen.
    void progressLinePerPhase_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("keepThePenIn");
        QTest::addRow("downloading") << int(Phase::downloading) << "İndiriliyor" << false;
        QTest::addRow("copying") << int(Phase::copying) << "Kaleme kopyalanıyor" << true;
        QTest::addRow("verifying the copy on the pen") << int(Phase::verifying) << "Doğrulanıyor" << true;
    }
    void progressLinePerPhase()
    {
        QFETCH(int, phase);
        QFETCH(QString, label);
        QFETCH(bool, keepThePenIn);
        const State state = stateWith(Phase(phase));
        QCOMPARE(state.phase, Phase(phase));
        QVERIFY(state.busy());
        QCOMPARE(ui::transfer::progressLabel(state.phase), label);
        QCOMPARE(state.onPen(), keepThePenIn);
        // A download from stateWith has no total yet; copy and verify carry the 1000 that
        // stateWith passed.
        QCOMPARE(state.total, phase == int(Phase::downloading) ? std::nullopt : std::optional<qint64>(1000));
    }

    // The flow's reports, each "phase:done:total@ms" (d, c or v); the last one decides.
    void flowReportsOpenEachPhase_data()
    {
        // The first report of a new phase switches the state to that phase and redraws at once,
        // even inside the interval, taking that report's total. Later reports of the same phase
        // are ordinary progress, held back inside the interval.
        QTest::addColumn<QString>("reports");
        QTest::addColumn<bool>("redraw");
        QTest::addColumn<QString>("shown");

        QTest::addRow("the copy opens at once, inside the interval")
            << "d:500:1000@0 c:0:1000@10" << true << "copying 0 1000";
        QTest::addRow("the read-back opens at once, inside the interval")
            << "d:1000:1000@0 c:0:1000@500 c:1000:1000@1000 v:0:1000@1010" << true << "verifying 0 1000";
        QTest::addRow("the copy's total is the book's size from its opening report")
            << "d:1000:1000@0 c:0:4096@500" << true << "copying 0 4096";
        QTest::addRow("a copy report once the copy is open is progress")
            << "d:1000:1000@0 c:0:1000@500 c:600:1000@1000" << true << "copying 600 1000";
        // The download report at 10 ms comes within the interval after the one at 0, so the state
        // still shows 100.
        QTest::addRow("progress inside the interval is held back")
            << "d:100:1000@0 d:900:1000@10" << false << "downloading 100 1000";
    }
    void flowReportsOpenEachPhase()
    {
        QFETCH(QString, reports);
        QFETCH(bool, redraw);
        QFETCH(QString, shown);

        State state = stateWith(Phase::downloading);
        bool redrawn = false;
        for (const QString &report : reports.split(u' ')) {
            const QStringList parts = report.split(QRegularExpression(QStringLiteral("[:@]")));
            // Any letter other than c or v reads as downloading.
            const BookInstallPhase phase = parts[0] == QLatin1String("c") ? BookInstallPhase::copying
                : parts[0] == QLatin1String("v")                          ? BookInstallPhase::verifying
                                                                          : BookInstallPhase::downloading;
            // Only the return of the last report is kept, and it alone is compared with redraw.
            redrawn = state.report({phase, parts[1].toLongLong(), parts[2].toLongLong()}, parts[3].toLongLong());
        }
        QCOMPARE(redrawn, redraw);
        const char *phase = state.phase == Phase::copying ? "copying"
            : state.phase == Phase::verifying             ? "verifying"
                                                          : "downloading";
        // A missing total prints as -1.
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(phase).arg(state.received).arg(state.total.value_or(-1)), shown);
    }

    // What the dialog's progress section shows of a state, read from its widgets.
    void progressViewShowsTheState_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<QString>("rateLine");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<std::optional<double>>("fraction");

        // Every listed text must be visible, and the copy warning and both rate lines must stay
        // hidden where unlisted. Received is fixed at 1 MiB, so a 2 MiB total gives the fraction
        // 0.5 and an unknown total gives none.
        const QString warning = copyWarning();
        QTest::addRow("a download of unknown size, no rate yet")
            << int(Phase::downloading) << std::optional<qint64>() << QString() << QStringList {"İndiriliyor"}
            << std::optional<double>();
        QTest::addRow("a download with its rate")
            << int(Phase::downloading) << std::optional<qint64>(2 * MiB) << "2 MB/sn"
            << QStringList {"İndiriliyor", "2 MB/sn"} << std::optional<double>(0.5);
        QTest::addRow("the copy warns to keep the pen in")
            << int(Phase::copying) << std::optional<qint64>(2 * MiB) << QString()
            << QStringList {"Kaleme kopyalanıyor", warning} << std::optional<double>(0.5);
        QTest::addRow("so does the read-back")
            << int(Phase::verifying) << std::optional<qint64>(2 * MiB) << "1 MB/sn"
            << QStringList {"Doğrulanıyor", "1 MB/sn", warning} << std::optional<double>(0.5);
    }
    void progressViewShowsTheState()
    {
        QFETCH(int, phase);
        QFETCH(std::optional<qint64>, total);
        QFETCH(QString, rateLine);
        QFETCH(QStringList, texts);
        QFETCH(std::optional<double>, fraction);

        State state = stateWith(Phase(phase));
        state.received = MiB;
        state.total = total;
        state.rateLine = rateLine;
        // No button is clicked, so no transfer runs; the widgets show only what showPreview was
        // given.
        auto *dialog = open(book());
        dialog->showPreview(state);

        QStringList shown;
        // Visibility is taken relative to the dialog, so hidden sections are told apart from shown
        // ones.
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->isVisibleTo(dialog))
                shown << label->text();
        }
        for (const QString &text : texts)
            QVERIFY2(shown.contains(text), qPrintable(text));
        // A rate line that belongs to another row, or the copy warning during a download, must not
        // show.
        const QStringList hidden = QStringList {copyWarning(), "1 MB/sn", "2 MB/sn"};
        for (const QString &text : hidden) {
            if (!texts.contains(text))
                QVERIFY2(!shown.contains(text), qPrintable(text));
        }
        // The amount is built by the same progressAmount that progressTexts checks, so this
        // follows any change to that format.
        QVERIFY(shown.contains(progressAmount(MiB, total)));
        auto *bar = dialog->findChild<ui::RoundedProgressBar *>();
        QVERIFY(bar && bar->isVisibleTo(dialog));
        // fraction() is an optional: empty for an unknown total, as the first row expects.
        QCOMPARE(bar->fraction(), fraction);
    }

    // The message is plain text shown as rich text: markup in it stays text, its line breaks stay.
    void messageViewShowsTheMessage_data()
    {
        // html is a fragment the label's text must contain: <, > and & escaped, and \n turned into
        // <br>.
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QString>("html");

        QTest::addRow("markup in a detail stays text")
            << std::optional<QString>("Kaleme yazılamadı (<b>EBOOK</b> & dosya).") << Tone::error
            << "Kaleme yazılamadı (&lt;b&gt;EBOOK&lt;/b&gt; &amp; dosya).";
        QTest::addRow("line breaks are kept")
            << std::optional<QString>("Masal Ormanı kaleme yüklendi.\nKalemi çıkarabilirsin.") << Tone::success
            << "Masal Ormanı kaleme yüklendi.<br>Kalemi çıkarabilirsin.";
        QTest::addRow("an info message") << std::optional<QString>("İndirme durduruldu.") << Tone::info
                                         << "İndirme durduruldu.";
        QTest::addRow("no message, no view") << std::optional<QString>() << Tone::info << QString();
    }
    void messageViewShowsTheMessage()
    {
        QFETCH(std::optional<QString>, message);
        QFETCH(Tone, tone);
        QFETCH(QString, html);

        State state = stateWith(Phase::done);
        state.message = message;
        state.tone = tone;
        auto *dialog = open(book());
        dialog->showPreview(state);

        // The message label is recognised by its rich-text format; if several match, the last one
        // found is used.
        QLabel *text = nullptr;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->textFormat() == Qt::RichText)
                text = label;
        }
        QVERIFY(text);
        // Without a message the label stays hidden and shownMessage() is empty.
        QCOMPARE(text->isVisibleTo(dialog), message.has_value());
        QCOMPARE(dialog->shownMessage(), message.value_or(QString()));
        if (!message)
            return;
        QVERIFY2(text->text().contains(html), qPrintable(text->text()));
        // The icon is the other label under the message's parent; its image must equal the tone's
        // icon at 24 px and the dialog's device pixel ratio.
        QLabel *icon = nullptr;
        for (QLabel *label : text->parentWidget()->findChildren<QLabel *>()) {
            if (label != text)
                icon = label;
        }
        QVERIFY(icon);
        const ToneIcon expected = toneIcon(tone);
        QCOMPARE(icon->pixmap().toImage(),
                 ui::iconPixmap(expected.icon, expected.color, 24, dialog->devicePixelRatioF()).toImage());
    }

    // Install when idle, stop in any running phase, retry after a done that allows it, and no
    // action after a done that does not.
    void buttonsPerState_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<Action>("action");

        QTest::addRow("idle") << int(Phase::idle) << false << Action::install;
        QTest::addRow("downloading") << int(Phase::downloading) << false << Action::stop;
        QTest::addRow("copying") << int(Phase::copying) << false << Action::stop;
        QTest::addRow("verifying") << int(Phase::verifying) << false << Action::stop;
        QTest::addRow("done with retry") << int(Phase::done) << true << Action::retry;
        QTest::addRow("done without retry") << int(Phase::done) << false << Action::none;
    }
    void buttonsPerState()
    {
        QFETCH(int, phase);
        QFETCH(bool, canRetry);
        QFETCH(Action, action);
        const State state = stateWith(Phase(phase), canRetry);
        QCOMPARE(ui::book_detail::action(state), action);
    }

    // The whole flow with the real downloader, scan and installer.
    void flow_data()
    {
        // pens lists drive letters. An upper-case letter becomes a pen made by PenBuilder; a
        // lower-case one becomes an empty drive under the upper-case letter. interrupt is "stop"
        // to click Stop mid-download or "pull" to lose the drives mid-copy. landsOn lists the
        // letters that must hold the book afterwards.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("pens");
        QTest::addColumn<bool>("bookOnPen");
        QTest::addColumn<QString>("interrupt");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<int>("installs");
        QTest::addColumn<QString>("landsOn");

        QTest::addRow("server answers 503")
            << 503 << "E" << false << ""
            << "Sunucu şu an yanıt vermiyor (HTTP 503). Daha sonra tekrar dene." << Tone::error << true << 0 << "";
        QTest::addRow("stopped during the download")
            << 200 << "E" << false << "stop"
            << "İndirme durduruldu. Tekrar başlatınca kaldığı yerden devam eder." << Tone::info << true << 0 << "";
        QTest::addRow("downloaded without a pen") << 200 << "" << false << ""
                                                  << "Kitap bilgisayara indirildi ama kalem takılı değil.\n"
                                                     "Kalemi takıp \"Tekrar dene\"ye bas; kitap yeniden indirilmeyecek."
                                                  << Tone::info << true << 0 << "";
        QTest::addRow("already on the pen") << 200 << "E" << true << ""
                                            << "Bu kitap kalemde zaten var." << Tone::success << false << 0 << "";
        // With pens on E and F, the book goes to E only.
        QTest::addRow("new install on the lower letter of two pens")
            << 200 << "FE" << false << ""
            << "Masal Ormanı kaleme yüklendi.\nKalemi bilgisayardan güvenle çıkarabilirsin." << Tone::success << false
            << 1 << "E";
        // A lower-case letter: a freshly formatted drive, a pen that needs setup.
        QTest::addRow("a fresh pen is set up first")
            << 200 << "e" << false << ""
            << "Kalem ilk kullanım için hazırlandı: klasörleri oluşturuldu.\n"
               "Masal Ormanı kaleme yüklendi.\nKalemi bilgisayardan güvenle çıkarabilirsin."
            << Tone::success << false << 1 << "E";
        // Only this row arms the file fault in flow(); the first piece lands, and the drives
        // vanish just before the second.
        QTest::addRow("pen pulled out during the copy")
            << 200 << "E" << false << "pull"
            << "Kopyalama sırasında kalem çıkarıldı. Kalemi takıp tekrar dene; kitap yeniden indirilmeyecek."
            << Tone::error << true << 0 << "";
    }
    void flow()
    {
        QFETCH(int, status);
        QFETCH(QString, pens);
        QFETCH(bool, bookOnPen);
        QFETCH(QString, interrupt);
        QFETCH(QString, message);
        QFETCH(Tone, tone);
        QFETCH(bool, canRetry);
        QFETCH(int, installs);
        QFETCH(QString, landsOn);

        for (QChar letter : pens) {
            if (letter.isLower()) {
                // A drive with no pen folders, which the flow must set up; the folder check after
                // the run confirms it.
                m_fixture.drives.drive(letter.toUpper());
                continue;
            }
            PenBuilder pen = m_fixture.drives.pen(letter);
            pen.listed({});
            // bookOnPen puts a file of the same recipe under "Book 1.bnf" on each pen; its row
            // then expects no install and no new file.
            if (bookOnPen)
                pen.book(QStringLiteral("Book 1.bnf"), m_spec);
        }
        if (status != 200) {
            // Any status other than 200 is served as a short plain-text answer with that status.
            serveBook(Response::text(status, "busy", "text/plain"));
        } else if (interrupt == QLatin1String("stop")) {
            // The body stops after 100000 bytes and never resumes, so the Stop click always lands
            // mid-download.
            Response stalled = bookResponse();
            stalled.stallAtBodyByte = 100000;
            stalled.stallInBody = HttpsTestServer::indefinitely;
            serveBook(stalled);
        } else {
            serveBook();
        }

        ui::BookDetailDialog *dialog = nullptr;
        // Records whether a message was already set when onInstalled ran; rows with installs
        // require that it was not.
        bool messageBeforeInstalledCall = true;
        dialog = open(book(), [&] {
            ++m_installedCalls;
            messageBeforeInstalledCall = dialog->state().message.has_value();
        });
        // The pen goes while the second piece is written to it, whether or not
        // the dialog has shown the first yet.
        std::optional<ScopedFileFault> pull;
#ifdef Q_OS_WIN
        // The skip comes after the dialog opens; cleanup() still tears it down.
        if (interrupt == QLatin1String("pull"))
            QSKIP("Windows keeps a folder whose file is open: the simulated pen cannot vanish under its copy");
#endif
        // Only writes under E's root count; EIO fails the second and every later one, once every
        // drive has been cleared.
        if (interrupt == QLatin1String("pull"))
            pull.emplace(FileFault {.step = platform::FileStep::Write,
                                    .osCode = EIO,
                                    .under = m_fixture.drives.root('E'),
                                    .nth = 2,
                                    .beforeFirstFailure = [this] { m_fixture.drives.clear(); }});
        // The click starts the run at once: the phase is already downloading when mouseClick
        // returns.
        QVERIFY(dialog->goButton()->isVisible());
        QCOMPARE(dialog->goButton()->text(), QStringLiteral("Kaleme Yükle"));
        QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
        QCOMPARE(dialog->state().phase, Phase::downloading);
        QVERIFY(dialog->stopButton()->isVisible());

        if (interrupt == QLatin1String("stop")) {
            // Waits for the stall point, so Stop interrupts a download that is in progress.
            QTRY_VERIFY_WITH_TIMEOUT(dialog->state().received >= 100000, 10000);
            QTest::mouseClick(dialog->stopButton(), Qt::LeftButton);
        }
        QVERIFY(waitDone(dialog));
        QCOMPARE(dialog->shownMessage(), message);
        QCOMPARE(dialog->state().tone, tone);
        QCOMPARE(dialog->state().canRetry, canRetry);
        // The go button is shown exactly when retry is offered, relabelled "Tekrar dene".
        QCOMPARE(dialog->goButton()->isVisible(), canRetry);
        if (canRetry)
            QCOMPARE(dialog->goButton()->text(), QStringLiteral("Tekrar dene"));
        QVERIFY(!dialog->stopButton()->isVisible());
        QVERIFY(dialog->closeButton()->isEnabled());
        QCOMPARE(m_installedCalls, installs);
        // For installing rows, this checks the order: onInstalled runs before the message is set.
        if (installs > 0)
            QVERIFY2(!messageBeforeInstalledCall, "the pen is re-read before the message shows");

        // A fresh pen got every folder the factory reset makes.
        for (QChar letter : pens) {
            // penFolders is the set of folders a factory reset makes; only lower-case letters, the
            // drives set up by the flow, are checked.
            for (QLatin1String folder : penFolders) {
                if (letter.isLower())
                    QVERIFY2(QFileInfo(m_fixture.drives.root(letter.toUpper()) + folder).isDir(), folder.data());
            }
        }
        // E and F are checked in every row: the book must be on exactly the letters in landsOn,
        // byte for byte.
        for (QChar letter : QStringLiteral("EF")) {
            const QString target = m_fixture.drives.root(letter) + QStringLiteral("EBOOK/masal-1.bnf");
            QCOMPARE(QFile::exists(target), landsOn.contains(letter));
            if (landsOn.contains(letter))
                QCOMPARE(contentOf(target), m_bytes);
            // Never a half-written file.
            QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        }
    }

    // Said before a run only; installing again stays on offer.
    void onPenNote()
    {
        serveBook();
        ui::BookDetailDialog *dialog = open(book());
        QVERIFY(dialog->onPenNote()->isHidden());
        // With the note shown, the install button keeps its first label, so installing again stays
        // possible.
        dialog->setOnPen(true);
        QVERIFY(dialog->onPenNote()->isVisible());
        const QList<QLabel *> labels = dialog->onPenNote()->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
            return label->text() == QStringLiteral("Bu kitap kalemde var.");
        }));
        QVERIFY(dialog->goButton()->isVisible());
        QCOMPARE(dialog->goButton()->text(), QStringLiteral("Kaleme Yükle"));

        // No pen plugged in: the run ends with its own message, which replaces the note.
        QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
        // The note goes at the click, before the run ends, and stays hidden after the message
        // appears.
        QVERIFY(dialog->onPenNote()->isHidden());
        QVERIFY(waitDone(dialog));
        QVERIFY(dialog->onPenNote()->isHidden());
    }

    // The dialog opens on "Kaleme Yükle": a Return pressed at once installs.
    void returnRightAfterOpeningInstalls()
    {
        serveBook();
        m_fixture.drives.pen('E').listed({});
        ui::BookDetailDialog *dialog = open(book());
        // The go button holds the focus as soon as the dialog opens.
        QCOMPARE(QApplication::focusWidget(), dialog->goButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dialog->state().busy());
        QVERIFY(waitDone(dialog));
        QCOMPARE(dialog->state().tone, Tone::success);
        QCOMPARE(contentOf(m_fixture.drives.root('E') + QStringLiteral("EBOOK/masal-1.bnf")), m_bytes);
    }

    void aBookWithoutAFileOffersNoRetry()
    {
        // The run ends with noUrl and no retry; the last check confirms that the server saw no
        // request at all.
        ui::BookDetailDialog *dialog = open(book(QString()));
        QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
        QVERIFY(waitDone(dialog));
        QCOMPARE(dialog->shownMessage(), QStringLiteral("Bu kitabın dosyası henüz hazır değil."));
        QCOMPARE(dialog->state().tone, Tone::error);
        QVERIFY(!dialog->goButton()->isVisible());
        QVERIFY(!dialog->stopButton()->isVisible());
        QVERIFY(dialog->closeButton()->isVisible());
        QVERIFY(m_fixture.server->requests().isEmpty());
    }

    void retryAfterPluggingInCopiesWithoutDownloadingAgain()
    {
        serveBook();
        ui::BookDetailDialog *dialog = open(book());
        QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
        QVERIFY(waitDone(dialog));
        // No pen at first, so the download completes and is kept; fetched counts the requests up
        // to this point.
        QVERIFY(dialog->shownMessage().startsWith(QStringLiteral("Kitap bilgisayara indirildi")));
        const qsizetype fetched = m_fixture.server->requests().size();

        m_fixture.drives.pen('E').listed({});
        QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
        // A retry clears the previous message the moment it starts.
        QVERIFY(dialog->shownMessage().isEmpty());
        QVERIFY(waitDone(dialog));
        QCOMPARE(dialog->state().tone, Tone::success);
        // The cached download is only checked with the site, which has no newer file.
        QCOMPARE(m_fixture.server->requests().size(), fetched + 1);
        // The check sends the ETag of the first download, so the server can answer that nothing
        // changed.
        QCOMPARE(m_fixture.server->requests().last().header("if-none-match"), QByteArray("\"v1\""));
        QCOMPARE(contentOf(m_fixture.drives.root('E') + QStringLiteral("EBOOK/masal-1.bnf")), m_bytes);
        QCOMPARE(m_installedCalls, 1);
    }

    void progressRedrawsStayFewDuringARealTransfer()
    {
        // Many small pieces: far more progress reports than whole percents.
        Response slow = bookResponse();
        // Pieces of 1024 bytes make far more reports than percents. The bound checked after the
        // run adds up to 206: idle, run start, 101 per phase for the download and the copy, copy
        // start and done.
        slow.pieceSize = 1024;
        serveBook(slow);
        m_fixture.drives.pen('E').listed({});
        ui::BookDetailDialog *dialog = open(book());
        QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
        QVERIFY(waitDone(dialog));
        QCOMPARE(dialog->state().tone, Tone::success);
        // idle, run start, up to 101 percents of each phase, copy start, done.
        QVERIFY2(dialog->redraws() <= 1 + 1 + 101 + 1 + 101 + 1, qPrintable(QString::number(dialog->redraws())));
    }

    void closingRules_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("busy");

        // Three ways to close, each tried idle and busy; closing must work only when idle.
        for (const char *way : {"escape", "outside", "close button"}) {
            QTest::addRow("%s while idle", way) << way << false;
            QTest::addRow("%s while busy", way) << way << true;
        }
    }
    void closingRules()
    {
        QFETCH(QString, way);
        QFETCH(bool, busy);

        // The server never sends the head, so a started run stays busy for as long as the test
        // needs.
        Response stalled;
        stalled.stallBeforeHead = HttpsTestServer::indefinitely;
        m_fixture.server->route("/masal.bnf", stalled);
        // QPointer because a closed dialog may be deleted; isNull() then counts as closed.
        QPointer<ui::BookDetailDialog> dialog = open(book());
        if (busy) {
            QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
            QVERIFY(dialog->state().busy());
            QVERIFY(!dialog->closeButton()->isEnabled());
        }
        // The click at (4, 4) in the dialog's own coordinates is the click outside.
        if (way == QLatin1String("escape"))
            pressEscape(dialog);
        else if (way == QLatin1String("outside"))
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        else
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        // The short wait lets a queued close or deletion happen before the check.
        QTest::qWait(10);

        QCOMPARE(dialog.isNull() || dialog->isClosed(), !busy);
        if (busy) {
            QVERIFY(dialog->isVisible());
            // Stop ends the run with an info message, and after that Escape closes and deletes the
            // dialog.
            QTest::mouseClick(dialog->stopButton(), Qt::LeftButton);
            QVERIFY(waitDone(dialog));
            QCOMPARE(dialog->state().tone, Tone::info);
            pressEscape(dialog);
            QTRY_VERIFY(dialog.isNull());
        }
    }

    void takenDownMidFlowStopsAndDropsItsResults()
    {
        Response stalled = bookResponse();
        stalled.stallAtBodyByte = 100000;
        stalled.stallInBody = HttpsTestServer::indefinitely;
        serveBook(stalled);
        m_fixture.drives.pen('E').listed({});
        ui::BookDetailDialog *dialog = open(book());
        QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->state().received >= 100000, 10000);
        // The single connection is the stalled download.
        QCOMPARE(m_fixture.server->openConnections(), 1);

        m_fixture.window.reset(); // the page goes, and the dialog with it
        // Destroying the window must close the download's connection within 3 s.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.server->openConnections(), 0, 3000);
        // A further 50 ms gives any late completion time to call onInstalled or write to the pen,
        // which the next checks rule out.
        QTest::qWait(50);
        QCOMPARE(m_installedCalls, 0);
        QVERIFY(!QFile::exists(m_fixture.drives.root('E') + QStringLiteral("EBOOK/masal-1.bnf")));
        // The download stopped where it was and can go on later.
        QVERIFY(QFile::exists(m_fixture.cache->filePath(QStringLiteral("books/masal-1.bnf.part"))));
    }
};

// QTEST_MAIN with a full application, since these tests create widgets.
QTEST_MAIN(BookDetailDialogTest)
#include "tst_book_detail_dialog.moc"
