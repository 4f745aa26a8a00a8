#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;

namespace ui {

namespace transfer {
struct State;
}

// Keeps a transfer's view current between its reports: a report held back by
// the redraw interval shows once the interval has passed, and while the
// transfer runs the rate line is brought up to date every second, so that a
// stalled transfer shows it.
class TransferTimers : public QObject
{
public:
    // `redraw` redraws the view from `transfer`, which must outlive this object.
    TransferTimers(transfer::State &transfer, std::function<void()> redraw, QObject *parent);

    // The time on the steady clock that the transfer's reports are stamped with.
    qint64 now() const { return m_clock.elapsed(); }
    // The rate line's refresh, from the start of a run to its end.
    void start();
    void stop();
    // After a report was given to the transfer: arms the timer for a report
    // held back, and redraws when the transfer asked for it.
    void reported(bool redraw);

private:
    transfer::State &m_transfer;
    std::function<void()> m_redraw;
    QElapsedTimer m_clock;
    QTimer *m_heldBack;
    QTimer *m_rate;
};

} // namespace ui
