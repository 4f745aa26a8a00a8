/*
 * A label that keeps its whole text and shows an elided copy fitted to its current width. It
 * re-elides after every resize and every font change. A tooltip carries the full text only while
 * it is cut.
 */
#include "ui/widgets/elided_label.h"

#include "ui/widgets/plain_tool_tip.h"

#include <QEvent>
#include <QtMath>

namespace ui {

ElidedLabel::ElidedLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    // Screen readers get the whole text even while the label shows it cut.
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Eliding measures the laid-out text, which can run a fraction of a pixel
    // past the integer advance.
    const int textWidth = qCeil(QFontMetricsF(font()).horizontalAdvance(m_full)) + 1;
    return QSize(textWidth + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // The label may shrink to the width of the ellipsis alone plus its margins.
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right() + 2 * margin(),
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        elide();
        updateGeometry();
    }
}

void ElidedLabel::elide()
{
    // The available width is the contents rectangle minus the label's margin on both sides.
    const QString shown = fontMetrics().elidedText(m_full, m_mode, contentsRect().width() - 2 * margin());
    // Skipping an unchanged text avoids a needless relayout and repaint on every resize.
    if (shown != text())
        setText(shown);
    // An empty tooltip removes it once the whole text fits again.
    setToolTip(shown == m_full ? QString() : plainToolTip(m_full));
}

} // namespace ui
