// The desktop program as a user starts it (its application object, window and
// page), watched from inside: when its window is first painted and what it
// holds once idle; when asked, its event loop and memory while the user
// installs the first book of the dashboard (a click on its card, then on
// "Kaleme Yükle" in the book dialog, which downloads the book and copies it
// onto the pen), or its memory once the dashboard has been scrolled to its
// last book, a screenful at a time, each screen's covers loaded before the next.
// Its settings come from the environment, as the program's do. Appends one line
// to the report and ends.
//
//     zuvo_bench_program <report> [install | scroll]

#include "loop_probe.h"
#include "platform/sleep.h"
#include "ui/catalog/book_grid.h"
#include "ui/catalog/cover_cache.h"
#include "ui/transfer/book_detail_dialog.h"
#include "ui/zuvo_vodavir_app.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

constexpr std::chrono::milliseconds settleTime {2500};
constexpr std::chrono::seconds giveUpAfter {300};

qint64 wallClockNs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Notes the moment the first paint of any window has been handed to the screen.
class FirstPaint : public QObject
{
public:
    std::function<void(qint64 ns)> onPainted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_seen = true;
            // After this paint cycle has flushed the window's backing store.
            QTimer::singleShot(0, this, [this] { onPainted(wallClockNs()); });
        }
        return false;
    }

private:
    bool m_seen = false;
};

// Follows the book dialog through its phases, with the loop watched in each.
class InstallWatch : public QObject
{
public:
    InstallWatch(ui::BookDetailDialog *dialog, QJsonObject *line, std::function<void(QString)> done)
        : m_dialog(dialog)
        , m_line(line)
        , m_done(std::move(done))
    {
        connect(dialog, &ui::BookDetailDialog::redrawn, this, &InstallWatch::redrawn);
        m_probe.start();
        m_clock.start();
        QTest::mouseClick(dialog->goButton(), Qt::LeftButton);
    }

private:
    void redrawn()
    {
        const ui::transfer::State &state = m_dialog->state();
        if (state.phase == ui::transfer::Phase::copying && !m_copying) {
            m_copying = true;
            note(QStringLiteral("download"));
        } else if (state.phase == ui::transfer::Phase::done && !m_finished) {
            m_finished = true;
            note(m_copying ? QStringLiteral("install") : QStringLiteral("download"));
            const bool installed = m_copying && state.tone == ui::transfer::Tone::success;
            m_done(installed ? QString() : QStringLiteral("the dialog says: ") + m_dialog->shownMessage());
        }
    }

    void note(const QString &prefix)
    {
        m_probe.stop();
        m_line->insert(prefix + QStringLiteral("Seconds"), m_clock.nsecsElapsed() / 1e9);
        m_line->insert(prefix + QStringLiteral("LongestGapMs"), m_probe.longestGapMs());
        m_line->insert(prefix + QStringLiteral("LongestGapEndMs"), m_probe.longestGapEndMs());
        m_line->insert(prefix + QStringLiteral("PeakGrowthBytes"), double(m_probe.peakGrowthBytes()));
        m_probe.start();
        m_clock.restart();
    }

    ui::BookDetailDialog *m_dialog;
    QJsonObject *m_line;
    std::function<void(QString)> m_done;
    LoopProbe m_probe;
    QElapsedTimer m_clock;
    bool m_copying = false;
    bool m_finished = false;
};

// The dashboard's grid of books, or none.
// The program's window: the active one, else the one shown (a window that never
// got the focus under Xvfb; the top-level widgets also hold hidden menus).
QWidget *shownWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *candidate : QApplication::topLevelWidgets())
        if (candidate->isVisible() && candidate->windowType() != Qt::Popup)
            return candidate;
    return nullptr;
}

ui::BookGrid *shownGrid(QWidget *window)
{
    ui::BookGrid *grid = nullptr;
    for (ui::BookGrid *candidate : window->findChildren<ui::BookGrid *>())
        if (candidate->isVisible())
            grid = candidate;
    return grid && grid->model()->rowCount() > 0 ? grid : nullptr;
}

// Clicks the dashboard's first card; returns the dialog it opened, or none.
ui::BookDetailDialog *openFirstBook(QWidget *window)
{
    ui::BookGrid *grid = shownGrid(window);
    if (!grid)
        return nullptr;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    return window->findChild<ui::BookDetailDialog *>();
}

// Scrolls the grid a screenful at a time to its end, waiting at each screen
// for its covers; notes the resident memory at the end.
QCoro::Task<> scrollToTheEnd(ui::BookGrid *grid, ui::CoverCache *covers, QJsonObject *line,
                             std::function<void(QString)> done)
{
    QElapsedTimer clock;
    clock.start();
    QScrollBar *bar = grid->verticalScrollBar();
    for (;;) {
        // A screen painted at once asks for its covers.
        grid->viewport()->repaint();
        while (covers->pending() > 0)
            co_await platform::sleepFor(std::chrono::milliseconds(5));
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep());
    }
    line->insert(QStringLiteral("scrollSeconds"), clock.nsecsElapsed() / 1e9);
    line->insert(QStringLiteral("coverFetches"), covers->fetchesStarted());
    line->insert(QStringLiteral("keptCoverBytes"), double(covers->keptBytes()));
    line->insert(QStringLiteral("scrolledBytes"), double(processMemoryBytes("VmRSS")));
    line->insert(QStringLiteral("scrolledPeakBytes"), double(processMemoryBytes("VmHWM")));
    done(QString());
}

} // namespace

int main(int argc, char *argv[])
{
    ZuvoVodavirApp app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString then = args.value(1);
    if (args.isEmpty() || args.size() > 2
        || (args.size() == 2 && then != QLatin1String("install") && then != QLatin1String("scroll"))) {
        std::fprintf(stderr, "zuvo_bench_program <report> [install | scroll]\n");
        return 1;
    }
    const QString reportPath = args[0];

    QJsonObject line;
    int status = 0;
    bool finished = false;
    const auto finish = [&](const QString &error) {
        if (finished)
            return;
        finished = true;
        if (!error.isEmpty()) {
            line.insert(QStringLiteral("error"), error);
            status = 1;
        }
        QFile report(reportPath);
        if (!report.open(QIODevice::Append)
            || report.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n') <= 0)
            status = 1;
        QCoreApplication::quit();
    };

    std::unique_ptr<InstallWatch> watch;
    FirstPaint firstPaint;
    firstPaint.onPainted = [&](qint64 ns) {
        line.insert(QStringLiteral("firstPaintNs"), QString::number(ns));
        // Idle: the start-up scan and catalog load have ended and the page is built.
        QTimer::singleShot(settleTime, &app, [&] {
            line.insert(QStringLiteral("idleBytes"), double(processMemoryBytes("VmRSS")));
            if (then.isEmpty()) {
                finish(QString());
                return;
            }
            QWidget *window = shownWindow();
            if (then == QLatin1String("scroll")) {
                ui::BookGrid *grid = window ? shownGrid(window) : nullptr;
                auto *covers = window ? window->findChild<ui::CoverCache *>() : nullptr;
                if (!grid || !covers) {
                    finish(QStringLiteral("no grid of books to scroll"));
                    return;
                }
                scrollToTheEnd(grid, covers, &line, finish);
                return;
            }
            ui::BookDetailDialog *dialog = window ? openFirstBook(window) : nullptr;
            if (!dialog) {
                finish(QStringLiteral("no book card to open"));
                return;
            }
            watch = std::make_unique<InstallWatch>(dialog, &line, finish);
        });
    };
    app.installEventFilter(&firstPaint);
    QTimer::singleShot(giveUpAfter, &app, [&] { finish(QStringLiteral("gave up waiting")); });
    const int exitCode = app.run();
    return status != 0 ? status : exitCode;
}
