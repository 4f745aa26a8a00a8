#pragma once

#include "ui/widgets/header_strip.h"

class QToolButton;

namespace ui {

// The orange header of a dialog's card: its title, and the round close button at the right.
class DialogHeader : public HeaderStrip
{
public:
    explicit DialogHeader(const QString &title, QWidget *parent = nullptr);

    QToolButton *closeButton() const { return m_close; }

private:
    QToolButton *m_close;
};

} // namespace ui
