/*
 * Lays out a dialog header on the orange strip with corner radius 18. An elided white title takes
 * all the spare width, and a borderless round close button sits at the right with its icon,
 * tooltip and accessible name. What clicking that button does is left to the code that reads
 * closeButton().
 */
#include "ui/widgets/dialog_header.h"

#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/theme/typography.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/keyboard_focus.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace ui {

DialogHeader::DialogHeader(const QString &title, QWidget *parent)
    : HeaderStrip(18, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(22, 10, 10, 10);
    row->setSpacing(8);
    auto *titleLabel = new ElidedLabel(title);
    styleLabel(titleLabel, 18, QFont::Black, Qt::white);
    row->addWidget(titleLabel, 1);
    m_close = new QToolButton;
    // The second colour is passed to tintedIcon alongside white, a faded white at 45 percent
    // opacity.
    m_close->setIcon(tintedIcon(IconKind::Close, Qt::white, colors::withOpacity(Qt::white, 0.45)));
    m_close->setIconSize(QSize(22, 22));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Kapat"));
    m_close->setAccessibleName(QStringLiteral("Kapat"));
    // Radius 18 matches the stylesheet's border-radius, so the keyboard ring follows the round
    // hover shape.
    setFocusRingRadius(m_close, 18);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; padding: 6px; }"
                                          "QToolButton:hover { background: rgba(255,255,255,0.18); }"));
    row->addWidget(m_close);
}

} // namespace ui
