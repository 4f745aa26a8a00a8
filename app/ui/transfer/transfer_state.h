#pragma once

#include "install/book_install_flow.h"
#include "install/transfer_rate.h"
#include "ui/theme/icons.h"

#include <QColor>
#include <QString>

#include <optional>

// What a dialog shows of a book on its way to the pen, as plain values and
// functions that tests check without drawing: the book dialog and the queue
// dialog share it, and so do the views that draw it.
namespace ui::transfer {

// Verifying: the copy is read back from the pen.
enum class Phase { idle, downloading, copying, verifying, done };
// In this order: success (0), info (1), error (2), warning (3): nothing lost, but not done.
enum class Tone { success, info, error, warning };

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

// One transfer's state while its dialog is open.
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
    std::optional<QString> message;
    Tone tone = Tone::info;
    bool canRetry = false;
    // This run gave the pen the folders it needed.
    bool penSetUp = false;

    bool busy() const { return phase == Phase::downloading || phase == Phase::copying || phase == Phase::verifying; }
    // The pen is being written or read: it must stay plugged in.
    bool onPen() const { return phase == Phase::copying || phase == Phase::verifying; }
    // A run begins with the download phase; the old message goes.
    void startRun();
    // The copy phase begins with the book's size as its total.
    void startCopy(qint64 size);
    // The read-back of the copy begins, over the book's size.
    void startVerify(qint64 size);
    // The flow has ended; a pen set up on the way is named before its outcome.
    void finish(const Outcome &outcome);
    // One progress report at `nowMs`. True when the view must be redrawn: at most
    // once per whole percent while the total is known, at every report while it
    // is not, and in either case at most once per progressIntervalMs; a report
    // that comes sooner is held back for showHeldBack().
    bool progress(qint64 received, std::optional<qint64> total, qint64 nowMs);
    // A report of the install flow at `nowMs`: a new phase begins with the
    // book's size as its total (always redrawn), the pen's setup is noted, else
    // as progress() above.
    bool report(const BookInstallProgress &report, qint64 nowMs);
    // Shows the report held back, if any (true then), so that the last one always shows.
    bool showHeldBack(qint64 nowMs);
    // Brings the rate line up to `nowMs` between reports, so that a stalled
    // transfer shows it; true when it changed and may be redrawn.
    bool refreshRate(qint64 nowMs);
};

Outcome downloadFailed(const DownloadFailed &failed, const QString &supportEmail);
Outcome noPenFound();
Outcome scanFailed(const ScanFailed &failed);
Outcome unexpectedError();
Outcome newerEditionMissed(const NewerEditionMissed &missed, const QString &supportEmail);
Outcome installed(const PenInstalled &installed, const QString &title);
Outcome installFailed(const PenInstallFailed &failed);
// What a dialog says when the install flow has ended.
Outcome outcomeOf(const BookInstallResult &result, const QString &title, const QString &supportEmail);
// Whether the flow ended because the user stopped it.
bool stopped(const BookInstallResult &result);
// The line that says a pen needing setup was given its folders on the way.
QString penSetUpNote();
// `outcome` with that line before it.
Outcome afterPenSetUp(Outcome outcome);

QString progressLabel(Phase phase);
// The amount at the right of the progress line, e.g. "36%  •  11 MB / 30 MB".
QString progressAmount(qint64 received, std::optional<qint64> total);
// The bar's fill, or none for the moving bar.
std::optional<double> progressFraction(qint64 received, std::optional<qint64> total);
QString copyWarning();

struct ToneIcon
{
    IconKind icon;
    QColor color;
};
ToneIcon toneIcon(Tone tone);

} // namespace ui::transfer
