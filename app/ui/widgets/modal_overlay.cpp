#include "ui/widgets/modal_overlay.h"

#include "ui/theme/shadow.h"
#include "ui/widgets/keyboard_focus.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QVBoxLayout>

namespace ui {

namespace {

// Screen readers hear a dialog, named by its title, when the layer takes the focus.
QAccessibleInterface *overlayAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ui::ModalOverlay") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}

// The white rounded card; children that reach its corners are clipped by it.
class DialogCard : public QWidget
{
public:
    DialogCard(int radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    {
        setAttribute(Qt::WA_StyledBackground, false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    int m_radius;
};

// The last pointer press anywhere in the program, so that a dialog can tell the
// second click of the double click that opened it from a click of its own.
// Time stamps come with the events, so a slow machine that delivers them late
// changes nothing.
class PressClock : public QObject
{
public:
    static PressClock &instance()
    {
        static PressClock *const clock = [] {
            auto *created = new PressClock;
            QCoreApplication::instance()->installEventFilter(created);
            return created;
        }();
        return *clock;
    }
    std::optional<ModalOverlay::Press> lastPress() const { return m_lastPress; }
    // Whether a button is held down now.
    bool held() const { return m_held; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            m_lastPress = ModalOverlay::Press {mouse->timestamp(), mouse->globalPosition()};
            m_held = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_held = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
        }
        return false;
    }

private:
    std::optional<ModalOverlay::Press> m_lastPress;
    bool m_held = false;
};

bool isPointerPressOrRelease(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
        || type == QEvent::MouseButtonRelease;
}

} // namespace

ModalOverlay::ModalOverlay(QWidget *context, int maxCardWidth, int radius)
    : QWidget(context->window())
    , m_maxCardWidth(maxCardWidth)
    , m_radius(radius)
    , m_card(new DialogCard(radius, this))
    , m_cardLayout(new QVBoxLayout(m_card))
{
    static const bool accessible = [] {
        QAccessible::installFactory(overlayAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    PressClock::instance();
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
    setFocusRingRadius(this, noFocusRing);
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
    parentWidget()->installEventFilter(this);
    m_card->installEventFilter(this);
}

// A dialog taken down without being closed (its window went away) does its
// own closing work in its destructor; the base cannot call into it any more.
ModalOverlay::~ModalOverlay() = default;

QRect ModalOverlay::cardGeometry() const
{
    return m_card->geometry();
}

void ModalOverlay::open()
{
    m_previousFocus = QApplication::focusWidget();
    m_pressBeforeOpening = PressClock::instance().lastPress();
    // A button still held down opened the dialog: its release must not act in it.
    m_ignoringPress = PressClock::instance().held();
    QCoreApplication::instance()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    placeCard();
    show();
    raise();
    focusDefault();
}

void ModalOverlay::setDefaultButton(QAbstractButton *button)
{
    m_defaultButton = button;
    if (isVisible())
        focusDefault();
}

void ModalOverlay::focusDefault()
{
    if (m_defaultButton && m_defaultButton->isVisibleTo(this) && m_defaultButton->isEnabled())
        m_defaultButton->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

bool ModalOverlay::belongsToAnEarlierClick(const QEvent *event)
{
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    if (event->type() == QEvent::MouseButtonRelease) {
        const bool ignored = m_ignoringPress;
        m_ignoringPress = false;
        return ignored;
    }
    // The double-click event that follows a press being ignored is part of it.
    if (m_ignoringPress)
        return true;
    // The first press after opening, within the double-click interval and
    // distance of one made before, is the second half of that double click; a
    // quick click elsewhere is the user's own. Decided once.
    const QStyleHints *hints = QGuiApplication::styleHints();
    const quint64 interval = quint64(hints->mouseDoubleClickInterval());
    const QPointF moved = m_pressBeforeOpening ? mouse->globalPosition() - m_pressBeforeOpening->at : QPointF();
    m_ignoringPress = m_pressBeforeOpening && mouse->timestamp() >= m_pressBeforeOpening->time
        && mouse->timestamp() - m_pressBeforeOpening->time < interval
        && qAbs(moved.x()) <= hints->mouseDoubleClickDistance() && qAbs(moved.y()) <= hints->mouseDoubleClickDistance();
    m_pressBeforeOpening.reset();
    return m_ignoringPress;
}

void ModalOverlay::closeDialog()
{
    if (m_closed)
        return;
    m_closed = true;
    QCoreApplication::instance()->removeEventFilter(this);
    onClosing();
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    emit closed();
    deleteLater();
}

void ModalOverlay::placeCard()
{
    const int width = std::max(0, std::min(m_maxCardWidth, this->width() - 2 * margin));
    const int wanted = m_card->hasHeightForWidth() ? m_card->heightForWidth(width) : m_card->sizeHint().height();
    const int height = std::max(0, std::min(wanted, this->height() - 2 * margin));
    const QRect placed((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    // The card asks again after every change of its content (a progress text
    // at each redraw): the overlay, and with it the whole window beneath its
    // dimming, is repainted only when the card and its shadow really move.
    if (placed != m_card->geometry()) {
        m_card->setGeometry(placed);
        update();
    }
}

bool ModalOverlay::event(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        placeCard();
    return QWidget::event(event);
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (isPointerPressOrRelease(event->type()) && watched->isWidgetType()
        && (watched == this || isAncestorOf(static_cast<QWidget *>(watched))))
        return belongsToAnEarlierClick(event);
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == m_card && event->type() == QEvent::LayoutRequest)
        placeCard();
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 0x8A));
    paintSoftShadow(painter, QRectF(m_card->geometry()), m_radius, QColor(0, 0, 0, 0x50), 24, QPointF(0, 8));
}

void ModalOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (dismissible(Dismissal::escape))
            closeDialog();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button lets Return through to here; it presses that button.
        auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        QAbstractButton *target = focused && isAncestorOf(focused) ? focused : m_defaultButton.data();
        if (target && target->isVisibleTo(this) && target->isEnabled())
            target->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && !m_card->geometry().contains(event->position().toPoint())
        && dismissible(Dismissal::outsideClick))
        closeDialog();
}

bool ModalOverlay::focusNextPrevChild(bool next)
{
    // The page under the layer must not take the focus: Tab goes round the card.
    QList<QWidget *> chain;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    if (chain.isEmpty()) {
        setFocus(Qt::TabFocusReason);
        return true;
    }
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype count = chain.size();
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace ui
