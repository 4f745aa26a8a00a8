/*
 * Drives a dialog that installs a list of catalog books onto the pen one after another. The
 * constructor compares the books' sizes with the pen's free space and may open in the tooLarge
 * phase, which offers to install only the books that fit. `_run` starts the queue coroutine, and
 * its callbacks feed `progress` and `bookEnded`, which update the shared `m_state` and nudge the
 * timers. When the queue ends, `summary` turns the results into the closing message. Every
 * widget's visibility, text and enabled state is derived from `m_state` in `rebuild`, so each
 * change to the state is followed by a call to it.
 */
#include "ui/components/install_queue_dialog.h"

#include "install/error_texts.h"
#include "models/size_text.h"
#include "platform/settings.h"
#include "ui/components/buttons.h"
#include "ui/components/dialog_header.h"
#include "ui/components/elided_label.h"
#include "ui/components/message_view.h"
#include "ui/components/transfer_progress_view.h"
#include "ui/components/transfer_timers.h"
#include "ui/theme/colors.h"
#include "ui/theme/typography.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace ui {

namespace install_queue_view {

// Shows the book in turn counted from one, capped at the total: current 0 of 3 gives "1 / 3
// kitap", and current 3 after the last book also gives "3 / 3".
QString overall(qsizetype current, qsizetype count)
{
    return QStringLiteral("%1 / %2 kitap").arg(std::min(current + 1, count)).arg(count);
}

QString tooLargeMessage(qint64 needed, qint64 free, qsizetype fitting)
{
    const QString head = QStringLiteral("Seçilen kitaplar kaleme sığmıyor (") + formatMb(needed)
        + QStringLiteral(" gerekli, ") + formatMb(free) + QStringLiteral(" boş).");
    // With nothing fitting, the text can only ask for space on the pen; otherwise it names how
    // many books fit, matching the fit button's label.
    if (fitting == 0)
        return head + QStringLiteral("\nKalemde yer açıp tekrar dene.");
    return head + QStringLiteral("\nSığan %1 kitabı yükleyebilirsin.").arg(fitting);
}

QString fittingButton(qsizetype fitting)
{
    return QStringLiteral("Sığan %1 Kitabı Yükle").arg(fitting);
}

// Returns no reason for a successful install; every other result yields a sentence for the
// summary's failure list.
std::optional<QString> failureReason(const BookInstallResult &result, const QString &supportEmail)
{
    if (std::holds_alternative<PenInstalled>(result))
        return std::nullopt;
    // The book dialog's own pen-not-plugged text offers a retry that this dialog has not.
    if (std::holds_alternative<NoPenFound>(result))
        return penInstallErrorText(PenInstallError::penMissing, QString()).sentence;
    return book_detail::outcomeOf(result, QString(), supportEmail).message;
}

namespace {

// True only for a download or a copy that ended because it was cancelled, so `summary` counts it
// as left rather than failed.
bool stopped(const BookInstallResult &result)
{
    const auto *download = std::get_if<DownloadFailed>(&result);
    const auto *copy = std::get_if<PenInstallFailed>(&result);
    return (download && download->error == DownloadError::cancelled)
        || (copy && copy->error == PenInstallError::cancelled);
}

} // namespace

// Walks results and books in step, up to the shorter list.
book_detail::Outcome summary(const QList<RemoteBook> &books, const QList<QueuedResult> &results,
                             const QString &supportEmail)
{
    qsizetype installed = 0;
    qsizetype present = 0;
    qsizetype left = 0;
    QStringList failures;
    for (qsizetype i = 0; i < results.size() && i < books.size(); ++i) {
        const QueuedResult &result = results[i];
        // A result never filled, because the queue stopped before that book, counts as left, the
        // same as a cancelled one.
        if (!result || stopped(*result)) {
            ++left;
        } else if (const auto *onPen = std::get_if<PenInstalled>(&*result)) {
            // Splits successes into books copied now and books the pen already had.
            ++(onPen->alreadyOnPen ? present : installed);
        } else {
            failures << QStringLiteral("• ") + books[i].title + QStringLiteral(": ")
                    + failureReason(*result, supportEmail).value_or(QString());
        }
    }
    QStringList lines;
    lines << QStringLiteral("Kaleme yüklenen: %1 kitap").arg(installed);
    if (present > 0)
        lines << QStringLiteral("Kalemde zaten vardı: %1 kitap").arg(present);
    if (!failures.isEmpty())
        lines << QStringLiteral("Yüklenemedi: %1 kitap").arg(failures.size()) << failures;
    if (left > 0)
        lines << QStringLiteral("Durdurulduğu için yüklenmedi: %1 kitap").arg(left);
    // Any failure makes the summary an error; otherwise stopped books make it informational. For
    // example, results [installed, cancelled, empty] give 1 installed, 2 left and the info tone.
    const book_detail::Tone tone = !failures.isEmpty() ? book_detail::Tone::error
        : left > 0                                     ? book_detail::Tone::info
                                                       : book_detail::Tone::success;
    return {lines.join(QLatin1Char('\n')), tone, false};
}

// Returns true only when the report is for the book on screen and the transfer state accepts it;
// that value goes to the timers.
bool State::progress(qsizetype index, const BookInstallProgress &report, qint64 nowMs)
{
    // The next book's download runs along; the view follows the book in turn.
    if (index == current + 1)
        nextReport = report;
    return index == current && transfer.report(report, nowMs);
}

void State::bookEnded(qsizetype index, const BookInstallResult &result, qint64 nowMs)
{
    // `results` must already hold one slot per book, which `_run` and the constructor size to
    // `m_books`.
    results[index] = result;
    current = index + 1;
    // Starts a fresh transfer run on the same token for the next book. Any report buffered for
    // that book then seeds it, so a download already under way does not show as starting from
    // zero.
    transfer.startRun(cancelToken);
    if (nextReport)
        transfer.progress(nextReport->done, nextReport->total, nowMs);
    nextReport.reset();
}

} // namespace install_queue_view

namespace {

using namespace install_queue_view;

// Converts each book's catalog size in megabytes to bytes, in the books' order, so the indices
// line up with `m_books` for `booksThatFit`.
QList<qint64> sizesOf(const QList<RemoteBook> &books)
{
    QList<qint64> sizes;
    for (const RemoteBook &book : books)
        sizes << catalogBytes(book.sizeMb);
    return sizes;
}

} // namespace

// An empty `supportEmail` falls back to the one in the current settings.
InstallQueueDialog::InstallQueueDialog(QWidget *context, QList<RemoteBook> books, Pen pen,
                                       std::shared_ptr<BookDownloader> downloader, std::function<void()> onInstalled,
                                       QString supportEmail)
    : ModalOverlay(context, 760, 18)
    , m_books(std::move(books))
    , m_penRoot(std::move(pen.root))
    , m_downloader(std::move(downloader))
    , m_onInstalled(std::move(onInstalled))
    , m_supportEmail(supportEmail.isEmpty() ? platform::Settings::current().supportEmail : std::move(supportEmail))
{
    const QString title = QStringLiteral("Kitapları Kaleme Yükle");
    setAccessibleName(title);
    auto *header = new DialogHeader(title);
    m_close = header->closeButton();
    cardLayout()->addWidget(header);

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

    m_fit = makeFilledButton(QString(), IconKind::Upload, colors::green());
    m_fit->setFont(uiFont(15, QFont::Bold));
    m_fit->setMinimumHeight(46);
    m_fit->setStyleSheet(
        m_fit->styleSheet().replace(QStringLiteral("border-radius: 19px"), QStringLiteral("border-radius: 12px")));
    column->addWidget(m_fit);
    m_stop = makeOutlinedButton(QStringLiteral("Durdur"), IconKind::Close, colors::scheme().primary);
    m_stop->setIcon(QIcon());
    column->addWidget(m_stop, 0, Qt::AlignRight);
    cardLayout()->addWidget(body);
    cardLayout()->addSpacing(6);

    // The header's close button is ignored while the queue is busy, matching `dismissible`.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (!m_state.busy())
            closeDialog();
    });
    // Cancels the running queue and rebuilds at once, so the stop button turns disabled when its
    // token reports cancelled.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_state.cancelToken)
            m_state.cancelToken->cancel();
        rebuild();
    });
    // Replaces the book list with the fitting subset, in the order of `m_fitting`. The phase must
    // leave tooLarge first, because `_run` refuses to start in that phase.
    connect(m_fit, &QPushButton::clicked, this, [this] {
        QList<RemoteBook> fitting;
        for (qsizetype index : std::as_const(m_fitting))
            fitting << m_books.at(index);
        m_books = fitting;
        m_state.phase = Phase::running;
        _run();
    });
    // The timers' tick repaints the progress only while the dialog is still open.
    m_timers = new TransferTimers(
        m_state.transfer,
        [this] {
            if (!isClosed())
                rebuild();
        },
        this);

    const QList<qint64> sizes = sizesOf(m_books);
    // The size check runs only when the pen reports its free space; without that figure the dialog
    // opens ready to run all books.
    if (const std::optional<qint64> freeBytes = pen.freeBytes) {
        m_fitting = booksThatFit(sizes, *freeBytes);
        // Fewer fitting books than chosen books puts the dialog in the tooLarge phase, with the
        // total size in the error text.
        if (m_fitting.size() < m_books.size()) {
            m_state.phase = Phase::tooLarge;
            m_state.message =
                tooLargeMessage(std::accumulate(sizes.begin(), sizes.end(), qint64(0)), *freeBytes, m_fitting.size());
            m_state.tone = book_detail::Tone::error;
        }
    }
    m_state.results = QList<QueuedResult>(m_books.size());
    rebuild();
}

// A dialog destroyed without closing must do its closing work here, as the base class requires.
InstallQueueDialog::~InstallQueueDialog()
{
    if (!isClosed())
        onClosing();
}

void InstallQueueDialog::onClosing()
{
    // Cancelling the token lets the queue finish early, and its callbacks hold only a guarded
    // pointer to the dialog.
    m_timers->stop();
    // Taken down mid-queue (the page went away): stop the transfers; the queue
    // then sees the dialog gone and drops its results.
    if (m_state.cancelToken)
        m_state.cancelToken->cancel();
}

// Escape and outside clicks are refused while books are being installed.
bool InstallQueueDialog::dismissible(Dismissal) const
{
    return !m_state.busy();
}

// Returns the message only while its view is shown inside the dialog, otherwise an empty string.
// `isVisibleTo(this)` judges visibility relative to the dialog, so this works even before the
// dialog itself is shown.
QString InstallQueueDialog::shownMessage() const
{
    return m_messageView->isVisibleTo(this) ? m_state.message.value_or(QString()) : QString();
}

QString InstallQueueDialog::shownOverall() const
{
    return m_overall->isVisibleTo(this) ? m_overall->text() : QString();
}

QString InstallQueueDialog::shownBook() const
{
    return m_progressView->isVisibleTo(this) ? m_bookTitle->fullText() : QString();
}

// Replaces the whole state and redraws without starting any transfer.
void InstallQueueDialog::showPreview(State state)
{
    m_state = std::move(state);
    rebuild();
}

// Timestamps the report with the timers' clock and tells the timers whether the shown progress
// changed.
void InstallQueueDialog::progress(qsizetype index, const BookInstallProgress &report)
{
    m_timers->reported(m_state.progress(index, report, m_timers->now()));
}

// A finished book always counts as a change, because the view moves on to the next title.
void InstallQueueDialog::bookEnded(qsizetype index, const BookInstallResult &result)
{
    m_state.bookEnded(index, result, m_timers->now());
    m_timers->reported(true);
}

QCoro::Task<> InstallQueueDialog::_run()
{
    // Runs at most once, and never for an empty list or while the books are known not to fit.
    if (m_started || m_books.isEmpty() || m_state.phase == Phase::tooLarge)
        co_return;
    m_started = true;
    // The guarded pointer detects the dialog being deleted while the coroutine is suspended; every
    // resume checks it before touching members.
    const QPointer<InstallQueueDialog> self(this);
    // Each run gets its own token, which the stop button, `onClosing` and the queue share.
    const auto token = std::make_shared<CancelToken>();
    m_state.phase = Phase::running;
    m_state.message.reset();
    m_state.current = 0;
    m_state.results = QList<QueuedResult>(m_books.size());
    m_state.cancelToken = token;
    m_state.transfer.startRun(token);
    m_timers->start();
    rebuild();

    // The queue works on a copy, so a later change to `m_books` cannot affect books already in
    // flight.
    const QList<RemoteBook> books = m_books;
    // A download and a copy onto one disk would only slow each other down.
    const bool overlap = m_penRoot.isEmpty() || !co_await InstallQueue::sameVolume(m_downloader->cacheDir(), m_penRoot);
    if (!self || isClosed())
        co_return;
    // The callbacks capture the guarded pointer, not `this`, so reports arriving after the dialog
    // is gone are dropped.
    const QList<QueuedResult> results = co_await InstallQueue::run(
        books, BookInstallFlow::steps(m_downloader),
        [self](qsizetype index, const BookInstallProgress &report) {
            if (self)
                self->progress(index, report);
        },
        [self](qsizetype index, const BookInstallResult &result) {
            if (self)
                self->bookEnded(index, result);
        },
        token, overlap);
    if (!self || isClosed())
        co_return;
    m_timers->stop();
    // True when at least one book was newly copied; books already on the pen do not count.
    const bool anyNew = std::any_of(results.begin(), results.end(), [](const QueuedResult &result) {
        const auto *onPen = result ? std::get_if<PenInstalled>(&*result) : nullptr;
        return onPen && !onPen->alreadyOnPen;
    });
    // The page re-reads the pen before the summary shows; it may take the dialog down meanwhile.
    if (anyNew && m_onInstalled) {
        // The callback is copied first because it may destroy the dialog, and with it
        // `m_onInstalled`, while it runs.
        const std::function<void()> onInstalled = m_onInstalled;
        onInstalled();
        if (!self || isClosed())
            co_return;
    }
    const book_detail::Outcome outcome = summary(books, results, m_supportEmail);
    m_state.phase = Phase::done;
    m_state.results = results;
    // Setting `current` to the book count makes the overall line read "N / N", and the title
    // lookup in `rebuild` is skipped.
    m_state.current = books.size();
    // Dropping the token leaves the stop button disabled in the done phase.
    m_state.cancelToken.reset();
    m_state.message = outcome.message;
    m_state.tone = outcome.tone;
    rebuild();
}

// Derives every widget from `m_state`, so it can be called after any change, in any order.
void InstallQueueDialog::rebuild()
{
    const State &s = m_state;
    const bool busy = s.busy();
    m_close->setEnabled(!busy);

    m_overall->setVisible(s.phase != Phase::tooLarge);
    // The overall text is set even while hidden, so it is ready when the phase changes.
    m_overall->setText(overall(s.current, m_books.size()));
    m_progressView->setVisible(busy);
    if (busy) {
        // After the last book, `current` equals the book count and there is no title to show.
        if (s.current < m_books.size())
            m_bookTitle->setFullText(m_books.at(s.current).title);
        m_transferView->showState(s.transfer);
    }
    m_messageView->showMessage(s.message, s.tone);

    m_stop->setVisible(busy);
    // Stop is enabled only while a run holds a token that has not been cancelled yet.
    m_stop->setEnabled(s.cancelToken && !s.cancelToken->isCancelled());
    // The fit button appears only when the books do not fit and at least one of them would.
    m_fit->setVisible(s.phase == Phase::tooLarge && !m_fitting.isEmpty());
    m_fit->setText(fittingButton(m_fitting.size()));
    // Focus must not stay on a button that has just been hidden.
    if (isVisible() && (!QApplication::focusWidget() || !QApplication::focusWidget()->isVisible()))
        setFocus(Qt::OtherFocusReason);
}

} // namespace ui
