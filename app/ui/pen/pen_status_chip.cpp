/*
 * Shows the pen's state in a small white rounded box: a pen icon tinted green or red, the word
 * "Kalem" over one middle-elided status line, a rescan button, and a menu button whose menu holds
 * the eject action. The constructor builds the layout and wires the button and the action to the
 * rescan and ejectRequested signals. It then disables eject and applies a checking view. Later
 * setView calls recolour the icon, restyle the status line by tone and skip a view equal to the
 * last one.
 */
#include "ui/pen/pen_status_chip.h"

#include "ui/pen/pen_menu.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/keyboard_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

PenStatusChip::PenStatusChip(QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel)
    // A long drive path is cut in its middle, keeping the pen's name and the path's end.
    , m_status(new ElidedLabel({}, Qt::ElideMiddle))
    , m_refresh(makeTextButton(QStringLiteral("Yenile"), IconKind::Refresh, colors::scheme().primary))
    , m_menuButton(new QToolButton)
    , m_menu(makePenMenu(this))
    , m_eject(m_menu->addAction(tintedIcon(IconKind::Eject, colors::textDark(), colors::textFaint()),
                                QStringLiteral("Kalemi Çıkar")))
{
    // Maximum width keeps the chip no wider than its contents; its height is fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *word = new QLabel(QStringLiteral("Kalem"));
    styleLabel(word, 14, QFont::Bold, colors::textDark());
    texts->addWidget(word);
    texts->addWidget(m_status);
    row->addLayout(texts);
    row->addWidget(m_refresh, 0, Qt::AlignVCenter);

    m_menuButton->setIcon(tintedIcon(IconKind::MoreVert, colors::textDark(), colors::textFaint()));
    m_menuButton->setIconSize(QSize(22, 22));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setToolTip(QStringLiteral("Kalem menüsü"));
    m_menuButton->setAccessibleName(QStringLiteral("Kalem menüsü"));
    m_menuButton->setCursor(Qt::PointingHandCursor);
    m_menuButton->setFocusPolicy(Qt::StrongFocus);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 17px; padding: 6px; }"
                                               "QToolButton:hover { background: rgba(0,0,0,0.06); }"));
    // The focus ring's radius matches the 17px rounding in the tool button's style sheet.
    setFocusRingRadius(m_menuButton, 17);
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    // Eject starts disabled; the owner enables it through setEjectEnabled.
    setEjectEnabled(false);

    connect(m_refresh, &QPushButton::clicked, this, &PenStatusChip::rescan);
    // Opened under the button, by mouse or by Enter and Space alike; the arrow
    // keys and Enter work in the menu.
    connect(m_menuButton, &QToolButton::clicked, this, [this] { m_menu->popup(menuPosition()); });
    connect(m_eject, &QAction::triggered, this, &PenStatusChip::ejectRequested);
    // The chip reads "Kontrol ediliyor…" before any scan result arrives. This call also sets
    // m_applied, so a later identical view is skipped.
    setView(PenChipView {false, QStringLiteral("Kontrol ediliyor…"), PenStatusTone::Checking});
}

QString PenStatusChip::statusText() const
{
    return m_status->fullText();
}

// x = button width minus menu width puts the menu's right edge on the button's right edge. y =
// button height + 4 leaves a 4px gap, e.g. a 34px button puts the menu's top 38px below the
// button's top.
QPoint PenStatusChip::menuPosition() const
{
    // Right-aligned under the button: the chip sits at the window's right edge.
    return m_menuButton->mapToGlobal(
        QPoint(m_menuButton->width() - m_menu->sizeHint().width(), m_menuButton->height() + 4));
}

void PenStatusChip::setEjectEnabled(bool enabled)
{
    m_eject->setEnabled(enabled);
}

void PenStatusChip::setView(const PenChipView &view)
{
    // The first call always applies because of m_applied. After that, a view equal to the last one
    // changes nothing.
    if (m_applied && view == m_view)
        return;
    m_applied = true;
    m_view = view;
    m_icon->setPixmap(
        iconPixmap(IconKind::Edit, view.penPresent ? colors::green() : colors::red(), 24, devicePixelRatioF()));
    // Only Checking uses a normal weight. Connected is bold grey, NeedsSetup bold orange and
    // NotConnected bold red.
    switch (view.tone) {
    case PenStatusTone::Checking: styleLabel(m_status, 12, QFont::Normal, colors::textGrey()); break;
    case PenStatusTone::NeedsSetup: styleLabel(m_status, 12, QFont::Bold, colors::orange()); break;
    case PenStatusTone::Connected: styleLabel(m_status, 12, QFont::Bold, colors::textGrey()); break;
    case PenStatusTone::NotConnected: styleLabel(m_status, 12, QFont::Bold, colors::red()); break;
    }
    // The label keeps the full text for statusText() while it paints an elided copy.
    m_status->setFullText(view.statusLine);
}

void PenStatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    // A 92% white fill under a 65% white outline, inset by half a pixel so the 1px line is not
    // clipped.
    painter.fillPath(path, colors::withOpacity(Qt::white, 0.92));
    painter.setPen(QPen(colors::withOpacity(Qt::white, 0.65), 1));
    painter.drawPath(path);
}

} // namespace ui
