#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace ui {

// A modal dialog drawn inside the window: a dimmed layer over the whole window
// with a rounded white card in its middle, at least `margin` pixels from the
// window's edges. The layer takes every click and keeps keyboard focus (Tab
// included) inside the card. Escape and a click outside the card ask to close;
// a dialog refuses by overriding `dismissible`. Dialogs delete themselves once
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

    // Shows the dialog over the window and moves the focus into it.
    void open();
    // Closes for good, whatever the state: hides, gives the focus back, emits
    // `closed` and deletes itself later.
    void closeDialog();
    bool isClosed() const { return m_closed; }

    static constexpr int margin = 18;

    // The two ways of asking a dialog to close without one of its buttons.
    enum class Dismissal { escape, outsideClick };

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

private:
    void placeCard();

    int m_maxCardWidth;
    int m_radius;
    QWidget *m_card;
    QVBoxLayout *m_cardLayout;
    QPointer<QWidget> m_previousFocus;
    bool m_closed = false;
};

} // namespace ui
