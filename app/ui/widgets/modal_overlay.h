#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace ui {

// A modal dialog drawn inside the window: a dimmed layer over the whole window
// with a rounded white card in its middle, at least `margin` pixels from the
// window's edges. The layer takes every click and keeps keyboard focus (Tab
// included) inside the card. It opens with its default button focused, and
// Return presses the focused button (the default one when the focus is on no
// button). Escape and a click outside the card ask to close; a dialog refuses
// by overriding `dismissible`. A click that began before the dialog appeared
// (the second click of the double click that opened it) never acts inside it. Dialogs delete themselves once
// closed; the operation that opened one learns its answer through a
// DialogAnswer, never by touching the dialog after it has closed. Screen
// readers know it as a dialog with its accessible name; dialogs give it their title.
class ModalOverlay : public QWidget
{
    Q_OBJECT
public:
    // Covers the window of `context`; the card is at most `maxCardWidth` wide.
    ModalOverlay(QWidget *context, int maxCardWidth, int radius = 18);
    ~ModalOverlay() override;

    QWidget *card() const { return m_card; }
    // Where the dialog puts its content, top to bottom.
    QVBoxLayout *cardLayout() const { return m_cardLayout; }
    QRect cardGeometry() const;

    // Shows the dialog over the window and moves the focus to its default button.
    void open();
    // The button that has the focus when the dialog opens, and that Return
    // presses: the safe choice of a destructive question, else the main action.
    void setDefaultButton(QAbstractButton *button);
    // Closes for good, whatever the state: hides, gives the focus back, emits
    // `closed` and deletes itself later.
    void closeDialog();
    bool isClosed() const { return m_closed; }

    static constexpr int margin = 18;

    // The two ways of asking a dialog to close without one of its buttons.
    enum class Dismissal { escape, outsideClick };

    // A pointer press: the event's own time stamp (ms) and where on the screen.
    struct Press
    {
        quint64 time;
        QPointF at;
    };

signals:
    void closed();

protected:
    // Whether Escape or a click outside the card may close the dialog now.
    virtual bool dismissible(Dismissal) const { return true; }
    // Called once when the dialog is closed, before `closed`. A dialog destroyed
    // without closing (its window went away) must do the same in its destructor.
    virtual void onClosing() { }

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

    // Gives the focus to the default button when it shows, else to the layer:
    // after open, and when the focused button has just been hidden.
    void focusDefault();

private:
    void placeCard();
    // Whether a pointer event aimed inside the dialog belongs to a click that began before it opened.
    bool belongsToAnEarlierClick(const QEvent *event);

    int m_maxCardWidth;
    int m_radius;
    QWidget *m_card;
    QVBoxLayout *m_cardLayout;
    QPointer<QWidget> m_previousFocus;
    QPointer<QAbstractButton> m_defaultButton;
    bool m_closed = false;
    // Where and when the pointer was last pressed before the dialog opened,
    // and whether a press is still held or being ignored.
    std::optional<Press> m_pressBeforeOpening;
    bool m_ignoringPress = false;
};

} // namespace ui
