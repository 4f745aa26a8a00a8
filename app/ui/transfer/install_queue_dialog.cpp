/*
 * Installs a queue of catalog books from one dialog. Plain view functions turn counts, sizes, pen
 * waits and per-book results into texts and a final Outcome. State folds the queue's callbacks
 * (progress by index, pen waits and book ends) into the book shown, its transfer and the results
 * list. Before any run, the dialog checks the books against the known free space. It then runs
 * InstallQueue::run as a coroutine whose callbacks check a QPointer, and redraw derives every
 * visible part from State, m_books and m_fitting.
 */
#include "ui/transfer/install_queue_dialog.h"

#include "install/error_texts.h"
#include "install/failure_records.h"
#include "models/size_text.h"
#include "platform/detached_task.h"
#include "platform/settings.h"
#include "ui/theme/colors.h"
#include "ui/theme/typography.h"
#include "ui/transfer/message_view.h"
#include "ui/transfer/transfer_progress_view.h"
#include "ui/transfer/transfer_timers.h"
#include "ui/widgets/elided_label.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace ui {

namespace {

// The name its faults are logged under.
const QString logName = QStringLiteral("InstallQueueDialog");

} // namespace

namespace install_queue_view {

// current counts from 0 and is shown from 1, clamped to count. With current 2 of 7 this shows "3 /
// 7". Once the last of 7 books has ended, current is 7 and the text stays "7 / 7".
QString overall(qsizetype current, qsizetype count)
{
    return QStringLiteral("%1 / %2 kitap").arg(std::min(current + 1, count)).arg(count);
}

// With no book fitting, the message only asks to free space. Otherwise it names how many fit, the
// same count the go button offers.
QString tooLargeMessage(qint64 needed, qint64 free, qsizetype fitting)
{
    const QString head = QStringLiteral("Seçilen kitaplar kaleme sığmıyor (") + formatMb(needed)
        + QStringLiteral(" gerekli, ") + formatMb(free) + QStringLiteral(" boş).");
    if (fitting == 0)
        return head + QStringLiteral("\nKalemde yer açıp tekrar dene.");
    return head + QStringLiteral("\nSığan %1 kitabı yükleyebilirsin.").arg(fitting);
}

QString fittingButton(qsizetype fitting)
{
    return QStringLiteral("Sığan %1 Kitabı Yükle").arg(fitting);
}

// penLeft picks the "plug it in again" wording over a first "plug it in". A second line is added
// whenever another pen is plugged in instead.
QString penWaitMessage(const PenWait &wait)
{
    QString message = wait.penLeft ? QStringLiteral("Kalem bekleniyor… Kalemi tekrar tak.")
                                   : QStringLiteral("Kalem bekleniyor… Kalemi tak.");
    if (wait.other)
        message += QStringLiteral("\nTakılı olan başka bir kalem; sen onaylamadan ona yazılmaz.");
    return message;
}

QString otherPenButton()
{
    return QStringLiteral("Bu Kaleme Devam Et");
}

// A missing pen gets the generic penMissing sentence instead of outcomeOf's text. Every other
// failure uses outcomeOf's message with an empty title.
std::optional<QString> failureReason(const BookInstallResult &result, const QString &supportEmail)
{
    if (std::holds_alternative<PenInstalled>(result))
        return std::nullopt;
    // The book dialog's own pen-not-plugged text offers a retry that this dialog has not.
    if (std::holds_alternative<NoPenFound>(result))
        return penInstallErrorText(PenInstallError::penMissing, QString()).sentence;
    return transfer::outcomeOf(result, QString(), supportEmail).message;
}

namespace {

// An empty result (a book never run) and a book that was already on the pen both count as not
// newly installed.
bool newlyInstalled(const QueuedResult &result)
{
    const auto *onPen = result ? std::get_if<PenInstalled>(&*result) : nullptr;
    return onPen && !onPen->alreadyOnPen;
}

} // namespace

// The total counts every queued book, the numerator only fresh copies. Five results with two new
// copies, one already present and two failures give "2 / 5 kitap yüklendi".
QString overallDone(const QList<QueuedResult> &results)
{
    return QStringLiteral("%1 / %2 kitap yüklendi")
        .arg(std::count_if(results.begin(), results.end(), newlyInstalled))
        .arg(results.size());
}

// Pairs books and results by index, up to the shorter list. Each book falls in one group: unrun or
// stopped, installed, already present, newer edition missed (with the download error's sentence)
// or failed (with failureReason). The installed group and its count always appear, even at zero.
// The others appear only when non-empty. Tone follows the worst group: failures give error, then
// missed editions warning, then stopped books info, otherwise success. One installed, one failed
// and one stopped book give three headed groups and tone error.
transfer::Outcome summary(const QList<RemoteBook> &books, const QList<QueuedResult> &results,
                          const QString &supportEmail)
{
    QStringList installed;
    QStringList present;
    QStringList failures;
    QStringList unchanged;
    QStringList left;
    for (qsizetype i = 0; i < results.size() && i < books.size(); ++i) {
        const QueuedResult &result = results[i];
        const QString item = QStringLiteral("• ") + books[i].title;
        if (!result || transfer::stopped(*result)) {
            left << item;
        } else if (const auto *onPen = std::get_if<PenInstalled>(&*result)) {
            (onPen->alreadyOnPen ? present : installed) << item;
        } else if (const auto *missed = std::get_if<NewerEditionMissed>(&*result)) {
            unchanged << item + QStringLiteral(": ")
                    + downloadErrorText(missed->reason.error, missed->reason.detail, supportEmail).sentence;
        } else {
            failures << item + QStringLiteral(": ") + failureReason(*result, supportEmail).value_or(QString());
        }
    }
    QStringList lines;
    lines << QStringLiteral("Kaleme yüklenen: %1 kitap").arg(installed.size()) << installed;
    if (!present.isEmpty())
        lines << QStringLiteral("Kalemde zaten vardı: %1 kitap").arg(present.size()) << present;
    if (!failures.isEmpty())
        lines << QStringLiteral("Yüklenemedi: %1 kitap").arg(failures.size()) << failures;
    if (!unchanged.isEmpty())
        lines << QStringLiteral("Yeni sürümü indirilemedi, kalemdeki sürüm değişmedi: %1 kitap").arg(unchanged.size())
              << unchanged;
    if (!left.isEmpty())
        lines << QStringLiteral("Durdurulduğu için yüklenmedi: %1 kitap").arg(left.size()) << left;
    const transfer::Tone tone = !failures.isEmpty() ? transfer::Tone::error
        : !unchanged.isEmpty()                      ? transfer::Tone::warning
        : !left.isEmpty()                           ? transfer::Tone::info
                                                    : transfer::Tone::success;
    return {lines.join(QLatin1Char('\n')), tone, false};
}

bool State::progress(qsizetype index, const BookInstallProgress &report, qint64 nowMs)
{
    // A pen set-up report only sets the flag for afterPenSetUp at the end. It never redraws and
    // never counts as the shown book's progress.
    if (report.phase == BookInstallPhase::penSetUp) {
        penSetUp = true;
        return false;
    }
    // The next book's download runs along; the view follows the book in turn.
    if (index == current + 1)
        nextReport = report;
    if (index != current)
        return false;
    // A report from the book shown means the queue found its pen again, so a pending wait is
    // cleared. Clearing it forces a redraw even when the transfer's throttle would skip one.
    const bool waited = std::exchange(penWait, std::nullopt).has_value();
    return transfer.report(report, nowMs) || waited;
}

// Waits for any book other than the one shown are ignored. A redraw is due only when the wait
// starts, penLeft flips, or another pen appears or disappears. A new wait that differs only in
// which other pen is plugged in is stored without a redraw.
bool State::waitsForPen(qsizetype index, const PenWait &wait)
{
    if (index != current)
        return false;
    const bool changed =
        !penWait || penWait->penLeft != wait.penLeft || penWait->other.has_value() != wait.other.has_value();
    penWait = wait;
    return changed;
}

// Precondition: index is within results, which start() sizes to the book count. current moves past
// the ended book, and the transfer restarts for the next one. That transfer is seeded with the
// done and total of the next book's last report, when its download already ran along.
void State::bookEnded(qsizetype index, const BookInstallResult &result, qint64 nowMs)
{
    results[index] = result;
    current = index + 1;
    penWait.reset();
    transfer.startRun();
    if (nextReport)
        transfer.progress(nextReport->done, nextReport->total, nowMs);
    nextReport.reset();
}

} // namespace install_queue_view

namespace {

using namespace install_queue_view;

// Sizes stay in book order, so the indexes booksThatFit returns point back into m_books.
QList<qint64> sizesOf(const QList<RemoteBook> &books)
{
    QList<qint64> sizes;
    for (const RemoteBook &book : books)
        sizes << catalogBytes(book.sizeMb);
    return sizes;
}

} // namespace

// An empty supportEmail falls back to the one in the current platform settings.
InstallQueueDialog::InstallQueueDialog(QWidget *context, QList<RemoteBook> books, std::optional<qint64> freeBytes,
                                       std::shared_ptr<BookDownloader> downloader, std::function<void()> onInstalled,
                                       QString supportEmail)
    : TransferDialog(context, QStringLiteral("Kitapları Kaleme Yükle"), std::move(onInstalled))
    , m_books(std::move(books))
    , m_downloader(std::move(downloader))
    , m_supportEmail(supportEmail.isEmpty() ? platform::Settings::current().supportEmail : supportEmail)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);
    m_overall = new QLabel;
    styleLabel(m_overall, 13, QFont::Bold, colors::textGrey());
    column->addWidget(m_overall);
    column->addSpacing(6);

    m_progressView = new QWidget;
    auto *progress = new QVBoxLayout(m_progressView);
    progress->setContentsMargins(0, 0, 0, 18);
    progress->setSpacing(0);
    m_bookTitle = new ElidedLabel(QString());
    styleLabel(m_bookTitle, 17, QFont::ExtraBold, colors::textDark());
    progress->addWidget(m_bookTitle);
    progress->addSpacing(12);
    m_transferView = new TransferProgressView(13);
    progress->addWidget(m_transferView);
    column->addWidget(m_progressView);

    m_messageView = new MessageView(colors::textDark());
    m_messageView->setContentsMargins(0, 0, 0, 18);
    column->addWidget(m_messageView);

    column->addWidget(goButton());
    column->addWidget(stopButton(), 0, Qt::AlignRight);
    cardLayout()->addWidget(body);
    cardLayout()->addSpacing(6);

    // One button, three roles. At the end it closes. During a run (shown only when another pen
    // waits) it records the choice for the queue's next look at the pen. Otherwise, in the
    // too-large state, it starts with the fitting books.
    connect(goButton(), &QPushButton::clicked, this, [this] {
        if (m_state.phase == Phase::done) {
            closeDialog();
            return;
        }
        if (m_state.busy()) {
            m_takeOtherPen = true;
            redrawView();
            return;
        }
        QList<RemoteBook> fitting;
        // m_fitting holds indexes into the original list, so it is read before m_books is
        // replaced.
        for (qsizetype index : std::as_const(m_fitting))
            fitting << m_books.at(index);
        m_books = fitting;
        // start() refuses to run in the tooLarge phase, so the phase must change before the call.
        m_state.phase = Phase::running;
        platform::startDetached(start(), logName);
    });
    followTransfer(m_state.transfer);

    const QList<qint64> sizes = sizesOf(m_books);
    // Without a known free space, every book is offered and the installer's own measure decides.
    // The message states the total of all books against the free space.
    if (freeBytes) {
        m_fitting = booksThatFit(sizes, *freeBytes);
        if (m_fitting.size() < m_books.size()) {
            m_state.phase = Phase::tooLarge;
            m_state.message =
                tooLargeMessage(std::accumulate(sizes.begin(), sizes.end(), qint64(0)), *freeBytes, m_fitting.size());
            m_state.tone = transfer::Tone::error;
        }
    }
    // Sizes results to the book count, so the done summary and the index writes of bookEnded line
    // up even before a run.
    m_state.results = QList<QueuedResult>(m_books.size());
    redrawView();
}

// Each shown* accessor returns empty text while its view is hidden relative to this dialog.
QString InstallQueueDialog::shownMessage() const
{
    return m_messageView->isVisibleTo(this) ? m_messageView->message() : QString();
}

QString InstallQueueDialog::shownOverall() const
{
    return m_overall->isVisibleTo(this) ? m_overall->text() : QString();
}

QString InstallQueueDialog::shownBook() const
{
    return m_progressView->isVisibleTo(this) ? m_bookTitle->fullText() : QString();
}

void InstallQueueDialog::showPreview(State state)
{
    m_state = std::move(state);
    redrawView();
}

// The bool from State::progress tells timers() whether a redraw is due.
void InstallQueueDialog::progress(qsizetype index, const BookInstallProgress &report)
{
    timers()->reported(m_state.progress(index, report, timers()->now()));
}

// The failure is logged against the book at index, in the queue-item activity. The other-pen
// choice is reset, so a press made for one book never carries over to the next. The true passed to
// timers() marks a redraw as due after every book's end.
void InstallQueueDialog::bookEnded(qsizetype index, const BookInstallResult &result)
{
    if (const std::optional<platform::FailureRecord> failure =
            failureRecord(platform::Activity::queueItem, m_books.at(index), result))
        platform::logFailure(*failure);
    m_state.bookEnded(index, result, timers()->now());
    m_takeOtherPen = false;
    timers()->reported(true);
}

bool InstallQueueDialog::waitsForPen(qsizetype index, const PenWait &wait)
{
    // The press is always consumed, even without a foreign pen, so a stale press cannot later
    // switch pens unasked. The wait is redrawn directly rather than through the timers.
    const bool take = std::exchange(m_takeOtherPen, false) && wait.other;
    if (m_state.waitsForPen(index, wait))
        redrawView();
    return take;
}

QCoro::Task<> InstallQueueDialog::start()
{
    // Runs at most once per dialog. Empty queues and the too-large state never start.
    if (m_started || m_books.isEmpty() || m_state.phase == Phase::tooLarge)
        co_return;
    m_started = true;
    const QPointer<InstallQueueDialog> self(this);
    const std::shared_ptr<CancelToken> cancel = beginRun();
    m_state.phase = Phase::running;
    m_state.message.reset();
    m_state.current = 0;
    m_state.results = QList<QueuedResult>(m_books.size());
    m_state.transfer.startRun();
    redrawView();

    // The coroutine works on its own copy of the list. The summary then matches the books the
    // queue actually ran.
    const QList<RemoteBook> books = m_books;
    InstallQueue::Callbacks callbacks;
    callbacks.onProgress = [self](qsizetype index, const BookInstallProgress &report) {
        if (self)
            self->progress(index, report);
    };
    callbacks.onFinished = [self](qsizetype index, const BookInstallResult &result) {
        if (self)
            self->bookEnded(index, result);
    };
    // When the dialog is gone, the pen wait answers false, so the queue is never told to take
    // another pen.
    callbacks.onPenWait = [self](qsizetype index, const PenWait &wait) {
        return self && self->waitsForPen(index, wait);
    };
    const QList<QueuedResult> results =
        co_await InstallQueue::run(books, BookInstallFlow::steps(m_downloader), std::move(callbacks), cancel);
    // A destroyed or closed dialog drops the results. The announcement, summary and state update
    // are all skipped.
    if (!self || isClosed())
        co_return;
    const bool anyNew = std::any_of(results.begin(), results.end(), newlyInstalled);
    // The page re-reads the pen before the summary shows.
    if (anyNew && !announceInstalled())
        co_return;
    transfer::Outcome outcome = summary(books, results, m_supportEmail);
    if (m_state.penSetUp)
        outcome = transfer::afterPenSetUp(outcome);
    m_state.phase = Phase::done;
    m_state.results = results;
    // Setting current to the book count leaves no book shown in the final state.
    m_state.current = books.size();
    m_state.message = outcome.message;
    m_state.tone = outcome.tone;
    endRun();
    redrawView();
}

void InstallQueueDialog::redraw()
{
    const State &s = m_state;
    const bool busy = s.busy();

    // In the too-large state the count is hidden and only the message explains. When done, the
    // count shows fresh copies out of all books.
    m_overall->setVisible(s.phase != Phase::tooLarge);
    m_overall->setText(s.phase == Phase::done ? overallDone(s.results) : overall(s.current, m_books.size()));
    const bool waiting = busy && s.penWait;
    m_progressView->setVisible(busy);
    if (busy) {
        // After the last book ends, current equals the book count, and the title keeps the last
        // book shown.
        if (s.current < m_books.size())
            m_bookTitle->setFullText(m_books.at(s.current).title);
        m_transferView->showState(s.transfer);
    }
    // Waiting, the bar of a copy that was thrown away would only mislead.
    m_transferView->setVisible(!waiting);
    // A pen wait replaces the queue's message with the wait text, in info tone.
    if (waiting)
        m_messageView->showMessage(penWaitMessage(*s.penWait), transfer::Tone::info);
    else
        m_messageView->showMessage(s.message, s.tone);

    stopButton()->setVisible(busy);
    // While a stop is under way, the stop button is disabled, so further presses do nothing.
    stopButton()->setEnabled(!stopping());
    const bool done = s.phase == Phase::done;
    const bool otherPen = waiting && s.penWait->other;
    // The go button shows at the end, during a wait with a foreign pen, or when some books fit.
    // When none fit, only the message remains.
    goButton()->setVisible(done || otherPen || (s.phase == Phase::tooLarge && !m_fitting.isEmpty()));
    // After "Bu Kaleme Devam Et" is pressed, the button stays disabled until the queue's next look
    // at the pen consumes the choice.
    goButton()->setEnabled(!otherPen || !m_takeOtherPen);
    goButton()->setText(done ? QStringLiteral("Tamam") : otherPen ? otherPenButton() : fittingButton(m_fitting.size()));
    goButton()->setIcon(tintedIcon(done ? IconKind::CheckCircle : IconKind::Upload, Qt::white, colors::textFaint()));
}

} // namespace ui
