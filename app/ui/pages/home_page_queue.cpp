/*
 * Picks the catalog books to install and opens the install queue dialog over them, marking the pen
 * busy while that dialog lives.
 */
#include "ui/pages/home_page_queue.h"

#include "ui/components/install_queue_dialog.h"
#include "ui/pages/home_page.h"

#include <QPointer>

namespace ui {

QList<RemoteBook> missingBooks(const QList<RemoteBook> &catalog, const QSet<QString> &onPen)
{
    QList<RemoteBook> missing;
    for (const RemoteBook &book : catalog) {
        // A book with no file URL cannot be installed, so it is left out.
        if (!book.bnfUrl.isEmpty() && !onPen.contains(book.id))
            missing << book;
    }
    return missing;
}

void HomePage::installBooks(const QList<RemoteBook> &books)
{
    if (books.isEmpty()) {
        showSnack(QStringLiteral("Kaleme yüklenecek yeni kitap yok."));
        return;
    }
    const QPointer<HomePageState> state(m_state);
    auto *dialog = new InstallQueueDialog(
        this, books, m_state->device() ? m_state->freeBytes() : std::nullopt, m_state->downloader(),
        [state] {
            // The dialog may outlive the controller; the reload runs only while it exists.
            if (state)
                state->loadPenBooks();
        },
        m_supportEmail);
    // The queue copies books onto the pen while it is open.
    auto work = std::make_shared<HomePageState::PenWork>(m_state);
    // The lambda holds the PenWork until the dialog is destroyed, so penBusy stays true meanwhile.
    connect(dialog, &QObject::destroyed, this, [work]() mutable { work.reset(); });
    dialog->open();
    dialog->start();
}

} // namespace ui
