/*
 * Tests the install queue dialog at two levels. The pure helpers of ui::install_queue_view are fed
 * hand-built results and events: overall and overallDone counts, summary texts and tones, pen-wait
 * messages, and the State that follows the book in turn. The dialog itself is then driven end to
 * end. book() serves each book's bytes from the HTTPS test server, open() creates and starts the
 * dialog over the fixture's fake drives, and the tests watch state(), the shown texts and the
 * buttons while downloads and copies run. init resets the fixture and the callback count before
 * each test, and cleanup tears the fixture down after it.
 */
#include "ui/transfer/install_queue_dialog.h"

#include "book_file.h"
#include "dialog_fixture.h"
#include "file_contents.h"
#include "https_test_server.h"
#include "platform/file_faults.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <atomic>

using namespace std::chrono_literals;
using namespace ui::install_queue_view;
using Response = HttpsTestServer::Response;
using ui::transfer::Tone;
// Registered so that Tone can serve as a QTest data column in summaries.
Q_DECLARE_METATYPE(ui::transfer::Tone)

namespace {

// The address handed both to summary() and to every dialog this test opens.
const QString email = QStringLiteral("destek@zuvo.example.com");
// One mebibyte in bytes; the free-space figures are written as multiples of it.
constexpr qint64 MiB = 1024 * 1024;

// Minimal book for the summary tests: only the title and its lower-cased id are set, with no URL
// or size.
RemoteBook titled(const QString &title)
{
    RemoteBook book;
    book.id = title.toLower();
    book.title = title;
    return book;
}

// One result per letter: i installed, p already present, h HTTP 503, n no pen,
// d download stopped, c copy stopped, - not begun.
QList<QueuedResult> resultsOf(const QString &letters)
{
    // The letter u, absent from the list above, stands for an update whose newer edition failed to
    // download with a network error. Any letter not listed, '-' included, adds a
    // default-constructed QueuedResult.
    QList<QueuedResult> results;
    for (QChar letter : letters) {
        switch (letter.toLatin1()) {
        case 'i': results << QueuedResult(PenInstalled {false}); break;
        case 'p': results << QueuedResult(PenInstalled {true}); break;
        case 'h': results << QueuedResult(DownloadFailed {DownloadError::http, QStringLiteral("HTTP 503")}); break;
        case 'n': results << QueuedResult(NoPenFound {}); break;
        case 'u':
            results << QueuedResult(
                NewerEditionMissed {{DownloadError::network, QStringLiteral("İndirme yarıda kesildi")}});
            break;
        case 'd':
            results << QueuedResult(DownloadFailed {DownloadError::cancelled, QStringLiteral("Durduruldu")});
            break;
        case 'c':
            results << QueuedResult(PenInstallFailed {PenInstallError::cancelled, QStringLiteral("Durduruldu")});
            break;
        default: results << QueuedResult(); break;
        }
    }
    return results;
}

} // namespace

class InstallQueueDialogTest : public QObject
{
    Q_OBJECT

private:
    // Holds the test window, fake drives, HTTPS server and downloader; it is reset in init and
    // torn down in cleanup.
    DialogFixture m_fixture;
    // Counts calls of the callback that open() hands to the dialog; init sets it back to 0.
    int m_installedCalls = 0;

    // Each number yields its own recipe arguments: book 1 gets 201 and 201000, book 3000 gets 3200
    // and 3200000. The bytes therefore differ per book, and comparing bytes on the pen tells which
    // book landed.
    static bookfile::Recipe recipe(int number) { return bookfile::wellFormed(200 + number, 200000 + number * 1000); }

    // Builds the RemoteBook and, as a side effect, routes its URL on the server to the recipe's
    // bytes with an ETag. A test that wants a different response for the same path must route it
    // after calling book(). sizeMb is fixed at 10 whatever the real byte count, and the
    // needed-space figures in the messages below are sums of these 10s.
    RemoteBook book(int number) const
    {
        RemoteBook b;
        b.id = QStringLiteral("kitap-%1").arg(number);
        b.title = QStringLiteral("Kitap %1").arg(number);
        b.sizeMb = 10;
        b.bnfUrl = m_fixture.server->url(QStringLiteral("/kitap-%1.bnf").arg(number)).toString();
        HttpsTestServer::File file;
        file.content = bookfile::bytes(recipe(number));
        file.etag = "\"v1\"";
        m_fixture.server->route(QStringLiteral("/kitap-%1.bnf").arg(number).toUtf8(), Response::fromFile(file));
        return b;
    }

    ui::InstallQueueDialog *open(const QList<RemoteBook> &books, std::optional<qint64> freeBytes)
    {
        // The dialog is parented to the fixture window and is not deleted here. The lambda counts
        // installed callbacks, and a freeBytes of nullopt leaves the free space unknown.
        auto *dialog = new ui::InstallQueueDialog(
            m_fixture.window.get(), books, freeBytes, m_fixture.downloader(), [this] { ++m_installedCalls; }, email);
        dialog->open();
        // As the page does: a queue that fits starts at once, one that does not waits.
        dialog->start();
        return dialog;
    }

    QString onPen(int number) const
    {
        // The path where a finished book is expected on pen E. root() is joined directly to EBOOK,
        // so it already ends in a separator.
        return m_fixture.drives.root('E') + QStringLiteral("EBOOK/kitap-%1.bnf").arg(number);
    }

private slots:
    void init()
    {
        // A failed reset stops the test and reports the server's error text.
        QVERIFY2(m_fixture.reset(), qPrintable(m_fixture.server->errorString()));
        m_installedCalls = 0;
    }
    void cleanup() { m_fixture.tearDown(); }

    void overallCount_data()
    {
        QTest::addColumn<qsizetype>("current");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("text");

        // current is zero-based, so index 2 shows as 3. Once current reaches count it still shows
        // 7 / 7, not 8 / 7.
        QTest::addRow("first book") << qsizetype(0) << qsizetype(7) << "1 / 7 kitap";
        QTest::addRow("third book") << qsizetype(2) << qsizetype(7) << "3 / 7 kitap";
        QTest::addRow("past the end") << qsizetype(7) << qsizetype(7) << "7 / 7 kitap";
    }
    void overallCount()
    {
        QFETCH(qsizetype, current);
        QFETCH(qsizetype, count);
        QFETCH(QString, text);
        QCOMPARE(overall(current, count), text);
    }

    void summaries_data()
    {
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Tone>("tone");

        // Books are titled A, B, C by position, so each letter's result belongs to the book at the
        // same position.
        QTest::addRow("all installed") << "iii"
                                       << "Kaleme yüklenen: 3 kitap\n• A\n• B\n• C" << Tone::success;
        QTest::addRow("some already there")
            << "ipi"
            << "Kaleme yüklenen: 2 kitap\n• A\n• C\nKalemde zaten vardı: 1 kitap\n• B" << Tone::success;
        // Any failure makes the tone error, and each failed book carries its reason text after a
        // colon.
        QTest::addRow("failures with their reasons")
            << "ihn"
            << "Kaleme yüklenen: 1 kitap\n• A\nYüklenemedi: 2 kitap\n"
               "• B: Sunucu şu an yanıt vermiyor (HTTP 503). Daha sonra tekrar dene.\n"
               "• C: Kalem bulunamadı. Kalemi takıp tekrar dene."
            << Tone::error;
        // A stopped download, a stopped copy and a book never begun all land in the stopped list,
        // and the tone is info rather than error.
        QTest::addRow("stopped: the stopped and the unbegun are left out, not failed")
            << "icd-"
            << "Kaleme yüklenen: 1 kitap\n• A\nDurdurulduğu için yüklenmedi: 3 kitap\n• B\n• C\n• D" << Tone::info;
        // A missed newer edition gets its own list and a warning tone, even when other books were
        // installed.
        QTest::addRow("an update whose new edition could not be had is no success")
            << "iu"
            << "Kaleme yüklenen: 1 kitap\n• A\nYeni sürümü indirilemedi, kalemdeki sürüm değişmedi: 1 kitap\n"
               "• B: İndirme yarıda kesildi. İnternet bağlantını kontrol edip tekrar dene; kaldığı yerden devam edecek."
            << Tone::warning;
        QTest::addRow("nothing installed") << "h"
                                           << "Kaleme yüklenen: 0 kitap\nYüklenemedi: 1 kitap\n"
                                              "• A: Sunucu şu an yanıt vermiyor (HTTP 503). Daha sonra tekrar dene."
                                           << Tone::error;
    }
    void summaries()
    {
        QFETCH(QString, results);
        QFETCH(QString, text);
        QFETCH(Tone, tone);

        QList<RemoteBook> books;
        for (qsizetype i = 0; i < results.size(); ++i)
            books << titled(QString(QChar(char16_t(u'A' + i))));
        const ui::transfer::Outcome outcome = summary(books, resultsOf(results), email);
        QCOMPARE(outcome.message, text);
        QCOMPARE(outcome.tone, tone);
        // The count says what was done: the newly copied books of all of them.
        QCOMPARE(overallDone(resultsOf(results)),
                 QStringLiteral("%1 / %2 kitap yüklendi").arg(results.count(u'i')).arg(results.size()));
    }

    void followsTheBookInTurn_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<qsizetype>("current");
        QTest::addColumn<QString>("shown");

        // Events a second apart: "book:d:done:total" a download's report, "book:c:done:total"
        // a copy's, "book:v:done:total" its read-back's, "book:end" its end. Shown: phase, received and total (-1 for
        // none).
        QTest::addRow("the next download's reports wait for its turn")
            << "0:d:100:1000 1:d:500:2000" << qsizetype(0) << "downloading 100 1000";
        QTest::addRow("its turn starts from its latest report")
            << "0:d:1000:1000 0:c:0:1000 1:d:500:2000 1:d:700:2000 0:c:1000:1000 0:end" << qsizetype(1)
            << "downloading 700 2000";
        QTest::addRow("with no report yet it starts empty")
            << "0:d:1000:1000 0:end" << qsizetype(1) << "downloading 0 -1";
        QTest::addRow("a later book's reports are not taken")
            << "0:d:1000:1000 2:d:500:2000 0:end" << qsizetype(1) << "downloading 0 -1";
        QTest::addRow("the copy opens its own phase") << "0:d:1000:1000 0:c:0:1000" << qsizetype(0) << "copying 0 1000";
        QTest::addRow("so does the read-back")
            << "0:d:1000:1000 0:c:0:1000 0:c:1000:1000 0:v:0:1000 0:v:400:1000" << qsizetype(0) << "verifying 400 1000";
    }
    void followsTheBookInTurn()
    {
        QFETCH(QString, events);
        QFETCH(qsizetype, current);
        QFETCH(QString, shown);

        State state;
        // Three result slots make 0 to 2 the valid queue positions for the events.
        state.results = QList<QueuedResult>(3);
        state.transfer.startRun();
        // Each event moves the clock on by 1000, so later reports carry later times.
        qint64 now = 0;
        for (const QString &event : events.split(u' ')) {
            const QStringList parts = event.split(u':');
            const qsizetype index = parts[0].toLongLong();
            if (parts[1] == QLatin1String("end")) {
                // Ending a book moves current on to the next one; the result passed here has no
                // effect on what is shown.
                state.bookEnded(index, PenInstalled {}, now += 1000);
                continue;
            }
            const BookInstallPhase phase = parts[1] == QLatin1String("c") ? BookInstallPhase::copying
                : parts[1] == QLatin1String("v")                          ? BookInstallPhase::verifying
                                                                          : BookInstallPhase::downloading;
            // Reports for a book other than the one in turn are not shown. In the second row, book
            // 1 reports 500 and then 700 while book 0 copies; once book 0 ends, current is 1 and
            // the display starts from 700 of 2000. A report from book 2 is not carried over to
            // book 1.
            state.progress(index, {phase, parts[2].toLongLong(), parts[3].toLongLong()}, now += 1000);
        }
        QCOMPARE(state.current, current);
        const ui::transfer::State &t = state.transfer;
        const char *phase = t.phase == ui::transfer::Phase::copying ? "copying"
            : t.phase == ui::transfer::Phase::verifying             ? "verifying"
                                                                    : "downloading";
        // A missing total prints as -1 through value_or, as in the rows where the book in turn has
        // had no report yet.
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(phase).arg(t.received).arg(t.total.value_or(-1)), shown);
    }

    void penWaitTexts_data()
    {
        QTest::addColumn<bool>("penLeft");
        QTest::addColumn<bool>("otherPen");
        QTest::addColumn<QString>("text");

        QTest::addRow("the pen left") << true << false << "Kalem bekleniyor… Kalemi tekrar tak.";
        QTest::addRow("no pen yet") << false << false << "Kalem bekleniyor… Kalemi tak.";
        QTest::addRow("another pen instead") << true << true
                                             << "Kalem bekleniyor… Kalemi tekrar tak.\n"
                                                "Takılı olan başka bir kalem; sen onaylamadan ona yazılmaz.";
    }
    void penWaitTexts()
    {
        QFETCH(bool, penLeft);
        QFETCH(bool, otherPen);
        QFETCH(QString, text);

        // penLeft chooses between asking to plug the pen in again and asking to plug it in.
        // Setting other adds the line that the other pen is not written to without the user's
        // approval.
        PenWait wait {penLeft, std::nullopt};
        if (otherPen)
            wait.other = DetectedZuvoDevice {QStringLiteral("F:\\"), DeviceInfo::listedPen(u'F', Instant {})};
        QCOMPARE(penWaitMessage(wait), text);
    }

    // The wait belongs to the book in turn, and ends with its next report or its end.
    void aWaitLastsUntilTheBookMovesOn()
    {
        State state;
        state.results = QList<QueuedResult>(3);
        state.transfer.startRun();
        // A wait for book 1 is refused while book 0 is in turn, and it sets no penWait.
        QVERIFY(!state.waitsForPen(1, PenWait {true, std::nullopt}));
        QVERIFY(!state.penWait);
        // The first wait for the book in turn is taken; asking again while that wait lasts returns
        // false.
        QVERIFY(state.waitsForPen(0, PenWait {true, std::nullopt}));
        QVERIFY(!state.waitsForPen(0, PenWait {true, std::nullopt}));
        // The next book's download runs along meanwhile.
        state.progress(1, {BookInstallPhase::downloading, 100, 1000}, 1000);
        // A report for another book leaves the wait in place.
        QVERIFY(state.penWait);
        // The next report from the book in turn ends the wait, and here progress returns true.
        QVERIFY(state.progress(0, {BookInstallPhase::copying, 0, 1000}, 2000));
        QVERIFY(!state.penWait);

        QVERIFY(state.waitsForPen(0, PenWait {true, std::nullopt}));
        // Ending the book in turn also ends the wait, whatever its result.
        state.bookEnded(0, PenInstallFailed {PenInstallError::cancelled, QStringLiteral("Durduruldu")}, 3000);
        QVERIFY(!state.penWait);
    }

    // The pen is pulled out while the second book is copied: the dialog says
    // the queue waits for it, names another pen plugged in instead and offers
    // to go on with it; the books land whole on the pen the queue goes on with.
    void waitsForThePen_data()
    {
        QTest::addColumn<bool>("takeOther");

        QTest::addRow("the pen comes back") << false;
        QTest::addRow("the user goes on with the other pen") << true;
    }
    void waitsForThePen()
    {
        QFETCH(bool, takeOther);

        // 3000 is passed to book() and recipe() as a number, so its path and bytes differ from
        // book 1's.
        constexpr int large = 3000;
        // Pen E is plugged in with an empty list before the queue starts.
        m_fixture.drives.pen('E').listed({});
        // Renaming E's folder to away acts as pulling the pen out, and renaming it back plugs the
        // pen in again.
        const QString penE = m_fixture.drives.folder() + QStringLiteral("/E");
        const QString away = m_fixture.drives.folder() + QStringLiteral("/away");
        // The large book is written slowly until the wait has been seen, so
        // that it is surely being copied when the pen is pulled out.
        auto slow = std::make_shared<std::atomic<bool>>(true);
        // While slow is set, each write step to the large book's .part file sleeps 50 ms; the hook
        // returns 0 for every step. The flag is an atomic shared with the hook through a
        // shared_ptr, so the test can clear it later.
        platform::setFileFaultHook([slow](platform::FileStep step, const QString &path) {
            if (*slow && step == platform::FileStep::Write && path.contains(QStringLiteral("kitap-3000.bnf.part")))
                QThread::msleep(50);
            return 0;
        });
        // The guard removes the hook when the test returns, including an early return from a
        // failed QVERIFY.
        const auto slowWrites = qScopeGuard([] { platform::setFileFaultHook({}); });

        auto *dialog = open({book(1), book(large)}, std::nullopt);
        // Waits until the second book is in turn and copying, so that the pen is pulled out
        // mid-copy.
        QVERIFY(QTest::qWaitFor(
            [dialog] {
                return dialog->state().current == 1 && dialog->state().transfer.phase == ui::transfer::Phase::copying;
            },
            20000));
        QVERIFY(QDir().rename(penE, away));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->shownMessage(), QStringLiteral("Kalem bekleniyor… Kalemi tekrar tak."),
                                  20000);
        *slow = false;
        QCOMPARE(dialog->shownBook(), QStringLiteral("Kitap 3000"));
        // While the queue waits, only Stop is offered and the dialog cannot be closed.
        QVERIFY(dialog->stopButton()->isVisible());
        QVERIFY(!dialog->goButton()->isVisible());
        QVERIFY(!dialog->closeButton()->isEnabled());

        // Plugging in pen F brings up the go button, which offers to continue on that pen.
        m_fixture.drives.pen('F').listed({});
        QTRY_VERIFY_WITH_TIMEOUT(dialog->goButton()->isVisible(), 20000);
        QCOMPARE(dialog->shownMessage(),
                 QStringLiteral("Kalem bekleniyor… Kalemi tekrar tak.\n"
                                "Takılı olan başka bir kalem; sen onaylamadan ona yazılmaz."));
        QCOMPARE(dialog->goButton()->text(), QStringLiteral("Bu Kaleme Devam Et"));
        if (takeOther)
            dialog->goButton()->click();
        else
            QVERIFY(QDir().rename(away, penE));

        // Either way the queue finishes with both books counted as installed.
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->state().phase == Phase::done; }, 20000));
        QCOMPARE(dialog->shownMessage(), QStringLiteral("Kaleme yüklenen: 2 kitap\n• Kitap 1\n• Kitap 3000"));
        const QString landed = m_fixture.drives.folder() + (takeOther ? QStringLiteral("/F") : QStringLiteral("/E"));
        // The large book is whole on the pen the queue went on with, and no .part file is left in
        // that pen's EBOOK folder.
        QCOMPARE(contentOf(landed + QStringLiteral("/EBOOK/kitap-3000.bnf")), bookfile::bytes(recipe(large)));
        QCOMPARE(QDir(landed + QStringLiteral("/EBOOK")).entryList({QStringLiteral("*.part")}, QDir::Files),
                 QStringList());
        // When E came back, nothing may have been written to F's EBOOK folder.
        if (!takeOther)
            QCOMPARE(QDir(m_fixture.drives.root('F') + QStringLiteral("EBOOK")).entryList(QDir::Files), QStringList());
    }

    void installsTheBooksAndSumsUp()
    {
        m_fixture.drives.pen('E').listed({});
        // 1000 MiB free holds the three 10 MB books, so start() runs the queue at once.
        auto *dialog = open({book(1), book(2), book(3)}, 1000 * MiB);
        QCOMPARE(dialog->state().phase, Phase::running);
        QVERIFY(!dialog->closeButton()->isEnabled());
        QVERIFY(dialog->stopButton()->isVisible());
        QCOMPARE(dialog->shownOverall(), QStringLiteral("1 / 3 kitap"));
        QCOMPARE(dialog->shownBook(), QStringLiteral("Kitap 1"));
        // The count and the book shown follow the queue (however far it has got by now).
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->state().current >= 1; }, 20000));
        // The queue may finish between the wait and this point, so the shown texts are checked
        // only if it is still running.
        if (dialog->state().phase == Phase::running) {
            const qsizetype current = dialog->state().current;
            QCOMPARE(dialog->shownOverall(), QStringLiteral("%1 / 3 kitap").arg(current + 1));
            QCOMPARE(dialog->shownBook(), QStringLiteral("Kitap %1").arg(current + 1));
        }
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->state().phase == Phase::done; }, 20000));
        QCOMPARE(dialog->shownMessage(), QStringLiteral("Kaleme yüklenen: 3 kitap\n• Kitap 1\n• Kitap 2\n• Kitap 3"));
        // When the queue is done, the count switches to its done form.
        QCOMPARE(dialog->shownOverall(), QStringLiteral("3 / 3 kitap yüklendi"));
        QVERIFY(dialog->closeButton()->isEnabled());
        QVERIFY(!dialog->stopButton()->isVisible());
        // "Tamam" ends it, by Return too.
        QVERIFY(dialog->goButton()->isVisible());
        QCOMPARE(dialog->goButton()->text(), QStringLiteral("Tamam"));
        // Return on the focused widget activates Tamam, which closes the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dialog->isClosed());
        // The installed callback runs once for the whole queue, not once per book.
        QCOMPARE(m_installedCalls, 1);
        for (int number : {1, 2, 3})
            QCOMPARE(contentOf(onPen(number)), bookfile::bytes(recipe(number)));
    }

    void offersTheBooksThatFit_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("installed");

        // Three books of 10 MB each; every copy leaves 1 MB free.
        QTest::addRow("two of three fit") << 25 * MiB
                                          << "Seçilen kitaplar kaleme sığmıyor (30 MB gerekli, 25 MB boş).\n"
                                             "Sığan 2 kitabı yükleyebilirsin."
                                          << "Sığan 2 Kitabı Yükle" << QList<int> {1, 2};
        // Each copy needs 10 MB plus 1 MB left free. Two books need 22 MB and fit in 25 MB, while
        // three need 33 MB. At 5 MB not even one book (11 MB) fits, so no install button is
        // offered and the message asks to free space.
        QTest::addRow("none fits") << 5 * MiB
                                   << "Seçilen kitaplar kaleme sığmıyor (30 MB gerekli, 5.0 MB boş).\n"
                                      "Kalemde yer açıp tekrar dene."
                                   << "" << QList<int>();
    }
    void offersTheBooksThatFit()
    {
        QFETCH(qint64, freeBytes);
        QFETCH(QString, message);
        QFETCH(QString, button);
        QFETCH(QList<int>, installed);

        m_fixture.drives.pen('E').listed({});
        auto *dialog = open({book(1), book(2), book(3)}, freeBytes);
        // A queue that does not fit stays in tooLarge instead of starting, and the dialog can
        // still be closed.
        QCOMPARE(dialog->state().phase, Phase::tooLarge);
        QCOMPARE(dialog->shownMessage(), message);
        QVERIFY(dialog->closeButton()->isEnabled());
        QCOMPARE(dialog->goButton()->isVisible(), !button.isEmpty());
        if (button.isEmpty()) {
            // With nothing that fits, no download request may reach the server.
            QVERIFY(m_fixture.server->requests().isEmpty());
            return;
        }
        QCOMPARE(dialog->goButton()->text(), button);
        dialog->goButton()->click();
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->state().phase == Phase::done; }, 20000));
        // Only the books that fit, taken in queue order, end up on the pen.
        for (int number : {1, 2, 3})
            QCOMPARE(QFileInfo::exists(onPen(number)), installed.contains(number));
    }

    void stopLeavesTheRestOut()
    {
        m_fixture.drives.pen('E').listed({});
        // book() routes every path first; the stalled response set below then replaces the route
        // for kitap-2.
        const QList<RemoteBook> books {book(1), book(2), book(3)};
        // The second book never arrives, so the stop finds its download running.
        Response stalled;
        stalled.stallBeforeHead = HttpsTestServer::indefinitely;
        m_fixture.server->route("/kitap-2.bnf", stalled);
        auto *dialog = open(books, std::nullopt);
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->state().current == 1; }, 20000));
        QVERIFY(!dialog->isClosed());
        // Stop is pressed while book 2's download hangs.
        dialog->stopButton()->click();
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->state().phase == Phase::done; }, 20000));
        // Book 2, stopped mid-download, and book 3, never begun, both fall into the stopped list,
        // and only book 1 is on the pen.
        QCOMPARE(dialog->shownMessage(),
                 QStringLiteral("Kaleme yüklenen: 1 kitap\n• Kitap 1\nDurdurulduğu için yüklenmedi: 2 kitap\n"
                                "• Kitap 2\n• Kitap 3"));
        QCOMPARE(dialog->shownOverall(), QStringLiteral("1 / 3 kitap yüklendi"));
        QVERIFY(QFileInfo::exists(onPen(1)));
        QVERIFY(!QFileInfo::exists(onPen(2)));
        // The callback still runs once after a run that was stopped.
        QCOMPARE(m_installedCalls, 1);
    }

    void cannotBeClosedWhileRunning()
    {
        m_fixture.drives.pen('E').listed({});
        Response stalled;
        stalled.stallBeforeHead = HttpsTestServer::indefinitely;
        // book(1) runs before the stall is routed, so the stall is what its path serves.
        const RemoteBook first = book(1);
        m_fixture.server->route("/kitap-1.bnf", stalled);
        auto *dialog = open({first}, std::nullopt);
        // Escape and the close button are both ignored while the download hangs.
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->closeButton()->click();
        QVERIFY(!dialog->isClosed());
        // Only after Stop has brought the queue to done does the close button close the dialog.
        dialog->stopButton()->click();
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->state().phase == Phase::done; }, 20000));
        dialog->closeButton()->click();
        QVERIFY(dialog->isClosed());
    }
};

QTEST_MAIN(InstallQueueDialogTest)
#include "tst_install_queue_dialog.moc"
