/*
 * Checks the pen actions UI: the delete and factory-reset confirmations, the chooser for duplicate
 * book files, ResetState's redraw filtering, the running and done views built from progress and
 * results, and the reset progress dialog as a whole. The dialog tests start a QCoro task on a
 * fresh window created in init, find the overlay it opened, close it as a user would through
 * closeBy, and then compare the task's value. The view builders are checked table by table. The
 * reset dialog tests pass a fake run coroutine; in one of them, a Gate holds that coroutine at its
 * wait so the test can poke the dialog while the reset is still running.
 */
#include "ui/pen/pen_actions.h"

#include "pen_book.h"
#include "platform/file_system_error.h"
#include "platform/sleep.h"
#include "wait_for_task.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace ui::pen_actions;
// Registering these types with QMetaType lets them serve as QTest data columns read back with
// QFETCH.
Q_DECLARE_METATYPE(ResetProgress)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(FactoryResetResult)
Q_DECLARE_METATYPE(ui::pen_actions::DoneTone)

namespace {

// Holds a fake reset at its wait until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Emitting opened resumes any coroutine waiting on qCoro(&gate, &Gate::opened).
    void open() { emit opened(); }
signals:
    void opened();
};

// Keeps the last overlay in findChildren order that is not closed, so an overlay that has closed
// but is still a child is skipped; nullptr means none is open.
ui::ModalOverlay *openDialog(QWidget *window)
{
    ui::ModalOverlay *dialog = nullptr;
    for (ui::ModalOverlay *candidate : window->findChildren<ui::ModalOverlay *>())
        if (!candidate->isClosed())
            dialog = candidate;
    return dialog;
}

// Requires exact text and visibility, so hidden buttons are ignored; nullptr if none matches.
QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// Only visible, non-empty labels are kept, in findChildren order; the tests compare whole lists,
// so that order matters.
QStringList shownTexts(QWidget *dialog)
{
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// Closes the dialog the way a user would: a button, Escape, Return at once
// (where the focus lies as the dialog opens) or a click outside.
void closeBy(ui::ModalOverlay *dialog, const QString &way)
{
    // The key goes to the focus widget if it lies inside the dialog, or otherwise to the dialog,
    // so the dialog receives the key either way; "return" tests pressing Return wherever the focus
    // sits as the dialog opens.
    if (way == QLatin1String("escape") || way == QLatin1String("return")) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog,
                        way == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Return);
    } else if (way == QLatin1String("outside")) {
        // A press at (3, 3) of the overlay, near its corner, stands for a click outside the
        // dialog's content.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    } else {
        // Any other way names a button's text; QVERIFY2 fails the test, quoting that text, when no
        // visible button has it.
        QPushButton *b = button(dialog, way);
        QVERIFY2(b, qPrintable(way));
        QTest::mouseClick(b, Qt::LeftButton);
    }
}

// deleted and foldersCreated are fixed, so rows differ only in the fields passed in.
FactoryResetResult resultWith(QStringList installed, QStringList already, bool untouched, QStringList errors)
{
    FactoryResetResult r;
    r.installed = std::move(installed);
    r.alreadyPresent = std::move(already);
    r.deleted = {QStringLiteral("tuq-eski.bnf")};
    r.foldersCreated = 2;
    r.penUntouched = untouched;
    r.errors = std::move(errors);
    return r;
}

} // namespace

class PenActionsTest : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and destroyed in cleanup, so an overlay left by one test never shows up in
    // the next test's openDialog.
    std::unique_ptr<QWidget> m_window;

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void confirmations_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("answer");

        // way is a button text or one of "escape", "outside" and "return"; answer is the value the
        // task must give.
        QTest::addRow("delete: Sil") << "delete"
                                     << "Sil" << true;
        QTest::addRow("delete: Vazgeç") << "delete"
                                        << "Vazgeç" << false;
        QTest::addRow("delete: Escape") << "delete"
                                        << "escape" << false;
        QTest::addRow("delete: click outside") << "delete"
                                               << "outside" << false;
        QTest::addRow("delete: Return at once keeps the book") << "delete"
                                                               << "return" << false;
        QTest::addRow("reset: Devam") << "reset"
                                      << "Devam" << true;
        QTest::addRow("reset: Vazgeç") << "reset"
                                       << "Vazgeç" << false;
        QTest::addRow("reset: Escape") << "reset"
                                       << "escape" << false;
        QTest::addRow("reset: click outside") << "reset"
                                              << "outside" << false;
        QTest::addRow("reset: Return at once resets nothing") << "reset"
                                                              << "return" << false;
    }
    void confirmations()
    {
        QFETCH(QString, which);
        QFETCH(QString, way);
        QFETCH(bool, answer);

        const bool deleting = which == QLatin1String("delete");
        // QCoro tasks start eagerly, and the test expects the overlay to be open as soon as the
        // call returns.
        QCoro::Task<bool> task = deleting
            ? ui::confirmDeleteBook(m_window.get(), QStringLiteral("Masal"), QStringLiteral("12.bnf"))
            : ui::confirmFactoryReset(m_window.get());
        ui::ModalOverlay *dialog = openDialog(m_window.get());
        QVERIFY(dialog && dialog->isVisible());
        const QStringList texts = shownTexts(dialog);
        if (deleting) {
            QCOMPARE(texts, (QStringList {"Masal", "Bu kitap kalemden silinecek. Emin misin?\n\n12.bnf"}));
        } else {
            QCOMPARE(texts,
                     (QStringList {"Fabrika Ayarlarına Dön",
                                   "Kalemdeki tüm ZUVO kitapları silinecek ve yeniden yüklenecek. Devam?\n\n"
                                   "ZUVO dışındaki dosyalara (ör. \"Book 1.bnf\") dokunulmaz."}));
        }
        // The cancelling button comes first, the confirming one (red) last.
        const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("Vazgeç"));
        QCOMPARE(buttons.at(1)->text(), deleting ? QStringLiteral("Sil") : QStringLiteral("Devam"));
        // Only the start of the rgba colour is matched, so the alpha value may vary.
        QVERIFY(buttons.at(1)->styleSheet().contains(QStringLiteral("rgba(231,76,60,")));

        closeBy(dialog, way);
        QCOMPARE(waitForTask(std::move(task)), answer);
        // After the answer, no overlay may still be open.
        QVERIFY(!openDialog(m_window.get()));
    }

    void duplicateChooser_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("chosen");

        QTest::addRow("second row") << "row" << 1;
        QTest::addRow("Escape") << "escape" << -1;
        QTest::addRow("click outside") << "outside" << -1;
        QTest::addRow("Vazgeç") << "Vazgeç" << -1;
        QTest::addRow("Return at once deletes nothing") << "return" << -1;
    }
    void duplicateChooser()
    {
        QFETCH(QString, way);
        QFETCH(int, chosen);

        // Sizes in bytes: 11534336 is exactly 11 × 1048576 and shows as "11 MB"; 3565158 is about
        // 3.4 × 1048576 and shows as "3.4 MB"; 734003 shows as "0.7 MB".
        const QList<PenBook> books {penBook(QStringLiteral("12.bnf"), 12, 11534336),
                                    penBook(QStringLiteral("Masal.bnf"), 12, 3565158),
                                    penBook(QStringLiteral("yedek 12.BNF"), 12, 734003)};
        QCoro::Task<std::optional<PenBook>> task = ui::pickDuplicateBook(m_window.get(), books);
        ui::ModalOverlay *dialog = openDialog(m_window.get());
        QVERIFY(dialog);
        QCOMPARE(shownTexts(dialog),
                 (QStringList {"Aynı kitaptan birden fazla dosya var", "Kitap No: 12. Hangisini silmek istiyorsun?"}));
        QStringList rows;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            rows << b->text();
        // The book rows come first and the cancel button last; each row button's text is the name
        // and the size, separated by a spaced bullet.
        QCOMPARE(rows, (QStringList {"12.bnf  •  11 MB", "Masal.bnf  •  3.4 MB", "yedek 12.BNF  •  0.7 MB", "Vazgeç"}));

        // For "row", the chosen row's button text becomes the way, so closeBy clicks that button.
        if (way == QLatin1String("row"))
            closeBy(dialog, rows.at(chosen));
        else
            closeBy(dialog, way);
        const std::optional<PenBook> picked = waitForTask(std::move(task));
        // chosen of -1 means nothing is picked; otherwise the picked book must equal
        // books[chosen].
        QCOMPARE(picked.has_value(), chosen >= 0);
        if (picked)
            QCOMPARE(*picked, books.at(chosen));
    }

    void resetProgressRedraws_data()
    {
        // Each event is passed to ResetState::accept, and redraws lists the expected return
        // values.
        QTest::addColumn<QList<ResetProgress>>("events");
        QTest::addColumn<QList<bool>>("redraws");

        const QString a = QStringLiteral("İndiriliyor 1/2: Masal");
        const QString b = QStringLiteral("Kopyalanıyor 1/2: Masal");
        // The percent is truncated: 0/1000 and 5/1000 are both 0 %, 10/1000 and 19/1000 both 1 %,
        // giving true, false, true, false.
        QTest::addRow("same message and percent is ignored")
            << QList<ResetProgress> {{a, 0, 1000}, {a, 5, 1000}, {a, 10, 1000}, {a, 19, 1000}}
            << QList<bool> {true, false, true, false};
        QTest::addRow("a new message always redraws")
            << QList<ResetProgress> {{a, 500, 1000}, {b, 500, 1000}, {b, 500, 1000}} << QList<bool> {true, true, false};
        // The state begins with "Hazırlanıyor…" and no percent, so an identical first event draws
        // nothing.
        QTest::addRow("the first line equals the initial one")
            << QList<ResetProgress> {{QStringLiteral("Hazırlanıyor…"), {}, {}}, {a, {}, {}}, {a, {}, {}}}
            << QList<bool> {false, true, false};
        // With a total of 0 there is no percent, so 0/0 and an absent done and total count as the
        // same state; only the new message redraws.
        QTest::addRow("a total of 0 counts as no percent")
            << QList<ResetProgress> {{a, 0, 0}, {a, 0, 0}, {a, {}, {}}} << QList<bool> {true, false, false};
    }
    void resetProgressRedraws()
    {
        QFETCH(QList<ResetProgress>, events);
        QFETCH(QList<bool>, redraws);
        ResetState state;
        QList<bool> seen;
        for (const ResetProgress &event : events)
            seen << state.accept(event);
        QCOMPARE(seen, redraws);
    }

    void runningViews_data()
    {
        // In the data, a fraction of -1.0 and an empty sizeLine stand for absent values, matching
        // the value_or calls below.
        QTest::addColumn<ResetProgress>("progress");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("sizeLine");

        // 5242880 / 20971520 = 0.25; below 10 MB a size keeps one decimal ("5.0"), from 10 MB up
        // none ("20").
        QTest::addRow("a transfer") << ResetProgress {QStringLiteral("x"), 5242880, 20971520} << 0.25
                                    << "5.0 MB / 20 MB";
        QTest::addRow("done absent counts as 0")
            << ResetProgress {QStringLiteral("x"), {}, 20971520} << 0.0 << "0.0 MB / 20 MB";
        // A total of 0 gives no fraction, so the bar moves without a fill, yet the size line is
        // still shown.
        QTest::addRow("total of 0: moving bar, size line")
            << ResetProgress {QStringLiteral("x"), 0, 0} << -1.0 << "0.0 MB / 0.0 MB";
        QTest::addRow("no total: neither") << ResetProgress {QStringLiteral("x"), 100, {}} << -1.0 << "";
    }
    void runningViews()
    {
        QFETCH(ResetProgress, progress);
        QFETCH(double, fraction);
        QFETCH(QString, sizeLine);
        const RunningView view = runningView(progress);
        QCOMPARE(view.title, QStringLiteral("Kalem kuruluyor"));
        QCOMPARE(view.message, progress.message);
        QCOMPARE(view.fraction.value_or(-1.0), fraction);
        QCOMPARE(view.sizeLine.value_or(QString()), sizeLine);
        QCOMPARE(view.warning, QStringLiteral("Bitene kadar kalemi çıkarma."));
    }

    void doneViews_data()
    {
        // The tone and heading follow the result: any error gives failed, books that were not
        // downloaded without errors give partlyDone, and otherwise success.
        QTest::addColumn<FactoryResetResult>("result");
        QTest::addColumn<DoneTone>("tone");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("lines");

        const QString success = QStringLiteral("Kalem başarıyla kuruldu! ✓");
        const QString failed = QStringLiteral("Kurulum tamamlanamadı.");
        const QString partly = QStringLiteral("Kurulum kısmen tamamlandı.");
        const QString untouchedBooks = QStringLiteral("İndirilemeyen kitaplara kalemde dokunulmadı.");
        const QList<NotDownloaded> twoFailed {
            {RemoteBook {.id = "tuq-2", .title = "Kayıp Harita"}, {DownloadError::invalidFile, "bozuk"}},
            {RemoteBook {.id = "tuq-3", .title = "Müzik Kutusu"}, {DownloadError::http, "HTTP 503"}}};

        // When the pen was untouched, the first line says so and no installed lines are shown.
        QTest::addRow("pen untouched") << resultWith({}, {}, true,
                                                     {QStringLiteral("Kitap listesi alınamadı: Zaman aşımı")})
                                       << DoneTone::failed << failed
                                       << QStringList {"Kaleme dokunulmadı.", "Kitap listesi alınamadı: Zaman aşımı"};
        QTest::addRow("installed and already there")
            << resultWith({QStringLiteral("Masal"), QStringLiteral("Renkler")}, {QStringLiteral("Sayılar")}, false, {})
            << DoneTone::success << success << QStringList {"Yüklendi: Masal, Renkler", "Zaten vardı: Sayılar"};
        QTest::addRow("some books failed")
            << resultWith({QStringLiteral("Masal")}, {}, false, {QStringLiteral("Renkler: indirilemedi (http)")})
            << DoneTone::failed << failed << QStringList {"Yüklendi: Masal", "Renkler: indirilemedi (http)"};

        FactoryResetResult partlyDone = resultWith({QStringLiteral("Masal")}, {}, false, {});
        partlyDone.notDownloaded = twoFailed;
        // The notice about untouched books comes before one line per book that was not downloaded,
        // each naming its DownloadError kind in words.
        QTest::addRow("some books not downloaded")
            << partlyDone << DoneTone::partlyDone << partly
            << QStringList {"Yüklendi: Masal", untouchedBooks, "Kayıp Harita: Dosya geçerli bir ZUVO kitabı değil.",
                            "Müzik Kutusu: Sunucu yanıt vermedi (HTTP 503)."};
        FactoryResetResult partlyFailed = partlyDone;
        partlyFailed.errors = {QStringLiteral("Renkler: Kalemde yer yok (5 MB gerekli, 1 MB boş).")};
        // Error lines come before the not-downloaded block.
        QTest::addRow("not downloaded and a copy failed")
            << partlyFailed << DoneTone::failed << failed
            << QStringList {"Yüklendi: Masal", "Renkler: Kalemde yer yok (5 MB gerekli, 1 MB boş).", untouchedBooks,
                            "Kayıp Harita: Dosya geçerli bir ZUVO kitabı değil.",
                            "Müzik Kutusu: Sunucu yanıt vermedi (HTTP 503)."};
        FactoryResetResult noneDownloaded =
            resultWith({}, {}, true, {QStringLiteral("Kayıp Harita indirilemedi (invalidFile: bozuk).")});
        noneDownloaded.notDownloaded = twoFailed;
        // With the pen untouched, the not-downloaded books are not listed, only the errors.
        QTest::addRow("no book downloaded")
            << noneDownloaded << DoneTone::failed << failed
            << QStringList {"Kaleme dokunulmadı.", "Kayıp Harita indirilemedi (invalidFile: bozuk)."};
    }
    void doneViews()
    {
        QFETCH(FactoryResetResult, result);
        QFETCH(DoneTone, tone);
        QFETCH(QString, heading);
        QFETCH(QStringList, lines);
        const DoneView view = doneView(result);
        QCOMPARE(view.title, QStringLiteral("Fabrika Ayarları"));
        QCOMPARE(view.tone, tone);
        QCOMPARE(view.heading, heading);
        QCOMPARE(view.lines, lines);
    }

    void resetDialogRunsOnceAndClosesOnlyWithItsResult()
    {
        Gate gate;
        int runs = 0;
        // runs proves the dialog starts the reset coroutine exactly once, however often it is
        // shown.
        const auto run = [&](FactoryReset::OnProgress onProgress) -> QCoro::Task<FactoryResetResult> {
            ++runs;
            // Many small reports of one transfer, as a real copy gives them.
            for (qint64 done = 0; done <= 1000000; done += 100)
                onProgress({QStringLiteral("Kopyalanıyor 1/1: Masal"), done, 1000000});
            // Holds the reset in its running state until gate.open() is called.
            co_await qCoro(&gate, &Gate::opened);
            co_return resultWith({QStringLiteral("Masal")}, {}, false, {});
        };
        QCoro::Task<> shown = ui::showFactoryResetProgress(m_window.get(), run);
        auto *dialog = qobject_cast<ui::ResetDialog *>(openDialog(m_window.get()));
        QVERIFY(dialog);
        QCOMPARE(runs, 1);
        // 10001 reports: the initial view, then one redraw per whole percent.
        QCOMPARE(dialog->redraws(), 1 + 101);
        QVERIFY(shownTexts(dialog).contains(QStringLiteral("Kalem kuruluyor")));
        // The last report is 1000000 of 1000000 bytes, about 0.95 MB, which is shown rounded to
        // "1.0 MB / 1.0 MB".
        QVERIFY(shownTexts(dialog).contains(QStringLiteral("1.0 MB / 1.0 MB")));
        // The dialog shows no Tamam button while the reset runs.
        QVERIFY(!button(dialog, QStringLiteral("Tamam")));

        // Nothing closes it while the reset runs, and showing it again starts nothing.
        closeBy(dialog, QStringLiteral("escape"));
        closeBy(dialog, QStringLiteral("outside"));
        // Hiding and showing the dialog again must not start another run.
        dialog->hide();
        dialog->show();
        QVERIFY(!dialog->isClosed());
        QCOMPARE(runs, 1);

        gate.open();
        // QTRY_VERIFY spins the event loop until the resumed coroutine has stored its result.
        QTRY_VERIFY(dialog->state().result.has_value());
        QVERIFY(shownTexts(dialog).contains(QStringLiteral("Kalem başarıyla kuruldu! ✓")));
        QVERIFY(shownTexts(dialog).contains(QStringLiteral("Yüklendi: Masal")));
        // Even once the result is shown, a click outside leaves the dialog open; only Tamam closes
        // it.
        closeBy(dialog, QStringLiteral("outside"));
        QVERIFY(!dialog->isClosed());
        closeBy(dialog, QStringLiteral("Tamam"));
        waitForTask(std::move(shown));
        QVERIFY(!openDialog(m_window.get()));
        QCOMPARE(runs, 1);
    }

    void aResetThatFailsWithAnErrorReachesTheDoneView()
    {
        // An exception thrown by run still reaches the done view, showing the failed heading.
        const auto run = [](FactoryReset::OnProgress onProgress) -> QCoro::Task<FactoryResetResult> {
            onProgress({QStringLiteral("Klasörler oluşturuluyor…"), {}, {}});
            co_await platform::sleepFor(std::chrono::milliseconds(5));
            throw platform::FileSystemError(QStringLiteral("Klasör oluşturulamadı"), QStringLiteral("/pen/MP3"), 2,
                                            QStringLiteral("No such file or directory"));
        };
        QCoro::Task<> shown = ui::showFactoryResetProgress(m_window.get(), run);
        auto *dialog = qobject_cast<ui::ResetDialog *>(openDialog(m_window.get()));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->state().result.has_value());
        const QStringList texts = shownTexts(dialog);
        QVERIFY(texts.contains(QStringLiteral("Kurulum tamamlanamadı.")));
        // The error line is the message followed by the system description in parentheses.
        QVERIFY(texts.contains(QStringLiteral("Klasör oluşturulamadı (No such file or directory)")));
        closeBy(dialog, QStringLiteral("Tamam"));
        waitForTask(std::move(shown));
    }
};

QTEST_MAIN(PenActionsTest)
#include "tst_pen_actions.moc"
