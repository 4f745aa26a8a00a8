#pragma once

#include "install/cancel_token.h"
#include "ui/transfer/transfer_state.h"
#include "ui/widgets/modal_overlay.h"

#include <QString>

#include <functional>
#include <memory>

class QPushButton;
class QToolButton;

namespace ui {

class TransferTimers;

// A dialog that puts books onto the pen: the header with its close button,
// the green go button and "Durdur", the cancel token of the running transfer
// and the timers that keep its progress current. It keeps the rules every such
// dialog keeps: it cannot be closed while it is busy, a stop cancels the
// transfer, and a dialog taken down mid-run cancels it too.
class TransferDialog : public ModalOverlay
{
    Q_OBJECT
public:
    ~TransferDialog() override;

    QToolButton *closeButton() const { return m_close; }
    QPushButton *goButton() const { return m_go; }
    QPushButton *stopButton() const { return m_stop; }

    // Whether a transfer runs: the dialog cannot be closed then.
    virtual bool busy() const = 0;

signals:
    // The view has been redrawn from the state.
    void redrawn();
    // A run has ended, whatever its outcome; nothing is being written any more.
    void runEnded();

protected:
    // `onInstalled` is called when a run copied a book newly onto the pen.
    TransferDialog(QWidget *context, const QString &title, std::function<void()> onInstalled);

    // Redraws the whole view from the state.
    virtual void redraw() = 0;

    // The transfer whose progress the timers keep current; called once, by the constructor of the dialog.
    void followTransfer(transfer::State &transfer);
    TransferTimers *timers() const { return m_timers; }

    // A run begins: a fresh cancel token for its transfers, and the timers start.
    std::shared_ptr<CancelToken> beginRun();
    // The run has ended and its state says so: the timers stop, the token goes
    // and `runEnded` is emitted.
    void endRun();
    // "Durdur" was pressed and the run has not ended yet.
    bool stopping() const { return m_cancel && m_cancel->isCancelled(); }
    // Lets the page re-read the pen after a book was newly copied; false when
    // the page took the dialog down meanwhile.
    bool announceInstalled();
    // Redraws, and then keeps the focus off the buttons that were just hidden.
    void redrawView();

    bool dismissible(Dismissal how) const override;
    void onClosing() override;

private:
    std::function<void()> m_onInstalled;
    std::shared_ptr<CancelToken> m_cancel;
    TransferTimers *m_timers = nullptr;
    QToolButton *m_close;
    QPushButton *m_go;
    QPushButton *m_stop;
};

} // namespace ui
