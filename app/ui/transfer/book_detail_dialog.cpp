/*
 * Builds the dialog that installs one catalog book. Plain helpers derive the fact chips, the
 * on-pen notes and the button to offer from a transfer state. A cover widget paints from a shared
 * cover cache. The dialog lays out cover, chips, note, progress, message and buttons, and runs the
 * install flow as a coroutine that updates m_state. After a change to m_state, progress reports go
 * through timers() and other changes call redrawView. redraw then derives every visibility, label
 * and icon from m_state and the two on-pen flags.
 */
#include "ui/transfer/book_detail_dialog.h"

#include "install/failure_records.h"
#include "platform/detached_task.h"
#include "platform/settings.h"
#include "ui/catalog/catalog_texts.h"
#include "ui/catalog/cover_cache.h"
#include "ui/theme/colors.h"
#include "ui/theme/typography.h"
#include "ui/transfer/message_view.h"
#include "ui/transfer/transfer_progress_view.h"
#include "ui/transfer/transfer_timers.h"
#include "ui/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// The name its faults are logged under.
const QString logName = QStringLiteral("BookDetailDialog");

} // namespace

namespace book_detail {

// Chips come in a fixed order (age, language, size, ID), each added only when its field is set,
// except ID, which is always added. A book with no age, language "TR" and sizeMb 0 gives two
// chips: the language, then the ID.
QStringList chips(const RemoteBook &book)
{
    QStringList list;
    if (!book.age.isEmpty())
        list << QStringLiteral("Yaş: ") + book.age;
    if (!book.language.isEmpty())
        list << QStringLiteral("Dil: ") + book.language;
    // Zero or negative sizes leave out the size chip instead of showing "0 MB".
    if (book.sizeMb > 0)
        list << QStringLiteral("Boyut: ") + texts::catalogMb(book.sizeMb) + QStringLiteral(" MB");
    list << QStringLiteral("ID: ") + book.id;
    return list;
}

QString onPenNote()
{
    return QStringLiteral("Bu kitap kalemde var.");
}

QString updateNote()
{
    return QStringLiteral("Kalemdeki kitabın yeni sürümü var.");
}

// Busy is checked first, so a running state always offers stop, whatever its phase. Outside idle,
// a state that cannot be retried gets none, and redraw hides both buttons.
Action action(const transfer::State &state)
{
    if (state.busy())
        return Action::stop;
    if (state.phase == transfer::Phase::idle)
        return Action::install;
    return state.canRetry ? Action::retry : Action::none;
}

} // namespace book_detail

namespace {

using namespace book_detail;
using namespace transfer;

// The cover in its 190 by 250 area: the image once loaded, a light blank while
// it loads, and a book on a light background without one.
class CoverView : public QWidget
{
public:
    // Without a cache or a URL, nothing is requested or connected, and paintEvent treats the cover
    // as failed. The signal is connected before the first request, so a change reported for this
    // URL after that request is not missed.
    CoverView(CoverCache *covers, std::optional<QString> url)
        : m_covers(covers)
        , m_url(std::move(url))
    {
        setFixedSize(190, 250);
        if (m_covers && m_url)
            connect(m_covers, &CoverCache::coverChanged, this, [this](const QString &changed) {
                // coverChanged fires for every URL the cache handles, so only this cover's own URL
                // triggers a repaint.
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
        // The rounded 14 px clip applies to the background and to the image alike, so both share
        // the same corners.
        clip.addRoundedRect(QRectF(rect()), 14, 14);
        painter.setClipPath(clip);
        painter.fillRect(rect(), colors::warmSurface());
        // Asked again at each paint: a cover let go from memory meanwhile is fetched anew.
        const CoverCache::State state = m_covers && m_url ? m_covers->request(*m_url) : CoverCache::State::Failed;
        if (state == CoverCache::State::Loaded) {
            const QPixmap pixmap = m_covers->pixmap(*m_url);
            // KeepAspectRatioByExpanding fills the whole area and lets the image overflow. The
            // centring offset is then negative on the long side. A 300 by 300 image becomes 250 by
            // 250, placed at x = (190 - 250) / 2 = -30, so the widget edge crops 30 px on each
            // side.
            const QSize scaled = pixmap.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            painter.drawPixmap(target, pixmap);
        } else if (state == CoverCache::State::Failed) {
            // The 48 px icon is centred at ((190 - 48) / 2, (250 - 48) / 2) = (71, 101). Any state
            // other than loaded or failed draws only the warm background.
            const QPixmap book = iconPixmap(IconKind::MenuBook, colors::orange(), 48, devicePixelRatioF());
            painter.drawPixmap(QPoint((width() - 48) / 2, (height() - 48) / 2), book);
        }
    }

private:
    CoverCache *m_covers;
    std::optional<QString> m_url;
};

// PlainText shows titles and IDs literally, even when they contain characters that rich text would
// read as markup.
QLabel *chipLabel(const QString &text)
{
    auto *chip = new QLabel(text);
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(uiFont(12, QFont::Bold));
    chip->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                       " border-radius: 13px; padding: 4px 10px; }")
            .arg(colors::messageText().name(), colors::warmSurface().name(), colors::warmBorder().name()));
    return chip;
}

} // namespace

// An empty supportEmail falls back to the one in the current platform settings. It is used in
// outcome messages after a run.
BookDetailDialog::BookDetailDialog(QWidget *context, RemoteBook book, std::shared_ptr<BookDownloader> downloader,
                                   std::function<void()> onInstalled, CoverCache *covers, QString supportEmail)
    : TransferDialog(context, book.title, std::move(onInstalled))
    , m_book(std::move(book))
    , m_downloader(std::move(downloader))
    , m_covers(covers)
    , m_supportEmail(supportEmail.isEmpty() ? platform::Settings::current().supportEmail : supportEmail)
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(16);
    m_cover = new CoverView(m_covers, m_book.coverUrl);
    row->addWidget(m_cover, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *chipBox = new QWidget;
    auto *flow = new FlowLayout(8, chipBox);
    for (const QString &chip : chips(m_book))
        flow->addWidget(chipLabel(chip));
    column->addWidget(chipBox);
    m_onPenNote = new QWidget;
    auto *noteRow = new QHBoxLayout(m_onPenNote);
    noteRow->setContentsMargins(0, 14, 0, 0);
    noteRow->setSpacing(8);
    m_noteIcon = new QLabel;
    noteRow->addWidget(m_noteIcon, 0, Qt::AlignVCenter);
    m_noteText = new QLabel;
    styleLabel(m_noteText, 14, QFont::Bold, colors::textDark());
    noteRow->addWidget(m_noteText, 1);
    column->addWidget(m_onPenNote);
    column->addSpacing(18);

    m_progressView = new TransferProgressView(12.5);
    column->addWidget(m_progressView);
    m_messageView = new MessageView(colors::messageText());
    column->addWidget(m_messageView);

    m_actionGap = new QWidget;
    m_actionGap->setFixedHeight(18);
    column->addWidget(m_actionGap);

    column->addWidget(goButton());
    // The stop button sits right-aligned under the go button. redraw shows at most one of the two.
    column->addWidget(stopButton(), 0, Qt::AlignRight);
    column->addStretch(1);
    row->addLayout(column, 1);
    cardLayout()->addWidget(body);
    cardLayout()->addSpacing(6);

    // The click does not wait for the run. start() goes off as a detached task, and its faults are
    // logged under logName. A second click during a run returns at start's busy check.
    connect(goButton(), &QPushButton::clicked, this, [this] { platform::startDetached(start(), logName); });
    followTransfer(m_state);
    // Draws the note for a book not on the pen, and the view.
    setOnPen(false);
}

// Hidden message views count as no message. isVisibleTo judges visibility relative to this dialog,
// so the result holds even before the dialog itself is shown.
QString BookDetailDialog::shownMessage() const
{
    return m_messageView->isVisibleTo(this) ? m_state.message.value_or(QString()) : QString();
}

// Replaces the whole state without a run, cancel token or timer involvement, then redraws at once.
void BookDetailDialog::showPreview(State state)
{
    m_state = std::move(state);
    redrawView();
}

// State::report folds the report in. Its result, whether the view needs redrawing, goes to
// timers() together with the current time.
void BookDetailDialog::showProgress(const BookInstallProgress &report)
{
    timers()->reported(m_state.report(report, timers()->now()));
}

// The QPointer lets the code after co_await, and each progress callback, detect that the dialog
// was destroyed meanwhile. The state is switched to running and redrawn before the await, so
// progress and stop show while the flow runs.
QCoro::Task<> BookDetailDialog::start()
{
    if (m_state.busy())
        co_return;
    const QPointer<BookDetailDialog> self(this);
    const std::shared_ptr<CancelToken> cancel = beginRun();
    m_state.startRun();
    redrawView();

    // The flow holds its own copies of the book and the downloader: the dialog
    // may go while it waits, and then drops the result.
    const BookInstallResult result = co_await BookInstallFlow::run(
        m_book, BookInstallFlow::steps(m_downloader),
        [self](const BookInstallProgress &report) {
            // Reports can arrive after the dialog is gone. They are dropped then.
            if (self)
                self->showProgress(report);
        },
        cancel);
    // A destroyed or closed dialog drops the result. Failure logging, the announcement and the
    // outcome are all skipped.
    if (!self || isClosed())
        co_return;
    if (const std::optional<platform::FailureRecord> failure =
            failureRecord(platform::Activity::install, m_book, result))
        platform::logFailure(*failure);
    // The page re-reads the pen before the message shows.
    const auto *onPen = std::get_if<PenInstalled>(&result);
    // Only a fresh copy is announced. A book that was already on the pen goes straight to the
    // outcome. When announceInstalled returns false, the run ends here, without finish, endRun or
    // a redraw.
    if (onPen && !onPen->alreadyOnPen && !announceInstalled())
        co_return;
    // outcomeOf turns the result into the message and tone shown. The book's title and the support
    // email feed its wording.
    m_state.finish(outcomeOf(result, m_book.title, m_supportEmail));
    endRun();
    redrawView();
}

// The note always gets an icon and text, even when onPen is false. The constructor's call fills it
// with the on-pen note while redraw keeps it hidden. update takes precedence: it picks the upgrade
// icon and the update note.
void BookDetailDialog::setOnPen(bool onPen, bool update)
{
    m_onPen = onPen;
    m_update = update;
    m_noteIcon->setPixmap(iconPixmap(update ? IconKind::Upgrade : IconKind::CheckCircle,
                                     update ? colors::update() : colors::green(), 20, devicePixelRatioF()));
    m_noteText->setText(update ? book_detail::updateNote() : book_detail::onPenNote());
    redrawView();
}

QString BookDetailDialog::onPenNoteText() const
{
    return m_noteText->text();
}

// m_redraws counts every redraw, which lets tests see how few the progress throttle allows.
void BookDetailDialog::redraw()
{
    ++m_redraws;
    const State &s = m_state;
    const bool busy = s.busy();
    // After a run its own outcome says where the book is.
    m_onPenNote->setVisible((m_onPen || m_update) && s.phase == Phase::idle);

    // The progress view only gets a new state while busy. Otherwise it is hidden and keeps its
    // last one.
    m_progressView->setVisible(busy);
    if (busy)
        m_progressView->showState(s);
    m_messageView->showMessage(s.message, s.tone);
    // The 18 px gap separates the progress or message from the buttons, so it shows only when one
    // of them is visible.
    m_actionGap->setVisible(busy || s.message.has_value());

    // Install turns the go button into "Güncelle" with the upgrade icon when the pen holds an
    // older edition, otherwise the upload label. Retry gets the refresh label. With none, the
    // button keeps its last text but is hidden.
    const Action a = action(s);
    stopButton()->setVisible(a == Action::stop);
    QPushButton *go = goButton();
    go->setVisible(a == Action::install || a == Action::retry);
    if (a == Action::install && m_update) {
        go->setText(QStringLiteral("Güncelle"));
        go->setIcon(tintedIcon(IconKind::Upgrade, Qt::white, colors::textFaint()));
    } else if (a == Action::install) {
        go->setText(QStringLiteral("Kaleme Yükle"));
        go->setIcon(tintedIcon(IconKind::Upload, Qt::white, colors::textFaint()));
    } else if (a == Action::retry) {
        go->setText(QStringLiteral("Tekrar dene"));
        go->setIcon(tintedIcon(IconKind::Refresh, Qt::white, colors::textFaint()));
    }
}

} // namespace ui
