#pragma once

#include "catalog/book_api.h"
#include "install/book_install_flow.h"
#include "install/transfer_rate.h"
#include "ui/components/modal_overlay.h"
#include "ui/theme/icons.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QToolButton;

namespace ui {

class CoverCache;
class MessageView;
class TransferProgressView;
class TransferTimers;

// What the book detail dialog shows and how its flow moves, as plain values
// and functions that tests check without drawing.
namespace book_detail {

// Verifying: the copy is read back from the pen.
enum class Phase { idle, downloading, copying, verifying, done };
// In this order: success (0), info (1), error (2).
enum class Tone { success, info, error };

struct Outcome
{
    QString message;
    Tone tone = Tone::info;
    bool canRetry = false;

    friend bool operator==(const Outcome &, const Outcome &) = default;
};

// Bytes done in a phase, with its total when known.
struct Amount
{
    qint64 received = 0;
    std::optional<qint64> total;
};

// The dialog's own state, alive while it is open.
struct State
{
    // The shortest time between two redraws for progress: painting the dialog at
    // every percent of a fast transfer would take the event loop from the transfer.
    static constexpr qint64 progressIntervalMs = 100;

    Phase phase = Phase::idle;
    // The progress shown.
    qint64 received = 0;
    std::optional<qint64> total;
    qint64 lastPercent = -1;
    // When progress was last shown (on a steady clock, in ms), and the latest report
    // held back since because it came sooner than progressIntervalMs after that.
    std::optional<qint64> lastShownMs;
    std::optional<Amount> heldBack;
    // The speed of the current phase's transfer from its first report on, and
    // the line shown for it (empty while hidden).
    std::optional<TransferRate> rate;
    QString rateLine;
    std::shared_ptr<CancelToken> cancelToken;
    std::optional<QString> message;
    Tone tone = Tone::info;
    bool canRetry = false;

    bool busy() const { return phase == Phase::downloading || phase == Phase::copying || phase == Phase::verifying; }
    // The pen is being written or read: it must stay plugged in.
    bool onPen() const { return phase == Phase::copying || phase == Phase::verifying; }
    // A run begins: the download phase with this token; the old message goes.
    void startRun(std::shared_ptr<CancelToken> token);
    // The copy phase begins with the book's size as its total.
    void startCopy(qint64 size);
    // The read-back of the copy begins, over the book's size.
    void startVerify(qint64 size);
    // The flow has ended; the token is let go.
    void finish(const Outcome &outcome);
    // One progress report at `nowMs`. True when the view must be redrawn: at most
    // once per whole percent while the total is known, at every report while it
    // is not, and in either case at most once per progressIntervalMs; a report
    // that comes sooner is held back for showHeldBack().
    bool progress(qint64 received, std::optional<qint64> total, qint64 nowMs);
    // A report of the install flow at `nowMs`: a new phase begins with the
    // book's size as its total (always redrawn), else as progress() above.
    bool report(const BookInstallProgress &report, qint64 nowMs);
    // Shows the report held back, if any (true then), so that the last one always shows.
    bool showHeldBack(qint64 nowMs);
    // Brings the rate line up to `nowMs` between reports, so that a stalled
    // transfer shows it; true when it changed and may be redrawn.
    bool refreshRate(qint64 nowMs);
};

Outcome downloadFailed(const DownloadFailed &failed, const QString &supportEmail);
Outcome noPenFound();
Outcome installed(const PenInstalled &installed, const QString &title);
Outcome installFailed(const PenInstallFailed &failed);
// What the dialog says when the install flow has ended.
Outcome outcomeOf(const BookInstallResult &result, const QString &title, const QString &supportEmail);

// A catalog size: no decimals when whole, else one decimal (halves away from zero).
QString _mb(double sizeMb);
// The facts chips, each "label: value", in order and only where they apply.
QStringList chips(const RemoteBook &book);

QString progressLabel(Phase phase);
// The amount at the right of the progress line, e.g. "36%  •  11 MB / 30 MB".
QString progressAmount(qint64 received, std::optional<qint64> total);
// The bar's fill, or none for the moving bar.
std::optional<double> progressFraction(qint64 received, std::optional<qint64> total);
QString copyWarning();
// Said before a run when the connected pen already holds the book; the button
// still offers to install it again.
QString onPenNote();

struct ToneIcon
{
    IconKind icon;
    QColor color;
};
ToneIcon toneIcon(Tone tone);

enum class Action { none, stop, install, retry };
Action action(const State &state);

} // namespace book_detail

// The one place where a catalog book gets onto the pen: its cover and facts,
// and "Kaleme Yükle", which runs the book-install flow (download, a fresh search
// for the pen, the copy) and reports the outcome. While the download or the
// copy runs it shows the progress and "Durdur", and it cannot be closed.
class BookDetailDialog : public ModalOverlay
{
    Q_OBJECT
public:
    // `downloader` is the page's one downloader, kept alive by every run that
    // uses it. `onInstalled` is called after a book was newly copied onto the
    // pen. Covers come from `covers` when given.
    BookDetailDialog(QWidget *context, RemoteBook book, std::shared_ptr<BookDownloader> downloader,
                     std::function<void()> onInstalled, CoverCache *covers = nullptr, QString supportEmail = QString());
    ~BookDetailDialog() override;

    const book_detail::State &state() const { return m_state; }
    // Redraws of the view so far (the progress throttle keeps them few).
    int redraws() const { return m_redraws; }

    // The green "Kaleme Yükle" / "Tekrar dene" button and the "Durdur" button;
    // the state decides which one shows.
    QPushButton *goButton() const { return m_go; }
    QPushButton *stopButton() const { return m_stop; }
    QToolButton *closeButton() const { return m_close; }
    QString shownMessage() const;

    // Shows a given state without running the flow, for pictures of each state.
    void showPreview(book_detail::State state);

    // Whether the connected pen holds the book when the dialog opens.
    void setOnPen(bool onPen);
    // The note that says so; shown only before a run.
    QWidget *onPenNote() const { return m_onPenNote; }

    // Starts `_run` (what "Kaleme Yükle" and "Tekrar dene" do).
    QCoro::Task<> _run();

signals:
    // The view has been redrawn from the state.
    void redrawn();

protected:
    bool dismissible(Dismissal how) const override;
    void onClosing() override;

private:
    void _progress(const BookInstallProgress &report);
    void _finish(const book_detail::Outcome &outcome);
    void rebuild();

    RemoteBook m_book;
    std::shared_ptr<BookDownloader> m_downloader;
    std::function<void()> m_onInstalled;
    CoverCache *m_covers;
    QString m_supportEmail;
    book_detail::State m_state;
    int m_redraws = 0;
    TransferTimers *m_timers;

    bool m_onPen = false;
    QWidget *m_cover;
    QToolButton *m_close;
    TransferProgressView *m_progressView;
    MessageView *m_messageView;
    QWidget *m_actionGap;
    QPushButton *m_go;
    QPushButton *m_stop;
    QWidget *m_onPenNote;
};

} // namespace ui
