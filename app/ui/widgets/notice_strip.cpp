/*
 * Draws a notice as a hand-painted rounded, bordered box behind a row of labels: an optional icon,
 * the main text and a small trailing note. The main text takes the spare width. The note stays
 * hidden until setNote gives it text. The labels live in the widget's own layout, and paintEvent
 * only draws the background and border behind them.
 */
#include "ui/widgets/notice_strip.h"

#include "ui/theme/colors.h"
#include "ui/theme/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace ui {

NoticeStrip::NoticeStrip(std::optional<IconKind> icon, const QString &text, int radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_text(new QLabel(text))
    , m_note(new QLabel)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    if (icon) {
        auto *iconLabel = new QLabel;
        iconLabel->setPixmap(iconPixmap(*icon, colors::noticeIcon(), 20, devicePixelRatioF()));
        row->addWidget(iconLabel, 0, Qt::AlignVCenter);
    }
    // Plain text means the label never reads markup. Word wrap with stretch 1 lets a long notice
    // grow taller while the note keeps its own width.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    styleLabel(m_text, 14, QFont::Bold, colors::noticeText());
    row->addWidget(m_text, 1);
    styleLabel(m_note, 12, QFont::Normal, colors::textGrey());
    m_note->setTextFormat(Qt::PlainText);
    m_note->hide();
    row->addWidget(m_note, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void NoticeStrip::setNote(const QString &note)
{
    // Nothing changes when both the text and its visibility already match, so calling setNote("")
    // twice leaves the hidden label untouched.
    if (note == m_note->text() && m_note->isVisibleTo(this) == !note.isEmpty())
        return;
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

QString NoticeStrip::text() const
{
    return m_text->text();
}

QString NoticeStrip::note() const
{
    return m_note->text();
}

void NoticeStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1 px border on pixel centres, so its outer half is not cut
    // off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    painter.fillPath(path, colors::noticeFill());
    painter.setPen(QPen(colors::noticeBorder(), 1));
    painter.drawPath(path);
}

} // namespace ui
