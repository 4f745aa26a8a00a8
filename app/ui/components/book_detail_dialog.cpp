/*
 * Holds the book detail dialog's plain state and texts, and the widget that draws them. The
 * install flow's progress reports go through State::report and progress, which throttle redraws by
 * whole percent and by progressIntervalMs, and TransferTimers gets told whether a redraw is due.
 * BookDetailDialog::_run starts a run with a fresh cancel token, awaits BookInstallFlow::run and
 * ends in _finish, which turns the result into an Outcome. rebuild() reads State alone to decide
 * which of the progress view, message, note and buttons show, so every state change is followed by
 * a call to it.
 */
#include "ui/components/book_detail_dialog.h"

#include "install/error_texts.h"
#include "models/size_text.h"
#include "platform/settings.h"
#include "ui/components/buttons.h"
#include "ui/components/cover_cache.h"
#include "ui/components/dialog_header.h"
#include "ui/components/flow_layout.h"
#include "ui/components/message_view.h"
#include "ui/components/transfer_progress_view.h"
#include "ui/components/transfer_timers.h"
#include "ui/pages/home_page_texts.h"
#include "ui/theme/colors.h"
#include "ui/theme/typography.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace ui {

namespace book_detail {

namespace {

// Whole percent, rounded down, or -1 when the total is unknown or zero; e.g. 5,000,000 of
// 30,000,000 gives 16.
qint64 percentOf(qint64 received, std::optional<qint64> total)
{
    return total && *total != 0 ? received * 100 / *total : -1;
}

} // namespace

void State::startRun(std::shared_ptr<CancelToken> token)
{
    // Clears the previous run's message, amounts, held-back report and rate line so nothing from
    // the last outcome shows during the new download.
    cancelToken = std::move(token);
    phase = Phase::downloading;
    message.reset();
    received = 0;
    total.reset();
    lastPercent = -1;
    heldBack.reset();
    rate.reset();
    rateLine.clear();
}

void State::startCopy(qint64 size)
{
    // Starts the count again from zero with a known total; the rate is reset so the copy's speed
    // is not mixed with the download's.
    phase = Phase::copying;
    received = 0;
    total = size;
    lastPercent = -1;
    heldBack.reset();
    rate.reset();
    rateLine.clear();
}

void State::startVerify(qint64 size)
{
    // Reuses the copy reset and then only changes the phase, so both phases start from identical
    // fields.
    startCopy(size);
    phase = Phase::verifying;
}

void State::finish(const Outcome &outcome)
{
    // Keeps the outcome's message, tone and retry choice for rebuild(); dropping the token means
    // the Stop button has nothing to cancel.
    phase = Phase::done;
    message = outcome.message;
    tone = outcome.tone;
    canRetry = outcome.canRetry;
    cancelToken.reset();
    heldBack.reset();
    rate.reset();
    rateLine.clear();
}

bool State::progress(qint64 newReceived, std::optional<qint64> newTotal, qint64 nowMs)
{
    // The rate sees every report, even ones that end up not shown, so the speed stays accurate
    // between redraws.
    if (rate)
        rate->add(nowMs, newReceived);
    else
        rate.emplace(nowMs, newReceived);
    // A report inside the percent already shown is dropped entirely when the total is known; e.g.
    // 16% shown and 16.9% reported gives no redraw. With an unknown total, percentOf is -1 and
    // every report goes on.
    if (percentOf(newReceived, newTotal) == lastPercent && newTotal)
        return false;
    // Kept before the time check, so a report that arrives too soon is not lost and showHeldBack
    // can show it later.
    heldBack = Amount {newReceived, newTotal};
    // Less than progressIntervalMs (100 ms) since the last redraw: the report waits in heldBack
    // and the caller is told no redraw is needed.
    if (lastShownMs && nowMs - *lastShownMs < progressIntervalMs)
        return false;
    return showHeldBack(nowMs);
}

bool State::report(const BookInstallProgress &report, qint64 nowMs)
{
    // The flow opens the copy and the read-back with the book's size, before the installer's own reports.
    if (report.phase == BookInstallPhase::copying && phase != Phase::copying) {
        // A new phase resets the counters and always asks for a redraw; this first report's own
        // amount is not applied, only its total, and 0 stands in for an unknown total.
        startCopy(report.total.value_or(0));
        return true;
    }
    if (report.phase == BookInstallPhase::verifying && phase != Phase::verifying) {
        startVerify(report.total.value_or(0));
        return true;
    }
    // Within the same phase, the report is ordinary progress and goes through the percent and time
    // throttle.
    return progress(report.done, report.total, nowMs);
}

bool State::showHeldBack(qint64 nowMs)
{
    // No report waiting: nothing changes and no redraw is asked for.
    if (!heldBack)
        return false;
    received = heldBack->received;
    total = heldBack->total;
    // Recorded so the next report in the same percent is dropped by progress().
    lastPercent = percentOf(received, total);
    lastShownMs = nowMs;
    heldBack.reset();
    // The rate line is rebuilt together with the amounts, so speed and amount always come from the
    // same moment.
    rateLine = rate ? rateText(rate->bytesPerSecond(nowMs), received, total) : QString();
    return true;
}

bool State::refreshRate(qint64 nowMs)
{
    // Limited by the same interval as progress redraws, so refreshing the rate cannot paint more
    // often than progress does.
    if (!rate || (lastShownMs && nowMs - *lastShownMs < progressIntervalMs))
        return false;
    const QString line = rateText(rate->bytesPerSecond(nowMs), received, total);
    // An unchanged text does not count as a redraw and does not move lastShownMs.
    if (line == rateLine)
        return false;
    rateLine = line;
    lastShownMs = nowMs;
    return true;
}

Outcome downloadFailed(const DownloadFailed &failed, const QString &supportEmail)
{
    // A cancelled download is shown as info, not as an error, and every failure except a missing
    // address offers a retry.
    return {downloadErrorText(failed.error, failed.detail, supportEmail),
            failed.error == DownloadError::cancelled ? Tone::info : Tone::error, failed.error != DownloadError::noUrl};
}

Outcome noPenFound()
{
    // Retry is offered because the downloaded book is kept and only the copy step is left.
    return {QStringLiteral("Kitap bilgisayara indirildi ama kalem takılı değil.\n"
                           "Kalemi takıp \"Tekrar dene\"ye bas; kitap yeniden indirilmeyecek."),
            Tone::info, true};
}

Outcome installed(const PenInstalled &result, const QString &title)
{
    // A book that was already on the pen is success with no retry, and the title is not repeated.
    if (result.alreadyOnPen)
        return {QStringLiteral("Bu kitap kalemde zaten var."), Tone::success, false};
    return {title + QStringLiteral(" kaleme yüklendi.\nKalemi bilgisayardan güvenle çıkarabilirsin."), Tone::success,
            false};
}

Outcome installFailed(const PenInstallFailed &failed)
{
    // Only the sentence part of the error text is shown; a cancel shows as info, and every pen
    // failure can be retried.
    return {penInstallErrorText(failed.error, failed.detail).sentence,
            failed.error == PenInstallError::cancelled ? Tone::info : Tone::error, true};
}

Outcome outcomeOf(const BookInstallResult &result, const QString &title, const QString &supportEmail)
{
    // Checked in variant order; whatever is not a download failure, a missing pen or a pen failure
    // must be PenInstalled, so std::get cannot throw here.
    if (const auto *failed = std::get_if<DownloadFailed>(&result))
        return downloadFailed(*failed, supportEmail);
    if (std::holds_alternative<NoPenFound>(result))
        return noPenFound();
    if (const auto *failed = std::get_if<PenInstallFailed>(&result))
        return installFailed(*failed);
    return installed(std::get<PenInstalled>(result), title);
}

QString _mb(double sizeMb)
{
    // The catalog cards write the catalog's megabytes by the same rule.
    return texts::catalogMb(sizeMb);
}

QStringList chips(const RemoteBook &book)
{
    // Age and language are left out when empty and size when not positive; the ID is always last,
    // so the list is never empty.
    QStringList list;
    if (!book.age.isEmpty())
        list << QStringLiteral("Yaş: ") + book.age;
    if (!book.language.isEmpty())
        list << QStringLiteral("Dil: ") + book.language;
    if (book.sizeMb > 0)
        list << QStringLiteral("Boyut: ") + _mb(book.sizeMb) + QStringLiteral(" MB");
    list << QStringLiteral("ID: ") + book.id;
    return list;
}

QString progressLabel(Phase phase)
{
    if (phase == Phase::verifying)
        return QStringLiteral("Doğrulanıyor");
    // Any phase other than verifying or copying falls back to the download label, including idle
    // and done.
    return phase == Phase::copying ? QStringLiteral("Kaleme kopyalanıyor") : QStringLiteral("İndiriliyor");
}

QString progressAmount(qint64 received, std::optional<qint64> total)
{
    // With no total only the amount done shows, e.g. "11 MB".
    if (!total)
        return formatMb(received);
    const QString amount = formatMb(received) + QStringLiteral(" / ") + formatMb(*total);
    // A zero total shows both amounts without a percent, which avoids dividing by zero.
    if (*total == 0)
        return amount;
    // Rounded down, so 100% shows only once everything is received; e.g. 11 of 30 MB gives 36.67,
    // shown as "36%".
    const auto percent = static_cast<qint64>(std::floor(double(received) / double(*total) * 100));
    return QString::number(percent) + QStringLiteral("%  •  ") + amount;
}

std::optional<double> progressFraction(qint64 received, std::optional<qint64> total)
{
    // No fraction tells the bar to run as the moving bar, for an unknown or zero total.
    if (!total || *total == 0)
        return std::nullopt;
    return double(received) / double(*total);
}

QString copyWarning()
{
    return QStringLiteral("Kopyalama bitene kadar kalemi çıkarma.");
}

QString onPenNote()
{
    return QStringLiteral("Bu kitap kalemde var.");
}

ToneIcon toneIcon(Tone tone)
{
    switch (tone) {
    case Tone::success: return {IconKind::CheckCircle, colors::green()};
    case Tone::info: return {IconKind::Info, QColor(0x7A, 0x7A, 0x7A)};
    case Tone::error: return {IconKind::Error, QColor(0xE7, 0x4C, 0x3C)};
    }
    // Reached only for a value outside the three enumerators; it gives the same look as info.
    return {IconKind::Info, QColor(0x7A, 0x7A, 0x7A)};
}

Action action(const State &state)
{
    // Order matters: busy is checked first, so Stop wins over everything else; after a run, done
    // offers Retry only when the outcome allows it.
    if (state.busy())
        return Action::stop;
    if (state.phase == Phase::idle)
        return Action::install;
    return state.canRetry ? Action::retry : Action::none;
}

} // namespace book_detail

namespace {

using namespace book_detail;

const QColor messageDark(0x2B, 0x2B, 0x2B);

// The cover in its 190 by 250 area: the image once loaded, a light blank while
// it loads, and a book on a light background without one.
class CoverView : public QWidget
{
public:
    CoverView(CoverCache *covers, std::optional<QString> url)
        : m_covers(covers)
        , m_url(std::move(url))
    {
        setFixedSize(190, 250);
        // Without a cache or an address, no connection or fetch is made and paint falls back to
        // the book icon.
        if (m_covers && m_url)
            connect(m_covers, &CoverCache::coverChanged, this, [this](const QString &changed) {
                // The cache signals for every cover; only this view's address triggers a repaint.
                if (changed == *m_url)
                    update();
            });
        if (m_covers && m_url)
            m_covers->request(*m_url);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // The rounded clip also crops any part of the cover that overflows the area.
        clip.addRoundedRect(QRectF(rect()), 14, 14);
        painter.setClipPath(clip);
        painter.fillRect(rect(), colors::warmSurface());
        // Asked again at each paint: a cover let go from memory meanwhile is fetched anew.
        const CoverCache::State state = m_covers && m_url ? m_covers->request(*m_url) : CoverCache::State::Failed;
        if (state == CoverCache::State::Loaded) {
            const QPixmap pixmap = m_covers->pixmap(*m_url);
            // Expanded to fill the whole area and centered; e.g. a 400 by 400 image becomes 250 by
            // 250 at x -30, so 30 pixels are cut on each side.
            const QSize scaled = pixmap.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            painter.drawPixmap(target, pixmap);
        } else if (state == CoverCache::State::Failed) {
            // The 48 pixel icon is centered; while Loading only the warm background shows.
            const QPixmap book = iconPixmap(IconKind::MenuBook, colors::orange(), 48, devicePixelRatioF());
            painter.drawPixmap(QPoint((width() - 48) / 2, (height() - 48) / 2), book);
        }
    }

private:
    CoverCache *m_covers;
    std::optional<QString> m_url;
};

QLabel *chipLabel(const QString &text)
{
    auto *chip = new QLabel(text);
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(uiFont(12, QFont::Bold));
    // Plain text format, so a book's age or language is never read as markup.
    chip->setStyleSheet(QStringLiteral("QLabel { color: #2B2B2B; background: #FFF6F2; border: 1px solid #E9D8D0;"
                                       " border-radius: 13px; padding: 4px 10px; }"));
    return chip;
}

} // namespace

// The email falls back to the app settings when none is given; the card is 760 wide.
BookDetailDialog::BookDetailDialog(QWidget *context, RemoteBook book, std::shared_ptr<BookDownloader> downloader,
                                   std::function<void()> onInstalled, CoverCache *covers, QString supportEmail)
    : ModalOverlay(context, 760, 18)
    , m_book(std::move(book))
    , m_downloader(std::move(downloader))
    , m_onInstalled(std::move(onInstalled))
    , m_covers(covers)
    , m_supportEmail(supportEmail.isEmpty() ? platform::Settings::current().supportEmail : std::move(supportEmail))
{
    setAccessibleName(m_book.title);
    auto *header = new DialogHeader(m_book.title);
    m_close = header->closeButton();
    cardLayout()->addWidget(header);

    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(16);
    // The cover starts its fetch here, at construction, before the dialog is shown.
    m_cover = new CoverView(m_covers, m_book.coverUrl);
    row->addWidget(m_cover, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *chipBox = new QWidget;
    auto *flow = new FlowLayout(8, chipBox);
    // Chips wrap onto new lines through the flow layout, 8 apart.
    for (const QString &chip : chips(m_book))
        flow->addWidget(chipLabel(chip));
    column->addWidget(chipBox);
    m_onPenNote = new QWidget;
    auto *noteRow = new QHBoxLayout(m_onPenNote);
    noteRow->setContentsMargins(0, 14, 0, 0);
    noteRow->setSpacing(8);
    auto *noteIcon = new QLabel;
    noteIcon->setPixmap(iconPixmap(IconKind::CheckCircle, colors::green(), 20, devicePixelRatioF()));
    noteRow->addWidget(noteIcon, 0, Qt::AlignVCenter);
    auto *noteText = new QLabel(book_detail::onPenNote());
    styleLabel(noteText, 14, QFont::Bold, colors::textDark());
    noteRow->addWidget(noteText, 1);
    column->addWidget(m_onPenNote);
    column->addSpacing(18);

    m_progressView = new TransferProgressView(12.5);
    column->addWidget(m_progressView);
    m_messageView = new MessageView(messageDark);
    column->addWidget(m_messageView);

    m_actionGap = new QWidget;
    m_actionGap->setFixedHeight(18);
    column->addWidget(m_actionGap);

    m_go = makeFilledButton(QString(), IconKind::Upload, colors::green());
    m_go->setFont(uiFont(15, QFont::Bold));
    m_go->setMinimumHeight(46);
    // Only the radius is changed in the filled button's stylesheet; if that text is not found, the
    // button keeps its own look.
    m_go->setStyleSheet(
        m_go->styleSheet().replace(QStringLiteral("border-radius: 19px"), QStringLiteral("border-radius: 12px")));
    column->addWidget(m_go);
    m_stop = makeOutlinedButton(QStringLiteral("Durdur"), IconKind::Close, colors::scheme().primary);
    // The outlined button is created with an icon, which is then removed so Stop shows text only.
    m_stop->setIcon(QIcon());
    column->addWidget(m_stop, 0, Qt::AlignRight);
    column->addStretch(1);
    row->addLayout(column, 1);
    cardLayout()->addWidget(body);
    cardLayout()->addSpacing(6);

    // Closing is refused while a phase is running, which matches dismissible().
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (!m_state.busy())
            closeDialog();
    });
    connect(m_go, &QPushButton::clicked, this, [this] {
        // Guards against a second run from a click that arrives while busy; _run checks this too.
        if (!m_state.busy())
            _run();
    });
    connect(m_stop, &QPushButton::clicked, this, [this] {
        // Cancelling only sets the token; the flow ends on its own and its result goes through
        // _finish.
        if (m_state.cancelToken)
            m_state.cancelToken->cancel();
    });
    m_timers = new TransferTimers(
        m_state,
        [this] {
            if (!isClosed())
                rebuild();
        },
        this);
    // The first rebuild sets which widgets and buttons are visible before the dialog is shown.
    rebuild();
}

BookDetailDialog::~BookDetailDialog()
{
    // A dialog destroyed without going through closing still stops its timers and cancels the
    // transfer.
    if (!isClosed())
        onClosing();
}

void BookDetailDialog::onClosing()
{
    m_timers->stop();
    // Taken down mid-flow (the page went away): stop the transfer; the flow
    // then sees the dialog gone and drops its results.
    if (m_state.cancelToken)
        m_state.cancelToken->cancel();
}

bool BookDetailDialog::dismissible(Dismissal) const
{
    return !m_state.busy();
}

QString BookDetailDialog::shownMessage() const
{
    // Empty when the message view is hidden, so the result matches what is on screen.
    return m_messageView->isVisibleTo(this) ? m_state.message.value_or(QString()) : QString();
}

void BookDetailDialog::showPreview(State state)
{
    m_state = std::move(state);
    rebuild();
}

void BookDetailDialog::_progress(const BookInstallProgress &report)
{
    // The state decides whether a redraw is due, and the timers are told that result.
    m_timers->reported(m_state.report(report, m_timers->now()));
}

void BookDetailDialog::_finish(const Outcome &outcome)
{
    // Stopped first, so no timer redraw can run after the outcome, even when the dialog is already
    // closed.
    m_timers->stop();
    if (isClosed())
        return;
    m_state.finish(outcome);
    rebuild();
}

QCoro::Task<> BookDetailDialog::_run()
{
    if (m_state.busy())
        co_return;
    // The coroutine may outlive the dialog; self becomes null when it is destroyed, and open()
    // also checks that it was not closed.
    const QPointer<BookDetailDialog> self(this);
    const auto open = [&self] { return self && !self->isClosed(); };
    const auto token = std::make_shared<CancelToken>();
    // The token is shared with the flow, so Stop and onClosing cancel the run through the same
    // object.
    m_state.startRun(token);
    m_timers->start();
    rebuild();

    // The flow holds its own copies of the book and the downloader: the dialog
    // may go while it waits, and then drops the result.
    const BookInstallResult result = co_await BookInstallFlow::run(
        m_book, BookInstallFlow::steps(m_downloader),
        [self](const BookInstallProgress &report) {
            // Progress reports that arrive after the dialog is destroyed are dropped.
            if (self)
                self->_progress(report);
        },
        token);
    // The result of a dialog closed or destroyed during the flow is not shown.
    if (!open())
        co_return;
    // The page re-reads the pen before the message shows; it may take the dialog down meanwhile.
    const auto *onPen = std::get_if<PenInstalled>(&result);
    // Only a fresh copy calls the callback; a book already on the pen does not.
    if (onPen && !onPen->alreadyOnPen && m_onInstalled) {
        // Copied first because the call may destroy the dialog and with it m_onInstalled while
        // that function is still running.
        const std::function<void()> onInstalled = m_onInstalled;
        onInstalled();
        if (!open())
            co_return;
    }
    // Reached only while the dialog is still open, so _finish's own closed check is there for
    // other callers.
    _finish(outcomeOf(result, m_book.title, m_supportEmail));
}

void BookDetailDialog::setOnPen(bool onPen)
{
    m_onPen = onPen;
    rebuild();
}

void BookDetailDialog::rebuild()
{
    // Counts every redraw, which shows how well the progress throttle keeps them few.
    ++m_redraws;
    const State &s = m_state;
    const bool busy = s.busy();
    // Close is disabled while busy, matching the click guard and dismissible().
    m_close->setEnabled(!busy);
    // After a run its own outcome says where the book is.
    m_onPenNote->setVisible(m_onPen && s.phase == Phase::idle);

    // The progress view is filled only while busy; otherwise it keeps stale values but stays
    // hidden.
    m_progressView->setVisible(busy);
    if (busy)
        m_progressView->showState(s);
    m_messageView->showMessage(s.message, s.tone);
    // The gap above the buttons shows only when something sits above them, the progress view or a
    // message.
    m_actionGap->setVisible(busy || s.message.has_value());

    const Action a = action(s);
    m_stop->setVisible(a == Action::stop);
    // Text and icon are set only for the install and retry actions; with none, the button is
    // simply hidden.
    m_go->setVisible(a == Action::install || a == Action::retry);
    if (a == Action::install) {
        m_go->setText(QStringLiteral("Kaleme Yükle"));
        m_go->setIcon(tintedIcon(IconKind::Upload, Qt::white, colors::textFaint()));
    } else if (a == Action::retry) {
        m_go->setText(QStringLiteral("Tekrar dene"));
        m_go->setIcon(tintedIcon(IconKind::Refresh, Qt::white, colors::textFaint()));
    }
    // Focus must not stay on a button that has just been hidden.
    if (isVisible() && (!QApplication::focusWidget() || !QApplication::focusWidget()->isVisible()))
        setFocus(Qt::OtherFocusReason);
    // Emitted after every rebuild, including the first one in the constructor.
    emit redrawn();
}

} // namespace ui
