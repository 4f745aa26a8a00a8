#pragma once

#include <QWidget>

class QLabel;

namespace ui {

class RoundedProgressBar;

namespace transfer {
struct State;
}

// A book's transfer as it runs: the phase and the amount on one line, the bar,
// the rate line below it, and the warning to leave the pen plugged in while it
// is written or read back.
class TransferProgressView : public QWidget
{
public:
    // The warning's font size may be a fraction of a pixel: each dialog sets its own.
    explicit TransferProgressView(qreal warningPixelSize, QWidget *parent = nullptr);

    // Fills the view from a running transfer; whether the view shows is the dialog's choice.
    void showState(const transfer::State &state);

private:
    QLabel *m_label;
    QLabel *m_amount;
    RoundedProgressBar *m_bar;
    QLabel *m_rateLine;
    QLabel *m_warning;
};

} // namespace ui
