#pragma once

#include "device/pen_library.h"
#include "install/factory_reset.h"
#include "ui/widgets/dialog_answer.h"
#include "ui/widgets/modal_overlay.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QLabel;
class QPushButton;

namespace ui {

class RoundedProgressBar;

// The dialogs with which the page asks before it changes the pen, and the one
// that runs the factory reset. Each opens over the window of `context` and
// completes when it closes; none touches the pen itself.

// True only when the user pressed "Sil".
QCoro::Task<bool> confirmDeleteBook(QWidget *context, QString title, QString fileName);
// The file the user chose among files of one book number, or none.
QCoro::Task<std::optional<PenBook>> pickDuplicateBook(QWidget *context, QList<PenBook> books);
// True only when the user pressed "Devam".
QCoro::Task<bool> confirmFactoryReset(QWidget *context);
// Asked when the window is closed while a book is on its way to the pen:
// true to quit ("Çık"), false to stay ("Vazgeç", the default).
QCoro::Task<bool> confirmQuitDuringTransfer(QWidget *context);

// The reset to run, given the dialog's progress handler.
using ResetRun = std::function<QCoro::Task<FactoryResetResult>(FactoryReset::OnProgress)>;
// Runs the reset under a progress dialog that cannot be closed while it runs;
// completes once the user has closed the dialog after the result.
QCoro::Task<> showFactoryResetProgress(QWidget *context, ResetRun run);

// The dialogs' texts and decisions, for tests.
namespace pen_actions {

QString deleteBody(const QString &fileName);
QString duplicateTitle();
QString duplicateLead(const QList<PenBook> &books);
QString duplicateRow(const PenBook &book);
QString resetConfirmTitle();
QString resetConfirmBody();

// A reset that ended in an error instead of a result.
struct ResetCrashed
{
    QString error;
};
using ResetOutcome = std::variant<FactoryResetResult, ResetCrashed>;
// The text of an error that ended the reset, for the done view.
QString crashText(std::exception_ptr error);

struct ResetState
{
    ResetProgress progress {QStringLiteral("Hazırlanıyor…"), std::nullopt, std::nullopt};
    qint64 lastPercent = -1;
    std::optional<ResetOutcome> result;

    // One progress event; true when the view must be redrawn: at every new
    // message and at most once per whole percent.
    bool accept(const ResetProgress &event);
};

struct RunningView
{
    QString title;
    QString message;
    // The bar's fill, or none for the moving bar.
    std::optional<double> fraction;
    std::optional<QString> sizeLine;
    QString warning;

    friend bool operator==(const RunningView &, const RunningView &) = default;
};
RunningView runningView(const ResetProgress &progress);

// How a reset ended, as its heading's colour says.
enum class DoneTone { success, partlyDone, failed };

struct DoneView
{
    QString title;
    QString heading;
    DoneTone tone = DoneTone::failed;
    QStringList lines;

    friend bool operator==(const DoneView &, const DoneView &) = default;
};
DoneView doneView(const ResetOutcome &outcome);

} // namespace pen_actions

// The progress dialog of the factory reset: starts the reset once when first
// shown, shows its progress, then its result with "Tamam".
class ResetDialog : public ModalOverlay
{
    Q_OBJECT
public:
    ResetDialog(QWidget *context, ResetRun run);
    ~ResetDialog() override;

    const pen_actions::ResetState &state() const { return m_state; }
    int redraws() const { return m_redraws; }
    bool started() const { return m_started; }
    QPushButton *okButton() const { return m_ok; }
    // Completes when the dialog closes.
    std::shared_ptr<DialogAnswer<bool>> answer() const { return m_answer; }

signals:
    void redrawn();

protected:
    bool dismissible(Dismissal how) const override;
    void onClosing() override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> start();
    void showProgress(const ResetProgress &progress);
    void rebuild();

    ResetRun m_run;
    pen_actions::ResetState m_state;
    bool m_started = false;
    int m_redraws = 0;
    std::shared_ptr<DialogAnswer<bool>> m_answer;

    QLabel *m_title;
    QWidget *m_running;
    QLabel *m_message;
    RoundedProgressBar *m_bar;
    QLabel *m_sizeLine;
    QWidget *m_done;
    QLabel *m_heading;
    QLabel *m_lines;
    QPushButton *m_ok;
};

} // namespace ui
