#pragma once

#include "catalog/book_api.h"
#include "install/book_downloader.h"
#include "install/install_queue.h"
#include "ui/transfer/transfer_dialog.h"
#include "ui/transfer/transfer_state.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace ui {

class ElidedLabel;
class MessageView;
class TransferProgressView;

// What the queue dialog shows, as plain values and functions that tests check
// without drawing.
namespace install_queue_view {

enum class Phase { tooLarge, running, done };

struct State
{
    Phase phase = Phase::running;
    // The book shown: the first one of the queue that has not ended.
    qsizetype current = 0;
    // Its transfer, with the book dialog's throttled progress and rate.
    transfer::State transfer;
    QList<QueuedResult> results;
    // Set at the end, and when the books do not fit.
    std::optional<QString> message;
    transfer::Tone tone = transfer::Tone::info;
    // The latest report of the book after the one shown, whose download may run along.
    std::optional<BookInstallProgress> nextReport;
    // The queue gave the pen the folders it needed.
    bool penSetUp = false;
    // The queue waits for its pen before it copies the book shown.
    std::optional<PenWait> penWait;

    bool busy() const { return phase == Phase::running; }
    // A report of the book at `index` at `nowMs`; true when the view must be redrawn.
    // The book shown reports once its pen is back: the wait is over.
    bool progress(qsizetype index, const BookInstallProgress &report, qint64 nowMs);
    // The queue waits for its pen to copy the book at `index`; true when the view must be redrawn.
    bool waitsForPen(qsizetype index, const PenWait &wait);
    // The book at `index` has ended; the next one is shown from its latest report.
    void bookEnded(qsizetype index, const BookInstallResult &result, qint64 nowMs);
};

// "3 / 7 kitap": the book in progress (counted from 1) of the queue.
QString overall(qsizetype current, qsizetype count);
// "2 / 5 kitap yüklendi": what the queue did, newly copied books of all, once it has ended.
QString overallDone(const QList<QueuedResult> &results);
// Said before starting when the books need more than the pen's free space.
QString tooLargeMessage(qint64 needed, qint64 free, qsizetype fitting);
// The label of the button that starts the books that fit.
QString fittingButton(qsizetype fitting);
// Said while the queue waits for its pen, and that another pen is plugged in instead.
QString penWaitMessage(const PenWait &wait);
// The label of the button that lets the queue go on with that other pen.
QString otherPenButton();

// Why a book did not get onto the pen, or none when it did (or was already there).
std::optional<QString> failureReason(const BookInstallResult &result, const QString &supportEmail);
// The end of the queue: the books installed, already on the pen, failed (each
// with its reason) and left out by a stop, each group with its count and titles.
transfer::Outcome summary(const QList<RemoteBook> &books, const QList<QueuedResult> &results,
                          const QString &supportEmail);

} // namespace install_queue_view

// Installs several catalog books in one go: the book in progress with its phase
// and amount, the count of the queue, "Durdur", and a summary at the end. When
// the books need more room than the pen shown has, it says so and offers the
// ones that fit. While the queue waits for its pen it says so, and when another
// pen is plugged in instead it offers to go on with that one.
class InstallQueueDialog : public TransferDialog
{
    Q_OBJECT
public:
    // `freeBytes` is the free space of the pen the page shows, when known: the
    // first judge of what fits. Each copy then goes to the pen of a fresh scan,
    // which the installer measures again. `onInstalled` is called once at the
    // end when at least one book was newly copied onto the pen.
    InstallQueueDialog(QWidget *context, QList<RemoteBook> books, std::optional<qint64> freeBytes,
                       std::shared_ptr<BookDownloader> downloader, std::function<void()> onInstalled,
                       QString supportEmail = QString());

    const install_queue_view::State &state() const { return m_state; }
    const QList<RemoteBook> &books() const { return m_books; }
    QString shownMessage() const;
    QString shownOverall() const;
    // The title of the book in progress, while the queue runs.
    QString shownBook() const;

    // Shows a given state without running the queue, for pictures of each state.
    void showPreview(install_queue_view::State state);

    // Runs the queue once over the books; the opener starts it unless the
    // books do not fit, where the go button ("Sığan N Kitabı Yükle") starts it
    // with those that do. At the end the go button is "Tamam", which closes.
    QCoro::Task<> start();

    bool busy() const override { return m_state.busy(); }

protected:
    void redraw() override;

private:
    void progress(qsizetype index, const BookInstallProgress &report);
    void bookEnded(qsizetype index, const BookInstallResult &result);
    // The queue's look for its pen; true when the user chose the other pen since the last look.
    bool waitsForPen(qsizetype index, const PenWait &wait);

    QList<RemoteBook> m_books;
    std::shared_ptr<BookDownloader> m_downloader;
    QString m_supportEmail;
    install_queue_view::State m_state;
    // The books that fit when not all of them do.
    QList<qsizetype> m_fitting;
    bool m_started = false;
    // "Bu Kaleme Devam Et" was pressed; the queue hears it at its next look for the pen.
    bool m_takeOtherPen = false;

    QLabel *m_overall;
    // The book's title above its transfer.
    QWidget *m_progressView;
    ElidedLabel *m_bookTitle;
    TransferProgressView *m_transferView;
    MessageView *m_messageView;
};

} // namespace ui
