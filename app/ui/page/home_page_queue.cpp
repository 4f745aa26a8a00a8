#include "platform/detached_task.h"
#include "ui/page/home_page.h"
#include "ui/transfer/install_queue_dialog.h"

#include <QPointer>

namespace ui {

namespace {

// The name its faults are logged under.
const QString logName = QStringLiteral("HomePage");

} // namespace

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
            if (state)
                platform::startDetached(state->loadPenBooks(), logName);
        },
        m_supportEmail);
    // The queue copies books onto the pen while it is open.
    auto work = std::make_shared<HomePageState::PenWork>(m_state);
    connect(dialog, &QObject::destroyed, this, [work]() mutable { work.reset(); });
    dialog->open();
    platform::startDetached(dialog->start(), logName);
}

} // namespace ui
