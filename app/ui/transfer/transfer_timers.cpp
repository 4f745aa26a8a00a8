/*
 * Two Qt timers redraw a shared transfer::State between its reports. A single-shot timer shows a
 * held-back report once the interval ends, and a one-second repeating timer refreshes the rate
 * line while a run lasts.
 */
#include "ui/transfer/transfer_timers.h"

#include "ui/transfer/transfer_state.h"

#include <QTimer>

#include <algorithm>

namespace ui {

TransferTimers::TransferTimers(transfer::State &transfer, std::function<void()> redraw, QObject *parent)
    : QObject(parent)
    , m_transfer(transfer)
    , m_redraw(std::move(redraw))
    , m_heldBack(new QTimer(this))
    , m_rate(new QTimer(this))
{
    m_clock.start();
    m_heldBack->setSingleShot(true);
    connect(m_heldBack, &QTimer::timeout, this, [this] {
        if (m_transfer.showHeldBack(now()))
            m_redraw();
    });
    m_rate->setInterval(1000);
    connect(m_rate, &QTimer::timeout, this, [this] {
        if (m_transfer.refreshRate(now()))
            m_redraw();
    });
}

void TransferTimers::start()
{
    m_rate->start();
}

void TransferTimers::stop()
{
    m_rate->stop();
}

void TransferTimers::reported(bool redraw)
{
    // heldBack is only left set once lastShownMs exists. The delay is what remains of the
    // interval, clamped at 0, e.g. shown at 1040 ms and now 1070 ms gives 70 ms.
    if (m_transfer.heldBack && !m_heldBack->isActive())
        m_heldBack->start(
            int(std::max<qint64>(0, *m_transfer.lastShownMs + transfer::State::progressIntervalMs - now())));
    if (redraw)
        m_redraw();
}

} // namespace ui
