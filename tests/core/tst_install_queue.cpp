#include "install/install_queue.h"
#include "platform/disk_space.h"

#include "book_file.h"
#include "file_contents.h"
#include "https_test_server.h"
#include "install_fixture.h"
#include "pen_builder.h"
#include "tmpfs_mount.h"
#include "wait_for_task.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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

    // The real steps, each recording when it starts and ends.
    BookInstallFlow::Steps recordedSteps()
    {
        BookInstallFlow::Steps real = BookInstallFlow::steps(m_install.downloader());
        return {[this, download = real.download](RemoteBook b, TransferProgress progress,
                                                 std::shared_ptr<CancelToken> cancel) -> QCoro::Task<DownloadResult> {
                    m_events.append(QStringLiteral("download start ") + b.id);
                    DownloadResult result = co_await download(b, std::move(progress), std::move(cancel));
                    m_events.append(QStringLiteral("download end ") + b.id);
                    co_return result;
                },
                real.scanPens,
                [this, install = real.install](QString name, BnfHeader header, TransferProgress progress, QString root,
                                               QString source, std::shared_ptr<CancelToken> cancel,
                                               TransferProgress onVerifying) -> QCoro::Task<PenInstallResult> {
                    m_events.append(QStringLiteral("copy start ") + name);
                    PenInstallResult result =
                        co_await install(name, header, std::move(progress), std::move(root), std::move(source),
                                         std::move(cancel), std::move(onVerifying));
                    m_events.append(QStringLiteral("copy end ") + name);
                    co_return result;
                },
                [this](QString penRoot) -> QCoro::Task<bool> {
                    m_volumeAskedFor.append(penRoot);
                    co_return m_oneDisk;
                }};
    }

    QList<QueuedResult> run(const QList<int> &numbers,
                            std::function<void(qsizetype, const BookInstallProgress &)> onProgress = {},
                            std::function<void(qsizetype)> onFinished = {})
    {
        QList<RemoteBook> books;
        for (int number : numbers)
            books.append(book(number));
        return waitForTask(InstallQueue::run(
            books, recordedSteps(),
            [&](qsizetype index, const BookInstallProgress &report) {
                if (onProgress)
                    onProgress(index, report);
            },
            [&](qsizetype index, const BookInstallResult &) {
                m_finished.append(index);
                if (onFinished)
                    onFinished(index);
            },
            m_token));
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
    // download it is pulled out and a small pen plugged in. Every copy goes to
    // the pen a fresh scan finds, so the small pen is measured: the books that
    // no longer fit are refused before a byte is written, and the volume test
    // asks about that pen, not the one that left.
    void copiesFollowAPenSwappedDuringTheDownloads()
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

        const QList<QueuedResult> results = run({1, 2, 3}, [&](qsizetype, const BookInstallProgress &) {
            if (QFileInfo::exists(m_install.drives.root('E'))) {
                QVERIFY(QDir(m_install.drives.root('E')).removeRecursively());
                PenBuilder(small->path()).listed({});
                QVERIFY(QFile::link(small->path(), smallPen));
            }
        });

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
