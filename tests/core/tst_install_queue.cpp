#include "device/pen_factory.h"
#include "install/install_queue.h"
#include "platform/disk_space.h"
#include "platform/file_faults.h"

#include "book_file.h"
#include "file_contents.h"
#include "https_test_server.h"
#include "install_fixture.h"
#include "pen_builder.h"
#include "tmpfs_mount.h"
#include "wait_for_task.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using Response = HttpsTestServer::Response;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The result's kind, with the error's name and detail for a failure; "-" for none.
QString kindOf(const QueuedResult &result)
{
    if (!result)
        return QStringLiteral("-");
    if (const auto *installed = std::get_if<PenInstalled>(&*result))
        return installed->alreadyOnPen ? QStringLiteral("already on the pen") : QStringLiteral("installed");
    if (std::holds_alternative<NoPenFound>(*result))
        return QStringLiteral("no pen");
    if (const auto *failed = std::get_if<DownloadFailed>(&*result))
        return QStringLiteral("download failed: %1 %2").arg(downloadErrorName(failed->error), failed->detail);
    if (const auto *failed = std::get_if<PenInstallFailed>(&*result))
        return QStringLiteral("copy failed: %1 %2").arg(penInstallErrorName(failed->error), failed->detail);
    return QStringLiteral("other");
}

QueuedResult widen(const PenInstallResult &result)
{
    return std::visit([](const auto &outcome) -> QueuedResult { return outcome; }, result);
}

} // namespace

class InstallQueueTest : public QObject
{
    Q_OBJECT

private:
    InstallFixture m_install;
    std::shared_ptr<CancelToken> m_token;
    // What the steps did, in order: "download start kitap-2", "copy end kitap-1", ...
    QStringList m_events;
    QList<qsizetype> m_finished;
    QList<BookInstallPhase> m_reports;
    // How each copy ended: "kitap-2 copy failed: cancelled Durduruldu", ...
    QStringList m_copies;
    // When it says so, the scans find no pen at all, whatever is plugged in.
    std::function<bool()> m_scanSeesNoPen;
    // Every look for the pen while the queue waited for it, with the book it waited to copy.
    QList<std::pair<qsizetype, PenWait>> m_waits;
    // What the volume test answers, and the pens it was asked about.
    bool m_oneDisk = false;
    QStringList m_volumeAskedFor;

    static QString id(int number) { return QStringLiteral("kitap-%1").arg(number); }
    static bookfile::Recipe recipe(int number) { return bookfile::wellFormed(100 + number, 300000 + number * 1000); }

    RemoteBook book(int number) const
    {
        RemoteBook b;
        b.id = id(number);
        b.title = QStringLiteral("Kitap %1").arg(number);
        b.bnfUrl = m_install.server->url(QStringLiteral("/%1.bnf").arg(id(number))).toString();
        return b;
    }

    void serve(int number, Response response = {})
    {
        if (response.status == 200 && !response.file && response.stallBeforeHead == 0ms) {
            HttpsTestServer::File file;
            file.content = bookfile::bytes(recipe(number));
            file.etag = "\"v1\"";
            response = Response::fromFile(file);
        }
        m_install.server->route(QStringLiteral("/%1.bnf").arg(id(number)).toUtf8(), response);
    }

    // The real steps, each recording when it starts and ends; the pen is looked
    // for often, so that a test of a pulled-out pen does not wait long.
    BookInstallFlow::Steps recordedSteps()
    {
        BookInstallFlow::Steps steps = BookInstallFlow::steps(m_install.downloader());
        steps.download =
            [this, download = steps.download](RemoteBook b, TransferProgress progress,
                                              std::shared_ptr<CancelToken> cancel) -> QCoro::Task<DownloadResult> {
            m_events.append(QStringLiteral("download start ") + b.id);
            DownloadResult result = co_await download(b, std::move(progress), std::move(cancel));
            m_events.append(QStringLiteral("download end ") + b.id);
            co_return result;
        };
        steps.install = [this, install = steps.install](QString fileName, BnfHeader header, TransferProgress progress,
                                                        QString root, QString source,
                                                        std::shared_ptr<CancelToken> cancel,
                                                        TransferProgress onVerifying) -> QCoro::Task<PenInstallResult> {
            // Events name the book, as the catalog does.
            const QString name = fileName.chopped(4);
            m_events.append(QStringLiteral("copy start ") + name);
            PenInstallResult result = co_await install(fileName, header, std::move(progress), std::move(root),
                                                       std::move(source), std::move(cancel), std::move(onVerifying));
            m_events.append(QStringLiteral("copy end ") + name);
            m_copies.append(name + QLatin1Char(' ') + kindOf(widen(result)));
            co_return result;
        };
        steps.sharesDiskWithDownloads = [this](QString penRoot) -> QCoro::Task<bool> {
            m_volumeAskedFor.append(penRoot);
            co_return m_oneDisk;
        };
        steps.scanPens = [this, scan = steps.scanPens]() -> QCoro::Task<QList<DetectedZuvoDevice>> {
            if (m_scanSeesNoPen && m_scanSeesNoPen())
                co_return QList<DetectedZuvoDevice>();
            co_return co_await scan();
        };
        steps.penCheckPeriod = 20ms;
        return steps;
    }

    QList<QueuedResult> run(const QList<int> &numbers,
                            std::function<void(qsizetype, const BookInstallProgress &)> onProgress = {},
                            std::function<void(qsizetype)> onFinished = {},
                            std::function<bool(qsizetype, const PenWait &)> onPenWait = {})
    {
        QList<RemoteBook> books;
        for (int number : numbers)
            books.append(book(number));
        InstallQueue::Callbacks callbacks;
        callbacks.onProgress = [&](qsizetype index, const BookInstallProgress &report) {
            m_reports.append(report.phase);
            if (onProgress)
                onProgress(index, report);
        };
        callbacks.onFinished = [&](qsizetype index, const BookInstallResult &) {
            m_finished.append(index);
            if (onFinished)
                onFinished(index);
        };
        callbacks.onPenWait = [&](qsizetype index, const PenWait &wait) {
            m_waits.append({index, wait});
            return onPenWait && onPenWait(index, wait);
        };
        return waitForTask(InstallQueue::run(books, recordedSteps(), std::move(callbacks), m_token));
    }

    qsizetype at(const QString &event) const { return m_events.indexOf(event); }

    // Nothing half-written anywhere on the pen.
    void checkNoPartFiles() const
    {
        const QStringList parts = QDir(m_install.drives.root('E') + QStringLiteral("EBOOK"))
                                      .entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
        QVERIFY2(parts.isEmpty(), qPrintable(parts.join(u' ')));
    }

    QString onPen(int number) const
    {
        return m_install.drives.root('E') + QStringLiteral("EBOOK/") + id(number) + ".bnf";
    }

private slots:
    void init()
    {
        QVERIFY2(m_install.reset(), qPrintable(m_install.server->errorString()));
        m_token = std::make_shared<CancelToken>();
        m_events.clear();
        m_finished.clear();
        m_reports.clear();
        m_copies.clear();
        m_scanSeesNoPen = {};
        m_waits.clear();
        m_oneDisk = false;
        m_volumeAskedFor.clear();
    }

    void installsEveryBookAndGoesOnPastFailures_data()
    {
        QTest::addColumn<bool>("overlap");
        QTest::addRow("the next download during the copy") << true;
        QTest::addRow("one disk: the next download after the copy") << false;
    }
    void installsEveryBookAndGoesOnPastFailures()
    {
        QFETCH(bool, overlap);
        m_oneDisk = !overlap;

        for (int number : {1, 3, 4, 5})
            serve(number);
        serve(2, Response::text(503, "busy", "text/plain"));
        m_install.drives.pen('E').listed({}).book(QStringLiteral("Eski Kitap.bnf"), recipe(4));

        const QList<QueuedResult> results = run({1, 2, 3, 4, 5});

        QStringList kinds;
        for (const QueuedResult &result : results)
            kinds.append(kindOf(result));
        QCOMPARE(kinds,
                 (QStringList {"installed", "download failed: http HTTP 503", "installed", "already on the pen",
                               "installed"}));
        QCOMPARE(m_finished, (QList<qsizetype> {0, 1, 2, 3, 4}));
        for (int number : {1, 3, 5})
            QCOMPARE(contentOf(onPen(number)), bookfile::bytes(recipe(number)));
        QVERIFY(!QFileInfo::exists(onPen(2)));
        QVERIFY(!QFileInfo::exists(onPen(4)));
        checkNoPartFiles();

        // The next download runs while a copy is under way, or only after it;
        // downloads and copies each go one at a time.
        for (int number : {1, 3, 4}) {
            QVERIFY2((at("download start " + id(number + 1)) < at("copy end " + id(number))) == overlap,
                     qPrintable(id(number)));
        }
        for (int number : {1, 2, 3, 4})
            QVERIFY(at("download end " + id(number)) < at("download start " + id(number + 1)));
        const QStringList copies = m_events.filter(QStringLiteral("copy "));
        for (qsizetype i = 0; i < copies.size(); i += 2) {
            QVERIFY2(copies[i].startsWith(QStringLiteral("copy start ")), qPrintable(copies.join(u',')));
            QCOMPARE(copies[i + 1], QString(copies[i]).replace(QStringLiteral("start"), QStringLiteral("end")));
        }
    }

    void stopEndsTheTransfersUnderWay_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QList<int>>("kept");

        QTest::addRow("during a copy, with the next download waiting")
            << "copy" << QStringList {"copy failed: cancelled Durduruldu", "download failed: cancelled Durduruldu", "-"}
            << QList<int>();
        QTest::addRow("during a download, after a finished copy")
            << "download" << QStringList {"installed", "download failed: cancelled Durduruldu", "-"} << QList<int> {1};
    }
    void stopEndsTheTransfersUnderWay()
    {
        QFETCH(QString, when);
        QFETCH(QStringList, kinds);
        QFETCH(QList<int>, kept);

        serve(1);
        // The second book never arrives, so its download is surely running at the stop.
        Response stalled;
        stalled.stallBeforeHead = HttpsTestServer::indefinitely;
        serve(2, stalled);
        serve(3);
        m_install.drives.pen('E').listed({});

        const QList<QueuedResult> results = run(
            {1, 2, 3},
            [&](qsizetype index, const BookInstallProgress &report) {
                if (when == QLatin1String("copy") && index == 0 && report.phase == BookInstallPhase::copying
                    && report.done > 0)
                    m_token->cancel();
            },
            [&](qsizetype index) {
                if (when == QLatin1String("download") && index == 0)
                    m_token->cancel();
            });

        QStringList shown;
        for (const QueuedResult &result : results)
            shown.append(kindOf(result));
        QCOMPARE(shown, kinds);
        for (int number : {1, 2, 3})
            QCOMPARE(QFileInfo::exists(onPen(number)), kept.contains(number));
        checkNoPartFiles();
        QVERIFY(!m_events.contains("download start " + id(3)));
    }

    // The page showed a roomy pen when the queue began; during the first
    // download it is pulled out and a small pen plugged in, which the user lets
    // the queue go on with. Each copy measures the pen it goes to, so the books
    // that no longer fit are refused before a byte is written, and the volume
    // test asks about that pen, not the one that left.
    void copiesFollowAPenSwappedAtTheUsersWord()
    {
        QString whyNot;
        // Room for the installer's reserve and two of the three books, not the third.
        const auto small = TmpfsMount::create(MiB + 700 * 1024, &whyNot);
        if (!small)
            QSKIP(qPrintable(whyNot));
        for (int number : {1, 2, 3})
            serve(number);
        m_install.drives.pen('E').listed({});
        const QString smallPen = m_install.drives.folder() + QStringLiteral("/F");

        const QList<QueuedResult> results = run(
            {1, 2, 3},
            [&](qsizetype, const BookInstallProgress &) {
                if (QFileInfo::exists(m_install.drives.root('E'))) {
                    QVERIFY(QDir(m_install.drives.root('E')).removeRecursively());
                    PenBuilder(small->path()).listed({});
                    QVERIFY(QFile::link(small->path(), smallPen));
                }
            },
            {}, [](qsizetype, const PenWait &wait) { return wait.other.has_value(); });

        QStringList kinds;
        for (const QueuedResult &result : results)
            kinds.append(kindOf(result).section(u' ', 0, 2));
        QCOMPARE(kinds, (QStringList {"installed", "installed", "copy failed: diskFull"}));
        for (int number : {1, 2})
            QCOMPARE(contentOf(small->path() + QStringLiteral("/EBOOK/") + id(number) + ".bnf"),
                     bookfile::bytes(recipe(number)));
        QCOMPARE(QDir(small->path() + QStringLiteral("/EBOOK")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList {id(1) + ".bnf", id(2) + ".bnf"}));
        QVERIFY(!m_volumeAskedFor.isEmpty());
        for (const QString &root : std::as_const(m_volumeAskedFor))
            QCOMPARE(root, m_install.drives.root('F'));
    }

    // The pen is pulled out while the second book is copied. That copy is given
    // up, the queue waits and looks for its pen, and goes on once the same pen
    // is back, or, at the user's word, with another pen plugged in meanwhile,
    // which it never writes to unasked. Every book ends whole on one pen.
    void waitsForItsPenWhenItLeaves_data()
    {
        QTest::addColumn<bool>("otherPen");
        QTest::addColumn<bool>("takeOther");

        QTest::addRow("the same pen comes back") << false << false;
        QTest::addRow("another pen is left alone until the pen comes back") << true << false;
        QTest::addRow("another pen, taken at the user's word") << true << true;
    }
    void waitsForItsPenWhenItLeaves()
    {
        QFETCH(bool, otherPen);
        QFETCH(bool, takeOther);

        for (int number : {1, 2, 3})
            serve(number);
        m_install.drives.pen('E').listed({});
        const QString penE = m_install.drives.folder() + QStringLiteral("/E");
        const QString away = m_install.drives.folder() + QStringLiteral("/away");

        bool pulled = false;
        const QList<QueuedResult> results = run(
            {1, 2, 3},
            [&](qsizetype index, const BookInstallProgress &report) {
                if (index == 1 && report.phase == BookInstallPhase::copying && report.done > 0
                    && !std::exchange(pulled, true)) {
                    QVERIFY(QDir().rename(penE, away));
                    if (otherPen)
                        m_install.drives.pen('F').listed({});
                }
            },
            {},
            [&](qsizetype, const PenWait &wait) {
                if (takeOther)
                    return wait.other.has_value();
                // A few looks in vain, then the pen is back.
                if (m_waits.size() == 3)
                    QDir().rename(away, penE);
                return false;
            });

        QStringList kinds;
        for (const QueuedResult &result : results)
            kinds.append(kindOf(result));
        QCOMPARE(kinds, (QStringList {"installed", "installed", "installed"}));
        QVERIFY(m_waits.size() >= (takeOther ? 1 : 3));
        for (const auto &[index, wait] : std::as_const(m_waits)) {
            QCOMPARE(index, qsizetype(1));
            QVERIFY(wait.penLeft);
            QCOMPARE(wait.other.has_value(), otherPen);
            if (otherPen)
                QCOMPARE(wait.other->root, m_install.drives.root('F'));
        }

        const QString ebook = (takeOther ? m_install.drives.folder() + QStringLiteral("/F") : penE) + "/EBOOK/";
        for (int number : {2, 3})
            QCOMPARE(contentOf(ebook + id(number) + ".bnf"), bookfile::bytes(recipe(number)));
        QCOMPARE(contentOf((takeOther ? away : penE) + "/EBOOK/" + id(1) + ".bnf"), bookfile::bytes(recipe(1)));
        QCOMPARE(QDir(ebook).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden), QStringList());
        // Unasked, the other pen got nothing.
        if (otherPen && !takeOther)
            QCOMPARE(QDir(m_install.drives.root('F') + QStringLiteral("EBOOK")).entryList(QDir::Files), QStringList());
    }

    // A pen pulled out mid-copy can take its time to fail the writes (here each
    // of the 50 pieces of a large book takes a while and succeeds): the copy is
    // stopped as soon as the pen is missed, thrown away, and made anew once the
    // pen is back.
    void aCopyIsStoppedWhenItsPenIsMissed()
    {
        constexpr int large = 3000;
        for (int number : {1, large})
            serve(number);
        m_install.drives.pen('E').listed({});
        const QString penE = m_install.drives.folder() + QStringLiteral("/E");
        const QString away = m_install.drives.folder() + QStringLiteral("/away");
        platform::setFileFaultHook([](platform::FileStep step, const QString &path) {
            if (step == platform::FileStep::Write && path.contains(id(large) + QStringLiteral(".bnf.part")))
                QThread::msleep(50);
            return 0;
        });
        const auto slowWrites = qScopeGuard([] { platform::setFileFaultHook({}); });

        bool pulled = false;
        const QList<QueuedResult> results = run(
            {1, large},
            [&](qsizetype index, const BookInstallProgress &report) {
                if (index == 1 && report.phase == BookInstallPhase::copying && report.done > 0
                    && !std::exchange(pulled, true))
                    QVERIFY(QDir().rename(penE, away));
            },
            {},
            [&](qsizetype, const PenWait &) {
                if (QFileInfo::exists(away))
                    QDir().rename(away, penE);
                return false;
            });

        QCOMPARE(kindOf(results[1]), QStringLiteral("installed"));
        QCOMPARE(m_copies,
                 (QStringList {"kitap-1 installed", "kitap-3000 copy failed: cancelled Durduruldu",
                               "kitap-3000 installed"}));
        QCOMPARE(contentOf(onPen(large)), bookfile::bytes(recipe(large)));
        checkNoPartFiles();
    }

    // A fresh pen is told by a scan only while it has a gigabyte free, which a
    // queue may use up. A pen the scan no longer finds, whose book folder is
    // still there and whose drive no other pen took, has not left.
    void aPenTheScanNoLongerTellsIsNotTakenForGone()
    {
        for (int number : {1, 2})
            serve(number);
        m_install.drives.drive('E');
        m_scanSeesNoPen = [this] { return m_events.contains("copy end " + id(1)); };

        const QList<QueuedResult> results = run({1, 2}, {}, {}, [this](qsizetype, const PenWait &) {
            m_token->cancel();
            return false;
        });
        QCOMPARE(kindOf(results[0]), QStringLiteral("installed"));
        QCOMPARE(kindOf(results[1]), QStringLiteral("installed"));
        QVERIFY(m_waits.isEmpty());
        QCOMPARE(contentOf(onPen(2)), bookfile::bytes(recipe(2)));
    }

    // "Durdur" still ends a queue that waits for its pen; nothing more is written.
    void stopWhileWaitingForThePen()
    {
        for (int number : {1, 2, 3})
            serve(number);
        m_install.drives.pen('E').listed({});
        const QString penE = m_install.drives.root('E');

        const QList<QueuedResult> results = run(
            {1, 2, 3},
            [&](qsizetype index, const BookInstallProgress &report) {
                if (index == 1 && report.phase == BookInstallPhase::copying && QFileInfo::exists(penE))
                    QVERIFY(QDir(penE).removeRecursively());
            },
            {},
            [&](qsizetype, const PenWait &) {
                m_token->cancel();
                return false;
            });

        QCOMPARE(kindOf(results[0]), QStringLiteral("installed"));
        QCOMPARE(kindOf(results[1]), QStringLiteral("copy failed: cancelled Durduruldu"));
        // The third book's download may have run along; it was never copied.
        QVERIFY2(!results[2] || kindOf(results[2]).endsWith(QStringLiteral("cancelled Durduruldu")),
                 qPrintable(kindOf(results[2])));
        QVERIFY(!m_events.contains("copy start " + id(3)));
    }

    // The pen plugged in when the queue starts is looked at before anything is
    // downloaded: a freshly formatted one gets its folders first, and one that
    // cannot take books ends the queue at once.
    void looksAtThePenBeforeDownloading_data()
    {
        QTest::addColumn<QString>("pen");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("requests");

        QTest::addRow("a fresh pen is set up") << "fresh"
                                               << "installed" << 2;
        QTest::addRow("a pen without its book folder") << "no book folder"
                                                       << "copy failed: notOidPen EBOOK klasörü yok" << 0;
    }
    void looksAtThePenBeforeDownloading()
    {
        QFETCH(QString, pen);
        QFETCH(QString, kind);
        QFETCH(int, requests);

        for (int number : {1, 2})
            serve(number);
        if (pen == QLatin1String("fresh"))
            m_install.drives.drive('E');
        else
            m_install.drives.file(
                'E', QStringLiteral("zuvo/device.json"),
                R"({"deviceId":"P-1","model":"ZUVO","fwVersion":"1","createdAt":"2024-03-01T00:00:00Z"})");

        const QList<QueuedResult> results = run({1, 2});
        QCOMPARE(kindOf(results[0]), kind);
        QCOMPARE(kindOf(results[1]), kind);
        QCOMPARE(m_install.server->requests().size(), requests);
        if (pen != QLatin1String("fresh"))
            return;
        for (QLatin1String folder : penFolders)
            QVERIFY2(QFileInfo(m_install.drives.root('E') + folder).isDir(), folder.data());
        for (int number : {1, 2})
            QCOMPARE(contentOf(onPen(number)), bookfile::bytes(recipe(number)));
        // Said once, before the first download.
        QCOMPARE(m_reports.count(BookInstallPhase::penSetUp), 1);
        QCOMPARE(m_reports.first(), BookInstallPhase::penSetUp);
    }

    void emptyQueue()
    {
        QVERIFY(run({}).isEmpty());
        QVERIFY(m_events.isEmpty());
    }

    void sameVolume_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");

        QTest::addRow("two folders side by side") << "temp/cache"
                                                  << "temp/pen" << true;
        QTest::addRow("a folder not made yet, by its parent") << "temp/cache/books/not-yet"
                                                              << "temp/pen" << true;
        QTest::addRow("the kernel's process table is another volume") << "temp/cache"
                                                                      << "/proc" << false;
    }
    void sameVolume()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);

        QTemporaryDir temp;
        QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("cache")));
        QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("pen")));
        const auto real = [&temp](QString path) { return path.replace(QStringLiteral("temp"), temp.path()); };
        QCOMPARE(waitForTask(DiskSpace::sameVolume(real(first), real(second))), same);
    }

    void booksThatFit_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<QList<qsizetype>>("kept");

        // Every copy leaves the installer's reserve of 1 MiB free.
        QTest::addRow("all fit") << QList<qint64> {10 * MiB, 20 * MiB} << 31 * MiB << QList<qsizetype> {0, 1};
        QTest::addRow("one byte short of the reserve")
            << QList<qint64> {10 * MiB, 20 * MiB} << 31 * MiB - 1 << QList<qsizetype> {0};
        QTest::addRow("a large book is passed over, a later small one still fits")
            << QList<qint64> {10 * MiB, 50 * MiB, 5 * MiB} << 20 * MiB << QList<qsizetype> {0, 2};
        QTest::addRow("in queue order, not the most books")
            << QList<qint64> {15 * MiB, 5 * MiB, 5 * MiB, 5 * MiB} << 16 * MiB << QList<qsizetype> {0};
        QTest::addRow("no room at all") << QList<qint64> {MiB} << qint64(0) << QList<qsizetype>();
        QTest::addRow("less free than the reserve") << QList<qint64> {0} << MiB - 1 << QList<qsizetype>();
        QTest::addRow("books of unknown size fit while the reserve is free")
            << QList<qint64> {0, 0} << MiB << QList<qsizetype> {0, 1};
        QTest::addRow("nothing chosen") << QList<qint64>() << 100 * MiB << QList<qsizetype>();
    }
    void booksThatFit()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(qint64, freeBytes);
        QFETCH(QList<qsizetype>, kept);

        QCOMPARE(::booksThatFit(sizes, freeBytes), kept);
    }

    void catalogBytes_data()
    {
        QTest::addColumn<double>("sizeMb");
        QTest::addColumn<qint64>("bytes");

        QTest::addRow("whole") << 30.0 << 30 * MiB;
        QTest::addRow("a fraction is rounded up") << 0.1 << qint64(104858);
        QTest::addRow("missing") << 0.0 << qint64(0);
        QTest::addRow("negative") << -4.0 << qint64(0);
        QTest::addRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
        QTest::addRow("beyond any file") << 1e300 << (qint64(1) << 62);
    }
    void catalogBytes()
    {
        QFETCH(double, sizeMb);
        QFETCH(qint64, bytes);

        QCOMPARE(::catalogBytes(sizeMb), bytes);
    }
};

QTEST_MAIN(InstallQueueTest)
#include "tst_install_queue.moc"
