/*
 * Shows one short message as a dark rounded child floating near the bottom of its host.
 * showMessage sets the text, places and raises the bar, and restarts a single-shot timer whose
 * timeout hides it. An event filter on the host places the bar again whenever the host resizes
 * while it is showing. Mouse events pass through the bar to the widgets beneath it.
 */
#include "ui/widgets/snack_bar.h"

#include "ui/theme/colors.h"
#include "ui/theme/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace ui {

SnackBar::SnackBar(QWidget *host, std::chrono::milliseconds duration)
    : QWidget(host)
    , m_text(new QLabel)
    , m_timer(new QTimer(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 14, 20, 14);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    styleLabel(m_text, 14, QFont::Medium, Qt::white);
    row->addWidget(m_text);
    m_timer->setSingleShot(true);
    m_timer->setInterval(duration);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    host->installEventFilter(this);
    hide();
}

void SnackBar::showMessage(const QString &text)
{
    // The one showing goes at once; the new one gets the full time.
    hide();
    m_text->setText(text);
    place();
    show();
    raise();
    // Restarting the timer gives each message the full duration, even when it replaces one that is
    // still showing.
    m_timer->start();
}

QString SnackBar::message() const
{
    return isVisible() ? m_text->text() : QString();
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void SnackBar::place()
{
    const QWidget *host = parentWidget();
    // The bar is at most 640 px wide and keeps 24 px clear on each side. In a 500 px host it is
    // 452 px wide, centred.
    const int width = std::min(640, host->width() - 48);
    // With word wrap the height follows the width. When the layout reports no height-for-width (a
    // value of 0 or less), the size hint's height is used instead.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    // The bar's bottom edge sits 24 px above the bottom of the host.
    setGeometry((host->width() - width) / 2, host->height() - height - 24, width, height);
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors::snackFill());
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace ui
