/*
 * Carries out the page's book and pen operations: the detail dialog, deleting a pen book, the
 * factory reset and the snack bar. Each operation that writes to the pen holds a PenWork for as
 * long as it runs, which the controller counts as pen work. The coroutines keep a QPointer to the
 * page and stop after any await that outlived it.
 */
#include "ui/page/home_page.h"

#include "install/error_texts.h"
#include "install/factory_reset.h"
#include "install/failure_records.h"
#include "install/pen_ops.h"
#include "platform/detached_task.h"
#include "platform/settings.h"
#include "ui/page/home_page_screen.h"
#include "ui/pen/pen_actions.h"
#include "ui/transfer/book_detail_dialog.h"
#include "ui/widgets/snack_bar.h"

#include <QPointer>

namespace ui {

namespace {

// The name its faults are logged under.
const QString logName = QStringLiteral("HomePage");

} // namespace

namespace {

// The factory reset on one pen with the page's catalog and downloader. The
// functions hold their services, so the reset may outlive the page.
QCoro::Task<FactoryResetResult> resetPen(FactoryReset::LoadCatalog loadCatalog,
                                         std::shared_ptr<BookDownloader> downloader, QString root,
                                         FactoryReset::OnProgress onProgress)
{
    // The lambda holds the downloader's shared pointer, so downloads stay valid if the page goes
    // during the reset.
    FactoryReset::Download download = [downloader](RemoteBook book, TransferProgress progress) {
        return downloader->download(std::move(book), std::move(progress));
    };
    co_return co_await FactoryReset::run(std::move(loadCatalog), std::move(download), std::move(onProgress),
                                         std::make_shared<IoPenOps>(std::move(root)));
}

} // namespace

void HomePage::openBookDetail(const RemoteBook &book)
{
    // The callback checks a guarded pointer, since the dialog may call it after the controller is
    // gone.
    const QPointer<HomePageState> state(m_state);
    auto *dialog = new BookDetailDialog(
        this, book, m_state->downloader(),
        [state] {
            if (state)
                platform::startDetached(state->loadPenBooks(), logName);
        },
        m_screen->covers(), m_supportEmail);
    dialog->setOnPen(m_state->marks().booksOnPen().contains(book.id),
                     m_state->marks().booksWithNewerEdition().contains(book.id));
    // A run may have left the book's download in the cache, which marks a copy
    // of it under another name.
    connect(dialog, &ModalOverlay::closed, m_state,
            [state = m_state] { platform::startDetached(state->marks().loadCachedHeaders(), logName); });
    // The dialog copies books onto the pen while it is open.
    auto work = std::make_shared<HomePageState::PenWork>(m_state);
    // The shared PenWork lives until the dialog is destroyed, so the pen counts as busy for the
    // dialog's whole life.
    connect(dialog, &QObject::destroyed, this, [work]() mutable { work.reset(); });
    dialog->open();
}

QCoro::Task<> HomePage::deletePenBook(PenBook book)
{
    const QPointer<HomePage> self(this);
    if (!m_state->device() || !m_state->library())
        co_return;
    // Only a pen whose library has loaded has books to choose among; a missing or failed read ends
    // here.
    const auto *loaded = std::get_if<PenLibraryLoaded>(&*m_state->library());
    if (!loaded)
        co_return;
    // The pen of this moment, whatever the scans see while the user decides.
    const QString root = m_state->device()->root;

    QList<PenBook> candidates;
    // A book without a book number has no duplicates; otherwise every loaded file with the same
    // number is a candidate, so two files of book 42 open the picker.
    if (!book.bookId) {
        candidates = {book};
    } else {
        for (const PenBook &other : loaded->books)
            if (other.bookId == book.bookId)
                candidates << other;
    }
    if (candidates.size() > 1) {
        const std::optional<PenBook> chosen = co_await pickDuplicateBook(this, candidates);
        if (!chosen || !self)
            co_return;
        book = *chosen;
    }

    const bool confirmed = co_await confirmDeleteBook(this, m_state->titleFor(book), book.name);
    if (!confirmed || !self)
        co_return;

    // Counted as pen work only after confirmation, not while the dialogs wait on the user.
    const HomePageState::PenWork work(m_state);
    IoPenOps pen(root);
    const std::optional<DeleteFailed> failed = co_await pen.deleteBook(book.fileName());
    if (!self)
        co_return;
    const QString title = m_state->titleFor(book);
    if (failed) {
        platform::logFailure(failureRecord(platform::Activity::deleteBook, book.name, title, *failed));
        showSnack(deleteErrorText(failed->error, failed->detail));
    } else {
        showSnack(title + QStringLiteral(" kalemden silindi."));
    }
    // Re-reads the pen whether or not the delete failed.
    co_await m_state->loadPenBooks();
}

QCoro::Task<> HomePage::factoryReset()
{
    const QPointer<HomePage> self(this);
    // The device is copied once, so the reset targets the pen present when it began.
    const std::optional<DetectedZuvoDevice> device = m_state->device();
    if (!device) {
        showSnack(QStringLiteral("Önce kalemi takın."));
        co_return;
    }
    const bool confirmed = co_await confirmFactoryReset(this);
    if (!confirmed || !self)
        co_return;

    const FactoryReset::LoadCatalog loadCatalog = m_state->services().loadCatalog;
    const std::shared_ptr<BookDownloader> downloader = m_state->downloader();
    const QString root = device->root;
    const HomePageState::PenWork work(m_state);
    // The progress dialog gets a factory, so it starts the reset with its own progress callback;
    // the captured copies keep the reset independent of the page.
    co_await showFactoryResetProgress(this, [loadCatalog, downloader, root](FactoryReset::OnProgress onProgress) {
        return resetPen(loadCatalog, downloader, root, std::move(onProgress));
    });
    if (!self)
        co_return;
    co_await m_state->loadPenBooks();
}

void HomePage::showSnack(const QString &text)
{
    m_snack->showMessage(text);
}

} // namespace ui
