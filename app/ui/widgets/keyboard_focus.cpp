#include "ui/widgets/keyboard_focus.h"

#include "ui/theme/colors.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

namespace ui {

namespace {

constexpr char radiusProperty[] = "zuvoFocusRingRadius";
// How far the ring reaches out from its control, with room for antialiasing.
constexpr int reach = 5;

qreal ringRadius(const QWidget *widget)
{
    const QVariant radius = widget->property(radiusProperty);
    if (radius.isValid())
        return radius.toReal();
    // Item views show focus on their current cell, not around themselves.
    if (qobject_cast<const QAbstractItemView *>(widget))
        return noFocusRing;
    return 8;
}

bool isScrollViewport(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// The focus ring: a widget of its own over the focused control, transparent to
// the mouse. It lives in the nearest ancestor with room for it (a control flush
// with its parent's edge would clip it), but never outside a scrolled viewport,
// so that it scrolls and clips with its control.
class FocusRing : public QWidget
{
public:
    FocusRing()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setFocusRingRadius(this, noFocusRing);
    }

    void follow(QWidget *target)
    {
        for (const QPointer<QWidget> &watched : m_watched)
            if (watched)
                watched->removeEventFilter(this);
        m_watched.clear();
        m_target = target;
        if (!target) {
            hide();
            return;
        }
        QRect area = target->rect().adjusted(-reach, -reach, reach, reach);
        QWidget *host = target;
        do {
            m_watched.append(host);
            host->installEventFilter(this);
            area.translate(host->pos());
            host = host->parentWidget();
        } while (!host->rect().contains(area) && !host->isWindow() && !isScrollViewport(host));
        if (parentWidget() != host)
            setParent(host);
        place();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: place(); break;
        case QEvent::ParentChange: follow(m_target); break;
        default: break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!m_target)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, QRectF(rect()).adjusted(reach, reach, -reach, -reach), ringRadius(m_target));
    }

private:
    void place()
    {
        if (!m_target || !m_target->isVisible()) {
            hide();
            return;
        }
        const QPoint at = m_target->mapTo(parentWidget(), QPoint(0, 0));
        setGeometry(QRect(at, m_target->size()).adjusted(-reach, -reach, reach, reach));
        raise();
        show();
        update();
    }

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_watched;
};

// The style's own focus rectangles give way to the ring.
class RingFocusStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_FrameFocusRect)
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// Presses the focused button on Enter and keeps the ring on the focused
// control while the keyboard is in use.
class KeyboardSupport : public QObject
{
public:
    explicit KeyboardSupport(QApplication &app)
        : QObject(&app)
    {
        connect(&app, &QApplication::focusChanged, this, [this] { updateRing(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Key and mouse events reach the window object before its widgets.
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (isNavigation(key->key()))
                showFocus(widget, true);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            auto *button = qobject_cast<QAbstractButton *>(widget);
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button
                && button == QApplication::focusWidget()) {
                if (!key->isAutoRepeat() && button->isEnabled())
                    button->click();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            showFocus(widget, false);
        }
        return false;
    }

private:
    static bool isNavigation(int key)
    {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: return true;
        default: return false;
        }
    }

    void showFocus(QWidget *widget, bool shown)
    {
        QWidget *window = widget->window();
        if (window->testAttribute(Qt::WA_KeyboardFocusChange) == shown)
            return;
        window->setAttribute(Qt::WA_KeyboardFocusChange, shown);
        // Item views draw their focus from this flag at their next paint.
        if (auto *view = qobject_cast<QAbstractItemView *>(QApplication::focusWidget()))
            view->viewport()->update();
        updateRing();
    }

    void updateRing()
    {
        QWidget *focus = QApplication::focusWidget();
        const bool shown = focus && keyboardFocusShown(focus) && ringRadius(focus) >= 0 && !focus->isWindow();
        if (!shown) {
            if (m_ring)
                m_ring->follow(nullptr);
            return;
        }
        if (!m_ring)
            m_ring = new FocusRing;
        m_ring->follow(focus);
    }

    QPointer<FocusRing> m_ring;
};

} // namespace

void installKeyboardSupport(QApplication &app)
{
    QApplication::setStyle(new RingFocusStyle(QApplication::style()->name()));
    app.installEventFilter(new KeyboardSupport(app));
}

void setFocusRingRadius(QWidget *widget, qreal radius)
{
    widget->setProperty(radiusProperty, radius);
}

bool keyboardFocusShown(const QWidget *widget)
{
    return widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusRing(QPainter &painter, const QRectF &shape, qreal radius)
{
    // A white line from 0.5 to 2 pixels outside the shape, a dark one from 2 to 4.
    const auto line = [&](qreal offset, qreal width, const QColor &color) {
        painter.setPen(QPen(color, width));
        const qreal r = std::max<qreal>(radius, 0) + offset;
        painter.drawRoundedRect(shape.adjusted(-offset, -offset, offset, offset), r, r);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    line(1.25, 1.5, Qt::white);
    line(3, 2, colors::textDark());
    painter.restore();
}

} // namespace ui
