#include "ui/transfer/transfer_dialog.h"

#include "ui/theme/colors.h"
#include "ui/transfer/transfer_timers.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_header.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

TransferDialog::TransferDialog(QWidget *context, const QString &title, std::function<void()> onInstalled)
    : ModalOverlay(context, 760, 18)
    , m_onInstalled(std::move(onInstalled))
{
    setAccessibleName(title);
    auto *header = new DialogHeader(title);
    m_close = header->closeButton();
    cardLayout()->addWidget(header);

    m_go = makeFilledButton(QString(), IconKind::Upload, colors::green(), ButtonSize::large);
    m_stop = makeOutlinedButton(QStringLiteral("Durdur"), IconKind::Close, colors::scheme().primary);
    m_stop->setIcon(QIcon());
    setDefaultButton(m_go);

    connect(m_close, &QToolButton::clicked, this, [this] {
        if (!busy())
            closeDialog();
    });
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_cancel)
            m_cancel->cancel();
        redrawView();
    });
}

TransferDialog::~TransferDialog()
{
    if (!isClosed())
        TransferDialog::onClosing();
}

void TransferDialog::followTransfer(transfer::State &transfer)
{
    m_timers = new TransferTimers(
        transfer,
        [this] {
            if (!isClosed())
                redrawView();
        },
        this);
}

std::shared_ptr<CancelToken> TransferDialog::beginRun()
{
    m_cancel = std::make_shared<CancelToken>();
    m_timers->start();
    return m_cancel;
}

void TransferDialog::endRun()
{
    m_timers->stop();
    m_cancel.reset();
    emit runEnded();
}

bool TransferDialog::announceInstalled()
{
    if (!m_onInstalled)
        return true;
    const QPointer<TransferDialog> self(this);
    // A copy: the page's re-read may take the dialog, and this function with it, down.
    const std::function<void()> onInstalled = m_onInstalled;
    onInstalled();
    return self && !self->isClosed();
}

void TransferDialog::redrawView()
{
    m_close->setEnabled(!busy());
    redraw();
    // Focus must not stay on a button that has just been hidden.
    if (isVisible() && (!QApplication::focusWidget() || !QApplication::focusWidget()->isVisible()))
        focusDefault();
    emit redrawn();
}

bool TransferDialog::dismissible(Dismissal) const
{
    return !busy();
}

void TransferDialog::onClosing()
{
    if (m_timers)
        m_timers->stop();
    // Taken down mid-run (closed, or the page went away): stop the transfer;
    // the run then sees the dialog gone and drops its results.
    if (m_cancel)
        m_cancel->cancel();
}

} // namespace ui
