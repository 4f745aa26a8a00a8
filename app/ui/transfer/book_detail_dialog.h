#pragma once

#include "catalog/book_api.h"
#include "install/book_downloader.h"
#include "ui/transfer/transfer_dialog.h"
#include "ui/transfer/transfer_state.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;

namespace ui {

class CoverCache;
class MessageView;
class TransferProgressView;

// What the book detail dialog shows beside its transfer, as plain functions
// that tests check without drawing.
namespace book_detail {

// The facts chips, each "label: value", in order and only where they apply.
QStringList chips(const RemoteBook &book);
// Said before a run when the connected pen already holds the book; the button
// still offers to install it again.
QString onPenNote();
// Said instead when the pen holds an older edition; the button offers "Güncelle".
QString updateNote();

enum class Action { none, stop, install, retry };
Action action(const transfer::State &state);

} // namespace book_detail

// The one place where a catalog book gets onto the pen: its cover and facts,
// and "Kaleme Yükle", which runs the book-install flow (download, a fresh search
// for the pen, the copy) and reports the outcome. While the download or the
// copy runs it shows the progress and "Durdur", and it cannot be closed.
class BookDetailDialog : public TransferDialog
{
    Q_OBJECT
public:
    // `downloader` is the page's one downloader, kept alive by every run that
    // uses it. `onInstalled` is called after a book was newly copied onto the
    // pen. Covers come from `covers` when given.
    BookDetailDialog(QWidget *context, RemoteBook book, std::shared_ptr<BookDownloader> downloader,
                     std::function<void()> onInstalled, CoverCache *covers = nullptr, QString supportEmail = QString());

    const transfer::State &state() const { return m_state; }
    // Redraws of the view so far (the progress throttle keeps them few).
    int redraws() const { return m_redraws; }
    QString shownMessage() const;

    // Shows a given state without running the flow, for pictures of each state.
    void showPreview(transfer::State state);

    // Whether the connected pen holds the book when the dialog opens, and
    // whether what it holds is an older edition than the site's.
    void setOnPen(bool onPen, bool update = false);
    // The note that says so; shown only before a run.
    QWidget *onPenNote() const { return m_onPenNote; }
    QString onPenNoteText() const;

    // Runs the flow once (what "Kaleme Yükle" and "Tekrar dene" do); nothing while one runs.
    QCoro::Task<> start();

    bool busy() const override { return m_state.busy(); }

protected:
    void redraw() override;

private:
    void showProgress(const BookInstallProgress &report);

    RemoteBook m_book;
    std::shared_ptr<BookDownloader> m_downloader;
    CoverCache *m_covers;
    QString m_supportEmail;
    transfer::State m_state;
    int m_redraws = 0;

    bool m_onPen = false;
    bool m_update = false;
    QWidget *m_cover;
    TransferProgressView *m_progressView;
    MessageView *m_messageView;
    QWidget *m_actionGap;
    QWidget *m_onPenNote;
    QLabel *m_noteIcon;
    QLabel *m_noteText;
};

} // namespace ui
