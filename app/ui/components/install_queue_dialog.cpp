#include "ui/components/install_queue_dialog.h"

#include "install/transfer_common.h"
#include "platform/settings.h"
#include "ui/components/buttons.h"
#include "ui/components/elided_label.h"
#include "ui/components/header_strip.h"
#include "ui/components/keyboard_focus.h"
#include "ui/components/rounded_progress_bar.h"
#include "ui/theme/colors.h"
#include "ui/theme/typography.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace ui {

namespace install_queue_view {

QString overall(qsizetype current, qsizetype count)
{
    return QStringLiteral("%1 / %2 kitap").arg(std::min(current + 1, count)).arg(count);
}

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

std::optional<QString> failureReason(const BookInstallResult &result, const QString &supportEmail)
{
    if (std::holds_alternative<PenInstalled>(result))
        return std::nullopt;
    // The book dialog's own pen-not-plugged text offers a retry that this dialog has not.
    if (std::holds_alternative<NoPenFound>(result))
        return book_detail::_penMessage(PenInstallError::penMissing, QString());
    return book_detail::outcomeOf(result, QString(), supportEmail).message;
}

namespace {

bool stopped(const BookInstallResult &result)
{
    const auto *download = std::get_if<DownloadFailed>(&result);
    const auto *copy = std::get_if<PenInstallFailed>(&result);
    return (download && download->error == DownloadError::cancelled)
        || (copy && copy->error == PenInstallError::cancelled);
}

} // namespace

book_detail::Outcome summary(const QList<RemoteBook> &books, const QList<QueuedResult> &results,
                             const QString &supportEmail)
{
    qsizetype installed = 0;
    qsizetype present = 0;
    qsizetype left = 0;
    QStringList failures;
    for (qsizetype i = 0; i < results.size() && i < books.size(); ++i) {
        const QueuedResult &result = results[i];
        if (!result || stopped(*result)) {
            ++left;
        } else if (const auto *onPen = std::get_if<PenInstalled>(&*result)) {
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
    const book_detail::Tone tone = !failures.isEmpty() ? book_detail::Tone::error
        : left > 0                                     ? book_detail::Tone::info
                                                       : book_detail::Tone::success;
    return {lines.join(QLatin1Char('\n')), tone, false};
}

bool State::progress(qsizetype index, const BookInstallProgress &report, qint64 nowMs)
{
    // The next book's download runs along; the view follows the book in turn.
    if (index == current + 1)
        nextReport = report;
    if (index != current)
        return false;
    if (report.phase == BookInstallPhase::copying && transfer.phase != book_detail::Phase::copying) {
        transfer.startCopy(report.total.value_or(0));
        return true;
    }
    if (report.phase == BookInstallPhase::verifying && transfer.phase != book_detail::Phase::verifying) {
        transfer.startVerify(report.total.value_or(0));
        return true;
    }
    return transfer.progress(report.done, report.total, nowMs);
}

void State::bookEnded(qsizetype index, const BookInstallResult &result, qint64 nowMs)
{
    results[index] = result;
    current = index + 1;
    transfer.startRun(cancelToken);
    if (nextReport)
        transfer.progress(nextReport->done, nextReport->total, nowMs);
    nextReport.reset();
}

} // namespace install_queue_view

namespace {

using namespace install_queue_view;

const QColor buttonGreen(0x2E, 0xCC, 0x71);

QString messageHtml(const QString &message)
{
    QString html = message.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<div style=\"line-height:135%;\">") + html + QStringLiteral("</div>");
}

QList<qint64> sizesOf(const QList<RemoteBook> &books)
{
    QList<qint64> sizes;
    for (const RemoteBook &book : books)
        sizes << catalogBytes(book.sizeMb);
    return sizes;
}

} // namespace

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
    auto *header = new HeaderStrip(18);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(22, 10, 10, 10);
    headerRow->setSpacing(8);
    auto *titleLabel = new ElidedLabel(title);
    styleLabel(titleLabel, 18, QFont::Black, Qt::white);
    headerRow->addWidget(titleLabel, 1);
    m_close = new QToolButton;
    m_close->setIcon(tintedIcon(IconKind::Close, Qt::white, colors::withOpacity(Qt::white, 0.45)));
    m_close->setIconSize(QSize(22, 22));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Kapat"));
    m_close->setAccessibleName(QStringLiteral("Kapat"));
    setFocusRingRadius(m_close, 18);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; padding: 6px; }"
                                          "QToolButton:hover { background: rgba(255,255,255,0.18); }"));
    headerRow->addWidget(m_close);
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
    auto *progressLine = new QHBoxLayout;
    progressLine->setSpacing(12);
    m_progressLabel = new QLabel;
    styleLabel(m_progressLabel, 15, QFont::ExtraBold, colors::textDark());
    m_progressAmount = new QLabel;
    styleLabel(m_progressAmount, 13, QFont::Normal, colors::textGrey());
    progressLine->addWidget(m_progressLabel);
    progressLine->addStretch(1);
    progressLine->addWidget(m_progressAmount);
    progress->addLayout(progressLine);
    progress->addSpacing(10);
    m_bar = new RoundedProgressBar(10, buttonGreen);
    progress->addWidget(m_bar);
    m_rateLine = new QLabel;
    styleLabel(m_rateLine, 12, QFont::Normal, colors::textGrey());
    m_rateLine->setContentsMargins(0, 6, 0, 0);
    m_rateLine->setAlignment(Qt::AlignRight);
    progress->addWidget(m_rateLine);
    auto *warning = new QLabel(book_detail::copyWarning());
    m_copyWarning = warning;
    styleLabel(warning, 13, QFont::Normal, colors::red());
    warning->setContentsMargins(0, 8, 0, 0);
    warning->setWordWrap(true);
    progress->addWidget(m_copyWarning);
    column->addWidget(m_progressView);

    m_messageView = new QWidget;
    auto *messageRow = new QHBoxLayout(m_messageView);
    messageRow->setContentsMargins(0, 0, 0, 18);
    messageRow->setSpacing(10);
    m_messageIcon = new QLabel;
    m_messageIcon->setFixedSize(24, 24);
    messageRow->addWidget(m_messageIcon, 0, Qt::AlignTop);
    m_message = new QLabel;
    m_message->setTextFormat(Qt::RichText);
    m_message->setWordWrap(true);
    m_message->setFont(uiFont(14));
    QPalette messagePalette = m_message->palette();
    messagePalette.setColor(QPalette::WindowText, colors::textDark());
    m_message->setPalette(messagePalette);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    messageRow->addWidget(m_message, 1);
    column->addWidget(m_messageView);

    m_fit = makeFilledButton(QString(), IconKind::Upload, buttonGreen);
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

    connect(m_close, &QToolButton::clicked, this, [this] {
        if (!m_state.busy())
            closeDialog();
    });
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_state.cancelToken)
            m_state.cancelToken->cancel();
        rebuild();
    });
    connect(m_fit, &QPushButton::clicked, this, [this] {
        QList<RemoteBook> fitting;
        for (qsizetype index : std::as_const(m_fitting))
            fitting << m_books.at(index);
        m_books = fitting;
        m_state.phase = Phase::running;
        _run();
    });
    m_clock.start();
    m_heldBackTimer = new QTimer(this);
    m_heldBackTimer->setSingleShot(true);
    connect(m_heldBackTimer, &QTimer::timeout, this, &InstallQueueDialog::showHeldBackProgress);
    m_rateTimer = new QTimer(this);
    m_rateTimer->setInterval(1000);
    connect(m_rateTimer, &QTimer::timeout, this, &InstallQueueDialog::refreshRate);

    const QList<qint64> sizes = sizesOf(m_books);
    if (const std::optional<qint64> freeBytes = pen.freeBytes) {
        m_fitting = booksThatFit(sizes, *freeBytes);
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

InstallQueueDialog::~InstallQueueDialog()
{
    if (!isClosed())
        onClosing();
}

void InstallQueueDialog::onClosing()
{
    m_rateTimer->stop();
    // Taken down mid-queue (the page went away): stop the transfers; the queue
    // then sees the dialog gone and drops its results.
    if (m_state.cancelToken)
        m_state.cancelToken->cancel();
}

bool InstallQueueDialog::dismissible(Dismissal) const
{
    return !m_state.busy();
}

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

void InstallQueueDialog::showPreview(State state)
{
    m_state = std::move(state);
    rebuild();
}

void InstallQueueDialog::progress(qsizetype index, const BookInstallProgress &report)
{
    changed(m_state.progress(index, report, m_clock.elapsed()));
}

void InstallQueueDialog::bookEnded(qsizetype index, const BookInstallResult &result)
{
    m_state.bookEnded(index, result, m_clock.elapsed());
    changed(true);
}

void InstallQueueDialog::changed(bool redraw)
{
    const book_detail::State &transfer = m_state.transfer;
    if (transfer.heldBack && !m_heldBackTimer->isActive())
        m_heldBackTimer->start(int(
            std::max<qint64>(0, *transfer.lastShownMs + book_detail::State::progressIntervalMs - m_clock.elapsed())));
    if (redraw && !isClosed())
        rebuild();
}

void InstallQueueDialog::showHeldBackProgress()
{
    if (m_state.transfer.showHeldBack(m_clock.elapsed()) && !isClosed())
        rebuild();
}

void InstallQueueDialog::refreshRate()
{
    if (m_state.transfer.refreshRate(m_clock.elapsed()) && !isClosed())
        rebuild();
}

QCoro::Task<> InstallQueueDialog::_run()
{
    if (m_started || m_books.isEmpty() || m_state.phase == Phase::tooLarge)
        co_return;
    m_started = true;
    const QPointer<InstallQueueDialog> self(this);
    const auto token = std::make_shared<CancelToken>();
    m_state.phase = Phase::running;
    m_state.message.reset();
    m_state.current = 0;
    m_state.results = QList<QueuedResult>(m_books.size());
    m_state.cancelToken = token;
    m_state.transfer.startRun(token);
    m_rateTimer->start();
    rebuild();

    const QList<RemoteBook> books = m_books;
    // A download and a copy onto one disk would only slow each other down.
    const bool overlap = m_penRoot.isEmpty() || !co_await InstallQueue::sameVolume(m_downloader->cacheDir(), m_penRoot);
    if (!self || isClosed())
        co_return;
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
    m_rateTimer->stop();
    const bool anyNew = std::any_of(results.begin(), results.end(), [](const QueuedResult &result) {
        const auto *onPen = result ? std::get_if<PenInstalled>(&*result) : nullptr;
        return onPen && !onPen->alreadyOnPen;
    });
    // The page re-reads the pen before the summary shows; it may take the dialog down meanwhile.
    if (anyNew && m_onInstalled) {
        const std::function<void()> onInstalled = m_onInstalled;
        onInstalled();
        if (!self || isClosed())
            co_return;
    }
    const book_detail::Outcome outcome = summary(books, results, m_supportEmail);
    m_state.phase = Phase::done;
    m_state.results = results;
    m_state.current = books.size();
    m_state.cancelToken.reset();
    m_state.message = outcome.message;
    m_state.tone = outcome.tone;
    rebuild();
}

void InstallQueueDialog::rebuild()
{
    const State &s = m_state;
    const bool busy = s.busy();
    m_close->setEnabled(!busy);

    m_overall->setVisible(s.phase != Phase::tooLarge);
    m_overall->setText(overall(s.current, m_books.size()));
    m_progressView->setVisible(busy);
    if (busy) {
        const book_detail::State &t = s.transfer;
        if (s.current < m_books.size())
            m_bookTitle->setFullText(m_books.at(s.current).title);
        m_progressLabel->setText(book_detail::progressLabel(t.phase));
        m_progressAmount->setText(book_detail::progressAmount(t.received, t.total));
        m_bar->setFraction(book_detail::progressFraction(t.received, t.total));
        m_rateLine->setText(t.rateLine);
        m_rateLine->setVisible(!t.rateLine.isEmpty());
        m_copyWarning->setVisible(t.onPen());
    }

    m_messageView->setVisible(s.message.has_value());
    if (s.message) {
        const book_detail::ToneIcon icon = book_detail::toneIcon(s.tone);
        m_messageIcon->setPixmap(iconPixmap(icon.icon, icon.color, 24, devicePixelRatioF()));
        m_message->setText(messageHtml(*s.message));
    }

    m_stop->setVisible(busy);
    m_stop->setEnabled(s.cancelToken && !s.cancelToken->isCancelled());
    m_fit->setVisible(s.phase == Phase::tooLarge && !m_fitting.isEmpty());
    m_fit->setText(fittingButton(m_fitting.size()));
    // Focus must not stay on a button that has just been hidden.
    if (isVisible() && (!QApplication::focusWidget() || !QApplication::focusWidget()->isVisible()))
        setFocus(Qt::OtherFocusReason);
}

} // namespace ui
