/*
 * Builds the dialogs that ask before the pen is changed, and the dialog that runs a factory reset.
 * The pen_actions functions turn inputs into texts and into plain running and done view values,
 * which tests can compare; the widgets only render them. Each dialog is a ModalOverlay holding a
 * shared DialogAnswer, and a coroutine opens the dialog and then awaits that answer, so the task
 * completes when a button or a close gives a value. ResetDialog starts the reset on its first
 * show, filters progress through ResetState::accept and swaps its running panel for its done panel
 * once the outcome arrives.
 */
#include "ui/pen/pen_actions.h"

#include "install/error_texts.h"
#include "models/size_text.h"
#include "platform/detached_task.h"
#include "platform/failure_log.h"
#include "platform/file_system_error.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/keyboard_focus.h"
#include "ui/widgets/rounded_progress_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// The name its faults are logged under.
const QString logName = QStringLiteral("ResetDialog");

} // namespace

namespace pen_actions {

QString deleteBody(const QString &fileName)
{
    return QStringLiteral("Bu kitap kalemden silinecek. Emin misin?\n\n") + fileName;
}

QString duplicateTitle()
{
    return QStringLiteral("Aynı kitaptan birden fazla dosya var");
}

QString duplicateLead(const QList<PenBook> &books)
{
    // An empty list gives no number, so the lead reads "Kitap No: " with nothing after it;
    // otherwise the first book's id is used.
    const std::optional<quint32> number = books.isEmpty() ? std::nullopt : books.constFirst().bookId;
    return QStringLiteral("Kitap No: ") + (number ? QString::number(*number) : QString())
        + QStringLiteral(". Hangisini silmek istiyorsun?");
}

QString duplicateRow(const PenBook &book)
{
    // Name and size are joined by a bullet padded with two spaces on each side.
    return book.name + QStringLiteral("  •  ") + formatMb(book.size);
}

QString resetConfirmTitle()
{
    return QStringLiteral("Fabrika Ayarlarına Dön");
}

QString resetConfirmBody()
{
    return QStringLiteral("Kalemdeki tüm ZUVO kitapları silinecek ve yeniden yüklenecek. Devam?\n\n"
                          "ZUVO dışındaki dosyalara (ör. \"Book 1.bnf\") dokunulmaz.");
}

QString crashText(std::exception_ptr error)
{
    // Rethrowing recovers the stored exception's type: file system errors give their message plus
    // the OS message in parentheses when there is one, other std exceptions give what() decoded as
    // local 8-bit, anything else a fixed generic text.
    try {
        std::rethrow_exception(error);
    } catch (const platform::FileSystemError &failure) {
        return failure.osMessage().isEmpty() ? failure.message()
                                             : failure.message() + QStringLiteral(" (") + failure.osMessage() + ')';
    } catch (const std::exception &failure) {
        return QString::fromLocal8Bit(failure.what());
    } catch (...) {
        return QStringLiteral("Beklenmeyen hata");
    }
}

bool ResetState::accept(const ResetProgress &event)
{
    // Integer percent of done over total: 37 of 200 gives 3700 / 200 = 18. Without a nonzero total
    // it is -1, and a missing done counts as 0.
    const qint64 percent = event.total && *event.total != 0 ? event.done.value_or(0) * 100 / *event.total : -1;
    // An event is dropped only when both its message and its whole percent match the last accepted
    // ones, so byte counts within one percent cause no redraw.
    if (event.message == progress.message && percent == lastPercent)
        return false;
    lastPercent = percent;
    // The whole event is kept, so the size line shows the latest accepted done and total even
    // though only the percent decided the redraw.
    progress = event;
    return true;
}

RunningView runningView(const ResetProgress &progress)
{
    RunningView view;
    view.title = QStringLiteral("Kalem kuruluyor");
    view.message = progress.message;
    // A zero or missing total leaves fraction empty, which the bar shows as moving; done 50 of 200
    // gives 0.25.
    if (progress.total && *progress.total != 0)
        view.fraction = double(progress.done.value_or(0)) / double(*progress.total);
    // Any known total, even zero, gives a size line from formatMb; with no total the line is
    // absent.
    if (progress.total)
        view.sizeLine = formatMb(progress.done.value_or(0)) + QStringLiteral(" / ") + formatMb(*progress.total);
    view.warning = QStringLiteral("Bitene kadar kalemi çıkarma.");
    return view;
}

DoneView doneView(const ResetOutcome &outcome)
{
    DoneView view;
    view.title = QStringLiteral("Fabrika Ayarları");
    const QString failedHeading = QStringLiteral("Kurulum tamamlanamadı.");
    // A crash has nothing else to list: the failed heading, the default failed tone and the error
    // text as the only line.
    if (const auto *crashed = std::get_if<ResetCrashed>(&outcome)) {
        view.heading = failedHeading;
        view.lines = {crashed->error};
        return view;
    }
    const auto &result = std::get<FactoryResetResult>(outcome);
    // ok() is checked first; a partly done result gets the partlyDone tone only when it has no
    // errors, and any other case keeps the failed tone.
    if (result.ok()) {
        view.tone = DoneTone::success;
        view.heading = QStringLiteral("Kalem başarıyla kuruldu! ✓");
    } else if (result.partlyDone() && result.errors.isEmpty()) {
        view.tone = DoneTone::partlyDone;
        view.heading = QStringLiteral("Kurulum kısmen tamamlandı.");
    } else {
        view.heading = failedHeading;
    }
    if (!result.installed.isEmpty())
        view.lines << QStringLiteral("Yüklendi: ") + result.installed.join(QStringLiteral(", "));
    if (!result.alreadyPresent.isEmpty())
        view.lines << QStringLiteral("Zaten vardı: ") + result.alreadyPresent.join(QStringLiteral(", "));
    if (result.penUntouched)
        view.lines << QStringLiteral("Kaleme dokunulmadı.");
    // Each error string becomes its own line after the installed and already-present summaries.
    view.lines << result.errors;
    // Books that could not be downloaded are listed whenever partlyDone() holds, even under the
    // failed heading when errors exist too, each with the brief text of its download error.
    if (result.partlyDone()) {
        view.lines << QStringLiteral("İndirilemeyen kitaplara kalemde dokunulmadı.");
        for (const NotDownloaded &book : result.notDownloaded)
            view.lines << book.book.title + QStringLiteral(": ")
                    + downloadErrorText(book.failure.error, book.failure.detail, QString()).brief;
    }
    return view;
}

} // namespace pen_actions

namespace {

using namespace pen_actions;

constexpr int dialogWidth = 480;

QColor headingColor(DoneTone tone)
{
    switch (tone) {
    case DoneTone::success: return colors::green();
    case DoneTone::partlyDone: return colors::partlyDone();
    case DoneTone::failed: return colors::red();
    }
    // Every enum value returns above; Q_UNREACHABLE only tells the compiler the switch is
    // complete.
    Q_UNREACHABLE();
}

QLabel *dialogTitle(const QString &text)
{
    auto *title = new QLabel(text);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    styleLabel(title, 20, QFont::Bold, colors::textDark());
    return title;
}

QLabel *bodyText(const QString &text, const QColor &color, int pixelSize = 14, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    styleLabel(label, pixelSize, weight, color);
    return label;
}

QPushButton *plainButton(QPushButton *button)
{
    // Clears any icon the button factory set, so these dialog buttons show text only.
    button->setIcon(QIcon());
    return button;
}

QVBoxLayout *paddedColumn(ModalOverlay *dialog)
{
    // The content widget is appended to the overlay card's layout, and the returned column belongs
    // to that widget.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    dialog->cardLayout()->addWidget(content);
    return column;
}

QHBoxLayout *buttonRow(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The leading stretch pushes the buttons to the right edge; the extra spacing sets them apart
    // from the text above.
    row->addStretch(1);
    column->addSpacing(4);
    column->addLayout(row);
    return row;
}

// A dialog that closes with one value: the button's, or `fallback` when closed
// any other way.
template <typename T>
class ChoiceDialog : public ModalOverlay
{
public:
    // The answer sits in a shared_ptr, so the awaiting coroutine still holds it after the dialog
    // is deleted.
    ChoiceDialog(QWidget *context, T fallback)
        : ModalOverlay(context, dialogWidth)
        , m_fallback(std::move(fallback))
        , m_answer(std::make_shared<DialogAnswer<T>>())
    {
    }
    ~ChoiceDialog() override
    {
        // A dialog destroyed without being closed still gives its fallback, so an awaiting task is
        // not left waiting.
        if (!isClosed())
            onClosing();
    }

    void choose(T value)
    {
        // The button's value is given before closeDialog, ahead of the fallback that onClosing
        // gives.
        m_answer->give(std::move(value));
        closeDialog();
    }
    std::shared_ptr<DialogAnswer<T>> answer() const { return m_answer; }

protected:
    void onClosing() override { m_answer->give(m_fallback); }

private:
    T m_fallback;
    std::shared_ptr<DialogAnswer<T>> m_answer;
};

ChoiceDialog<bool> *confirmDialog(QWidget *context, const QString &title, const QString &body,
                                  const QString &confirmLabel, IconKind confirmIcon = IconKind::Delete)
{
    // With false as the fallback, any close other than the confirm button answers false.
    auto *dialog = new ChoiceDialog<bool>(context, false);
    dialog->setAccessibleName(title);
    QVBoxLayout *column = paddedColumn(dialog);
    column->addWidget(dialogTitle(title));
    column->addWidget(bodyText(body, colors::textDark()));
    QHBoxLayout *buttons = buttonRow(column);
    QPushButton *cancel = plainButton(makeTextButton(QStringLiteral("Vazgeç"), IconKind::Close, colors::textDark()));
    QPushButton *confirm = plainButton(makeFilledButton(confirmLabel, confirmIcon, colors::red()));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    // The dialog is the connection context, so the lambdas are disconnected when the dialog is
    // destroyed.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->choose(false); });
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->choose(true); });
    // The safe choice: a Return pressed at once deletes nothing.
    dialog->setDefaultButton(cancel);
    return dialog;
}

} // namespace

QCoro::Task<bool> confirmDeleteBook(QWidget *context, QString title, QString fileName)
{
    ChoiceDialog<bool> *dialog = confirmDialog(context, title, deleteBody(fileName), QStringLiteral("Sil"));
    // The answer is taken before open, so this frame keeps it alive whatever happens to the
    // dialog, and the task resumes when it is given.
    const auto answer = dialog->answer();
    dialog->open();
    co_return co_await answer;
}

QCoro::Task<std::optional<PenBook>> pickDuplicateBook(QWidget *context, QList<PenBook> books)
{
    // The nullopt fallback means that closing without picking a row chooses no file.
    auto *dialog = new ChoiceDialog<std::optional<PenBook>>(context, std::nullopt);
    dialog->setAccessibleName(duplicateTitle());
    QVBoxLayout *column = paddedColumn(dialog);
    column->addWidget(dialogTitle(duplicateTitle()));
    column->addWidget(bodyText(duplicateLead(books), colors::neutralGrey()));
    auto *choices = new QVBoxLayout;
    choices->setSpacing(2);
    for (const PenBook &book : books) {
        auto *row = new QPushButton(duplicateRow(book));
        row->setIcon(tintedIcon(IconKind::MenuBook, colors::orange(), colors::textFaint()));
        row->setIconSize(QSize(22, 22));
        row->setFont(uiFont(14));
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(44);
        setFocusRingRadius(row, 10);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; color: %1; background: transparent;"
                                          " border: none; border-radius: 10px; padding: 0 12px; }"
                                          "QPushButton:hover, QPushButton:focus { background: %2; }")
                               .arg(colors::textDark().name(), colors::warmSurface().name()));
        choices->addWidget(row);
        // Each row captures its own copy of the book, so the chosen value does not depend on the
        // list after the dialog opens.
        QObject::connect(row, &QPushButton::clicked, dialog, [dialog, book] { dialog->choose(book); });
    }
    column->addLayout(choices);
    QPushButton *cancel = plainButton(makeTextButton(QStringLiteral("Vazgeç"), IconKind::Close, colors::textDark()));
    buttonRow(column)->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->choose(std::nullopt); });
    // Cancel is the default, so pressing Return without choosing picks nothing.
    dialog->setDefaultButton(cancel);
    const auto answer = dialog->answer();
    dialog->open();
    co_return co_await answer;
}

QCoro::Task<bool> confirmFactoryReset(QWidget *context)
{
    ChoiceDialog<bool> *dialog =
        confirmDialog(context, resetConfirmTitle(), resetConfirmBody(), QStringLiteral("Devam"));
    const auto answer = dialog->answer();
    dialog->open();
    co_return co_await answer;
}

QCoro::Task<bool> confirmQuitDuringTransfer(QWidget *context)
{
    ChoiceDialog<bool> *dialog =
        confirmDialog(context, QStringLiteral("Çıkış"), QStringLiteral("Kaleme yükleme sürüyor. Yine de çıkılsın mı?"),
                      QStringLiteral("Çık"), IconKind::Close);
    const auto answer = dialog->answer();
    dialog->open();
    co_return co_await answer;
}

QCoro::Task<> showFactoryResetProgress(QWidget *context, ResetRun run)
{
    // The dialog starts the reset itself when shown; this task only waits until the dialog closes,
    // which ResetDialog allows only once a result is there.
    auto *dialog = new ResetDialog(context, std::move(run));
    const auto answer = dialog->answer();
    dialog->open();
    co_await answer;
}

ResetDialog::ResetDialog(QWidget *context, ResetRun run)
    : ModalOverlay(context, dialogWidth)
    , m_run(std::move(run))
    , m_answer(std::make_shared<DialogAnswer<bool>>())
{
    QVBoxLayout *column = paddedColumn(this);
    m_title = dialogTitle(QString());
    column->addWidget(m_title);

    m_running = new QWidget;
    auto *running = new QVBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(12);
    m_message = bodyText(QString(), colors::textDark(), 15, QFont::Bold);
    running->addWidget(m_message);
    m_bar = new RoundedProgressBar(8, colors::orange());
    running->addWidget(m_bar);
    m_sizeLine = bodyText(QString(), colors::neutralGrey(), 13);
    running->addWidget(m_sizeLine);
    // The warning never changes, so it is taken once from the initial running view and is not
    // touched by rebuild.
    running->addWidget(bodyText(runningView(m_state.progress).warning, colors::red(), 12));
    column->addWidget(m_running);

    m_done = new QWidget;
    auto *done = new QVBoxLayout(m_done);
    done->setContentsMargins(0, 0, 0, 0);
    done->setSpacing(10);
    // The green given here is replaced by the tone's colour in rebuild.
    m_heading = bodyText(QString(), colors::green(), 20, QFont::Black);
    done->addWidget(m_heading);
    m_lines = bodyText(QString(), colors::textDark(), 14);
    m_lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    done->addWidget(m_lines);
    QHBoxLayout *buttons = buttonRow(done);
    m_ok = plainButton(makeFilledButton(QStringLiteral("Tamam"), IconKind::CheckCircle, colors::scheme().primary));
    buttons->addWidget(m_ok);
    column->addWidget(m_done);
    // Clicks on OK do nothing until a result exists.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_state.result)
            closeDialog();
    });
    setDefaultButton(m_ok);
    // Draws the initial "Hazırlanıyor…" state before the reset starts.
    rebuild();
}

ResetDialog::~ResetDialog()
{
    // Gives the answer even when the dialog is destroyed without being closed.
    if (!isClosed())
        onClosing();
}

void ResetDialog::onClosing()
{
    // The value given carries no meaning; showFactoryResetProgress only waits for the answer to
    // arrive.
    m_answer->give(true);
}

bool ResetDialog::dismissible(Dismissal how) const
{
    // A click outside never closes it; Escape only once the result is there.
    return how == Dismissal::escape && m_state.result.has_value();
}

void ResetDialog::showEvent(QShowEvent *event)
{
    ModalOverlay::showEvent(event);
    // Only the first show starts the reset; start() checks m_started again itself.
    if (!m_started)
        platform::startDetached(start(), logName);
}

QCoro::Task<> ResetDialog::start()
{
    if (m_started)
        co_return;
    m_started = true;
    // The QPointer becomes null if the dialog is deleted during the awaits, which is checked
    // before any member is used.
    const QPointer<ResetDialog> self(this);
    // A copy in this frame: the dialog may go while the reset runs.
    const ResetRun run = m_run;
    // Progress arriving after the dialog is closed or deleted is dropped.
    const FactoryReset::OnProgress onProgress = [self](const ResetProgress &progress) {
        if (self && !self->isClosed())
            self->showProgress(progress);
    };
    std::optional<ResetOutcome> outcome;
    std::exception_ptr crash;
    // An exception from calling run or from the awaited task is caught here and becomes a
    // ResetCrashed outcome.
    try {
        outcome = co_await run(onProgress);
    } catch (...) {
        crash = std::current_exception();
    }
    if (crash) {
        outcome = ResetCrashed {crashText(crash)};
        // The crash text is also logged as an unexpected reset failure.
        platform::logFailure({.activity = platform::Activity::reset,
                              .kind = QStringLiteral("unexpectedError"),
                              .detail = std::get<ResetCrashed>(*outcome).error});
    }
    // If the dialog is gone or closed, the result is not shown, though a crash was already logged
    // above.
    if (!self || self->isClosed())
        co_return;
    m_state.result = std::move(outcome);
    rebuild();
}

void ResetDialog::showProgress(const ResetProgress &progress)
{
    // Once a result is in, progress events no longer change the state.
    if (m_state.result)
        return;
    if (m_state.accept(progress))
        rebuild();
}

void ResetDialog::rebuild()
{
    // Counts redraws for redraws() and the redrawn signal.
    ++m_redraws;
    const bool finished = m_state.result.has_value();
    m_running->setVisible(!finished);
    m_done->setVisible(finished);
    if (!finished) {
        const RunningView view = runningView(m_state.progress);
        m_title->setText(view.title);
        setAccessibleName(view.title);
        m_message->setText(view.message);
        m_bar->setFraction(view.fraction);
        // The size line is hidden when the progress has no total.
        m_sizeLine->setVisible(view.sizeLine.has_value());
        m_sizeLine->setText(view.sizeLine.value_or(QString()));
    } else {
        const DoneView view = doneView(*m_state.result);
        m_title->setText(view.title);
        setAccessibleName(view.title);
        m_heading->setText(view.heading);
        // Recolours the heading by tone: green for success, the partlyDone colour, or red for
        // failure.
        QPalette palette = m_heading->palette();
        palette.setColor(QPalette::WindowText, headingColor(view.tone));
        m_heading->setPalette(palette);
        m_lines->setText(view.lines.join(QLatin1Char('\n')));
        m_lines->setVisible(!view.lines.isEmpty());
        // Focus moves to OK only while the dialog is visible.
        if (isVisible())
            m_ok->setFocus(Qt::OtherFocusReason);
    }
    emit redrawn();
}

} // namespace ui
