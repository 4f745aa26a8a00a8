/*
 * Draws a rounded, translucent chip with a pen icon coloured by whether a pen is present, the word
 * "Kalem", one status line and a refresh button. `setView` restyles the status line for each tone.
 * Clicking the button only emits `rescan`.
 */
#include "ui/components/pen_status_chip.h"

#include "ui/components/buttons.h"
#include "ui/components/elided_label.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/theme/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ui {

PenStatusChip::PenStatusChip(QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel)
    // A long drive path is cut in its middle, keeping the pen's name and the path's end.
    , m_status(new ElidedLabel({}, Qt::ElideMiddle))
    , m_refresh(makeTextButton(QStringLiteral("Yenile"), IconKind::Refresh, colors::scheme().primary))
{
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

    connect(m_refresh, &QPushButton::clicked, this, &PenStatusChip::rescan);
    // Until the first real view arrives, the chip shows the grey "checking" line with the red
    // icon.
    setView(PenChipView {false, QStringLiteral("Kontrol ediliyor…"), PenStatusTone::Checking});
}

QString PenStatusChip::statusText() const
{
    return m_status->fullText();
}

void PenStatusChip::setView(const PenChipView &view)
{
    // Skips an unchanged view; `m_applied` makes the very first call apply even if it equals the
    // default-constructed `m_view`.
    if (m_applied && view == m_view)
        return;
    m_applied = true;
    m_view = view;
    // The icon is redrawn at the widget's device pixel ratio, so it stays sharp on high-density
    // screens.
    m_icon->setPixmap(
        iconPixmap(IconKind::Edit, view.penPresent ? colors::green() : colors::red(), 24, devicePixelRatioF()));
    // Each tone sets both the weight and the colour; only Checking uses normal weight.
    switch (view.tone) {
    case PenStatusTone::Checking: styleLabel(m_status, 12, QFont::Normal, colors::textGrey()); break;
    case PenStatusTone::NeedsSetup: styleLabel(m_status, 12, QFont::Bold, colors::orange()); break;
    case PenStatusTone::Connected: styleLabel(m_status, 12, QFont::Bold, colors::textGrey()); break;
    case PenStatusTone::NotConnected: styleLabel(m_status, 12, QFont::Bold, colors::red()); break;
    }
    m_status->setFullText(view.statusLine);
}

void PenStatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Insetting by half a pixel puts the 1-pixel border on pixel centres, so antialiasing does not
    // blur it across two rows.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(path, colors::withOpacity(Qt::white, 0.92));
    painter.setPen(QPen(colors::withOpacity(Qt::white, 0.65), 1));
    painter.drawPath(path);
}

} // namespace ui
