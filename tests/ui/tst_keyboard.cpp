/*
 * Checks keyboard handling across the catalog and pen widgets once installKeyboardSupport has been
 * installed on the application. Each test puts the widget under test into a Window between a text
 * field and a button and waits until the window is active. It then sends keys to whatever widget
 * holds the focus at that moment and checks where the focus lands, which signals fire and whether
 * the focus ring is shown. The tests cover Enter and Return on buttons, arrow movement in the book
 * grid, the pen list's shared delete button and the ring that follows keyboard focus.
 */
#include "ui/catalog/book_grid.h"
#include "ui/catalog/cover_cache.h"
#include "ui/pen/pen_book_list.h"
#include "ui/widgets/keyboard_focus.h"
#include "ui/widgets/side_button.h"

#include <QApplication>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window holding `middle` between a text field and a button, shown and active.
struct Window
{
    // Declared first, so it is built before the child pointers; the layout reparents before, after
    // and the middle widget into it, and they are deleted with it when the test's Window goes out
    // of scope.
    QWidget widget;
    QLineEdit *before = new QLineEdit;
    QPushButton *after = new QPushButton(QStringLiteral("Sonra"));

    explicit Window(QWidget *middle)
    {
        auto *layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(before);
        layout->addWidget(middle);
        layout->addWidget(after);
        widget.resize(700, 500);
        widget.show();
        // Activation lets QTest::qWaitForWindowActive succeed, and key clicks only reach a focus
        // widget in an active window.
        widget.activateWindow();
    }
};

void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Targets the focus widget at the time of each call, so a sequence of key() calls follows the
    // focus as earlier keys move it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

// The titles run "Kitap 0", "Kitap 1", …, which the delete-button tests compare against the
// button's accessible description.
QList<ui::PenRowView> rows(int count)
{
    QList<ui::PenRowView> result;
    for (int i = 0; i < count; ++i)
        result.append({QStringLiteral("Kitap %1").arg(i), QStringLiteral("%1.bnf • 1.0 MB").arg(i), false});
    return result;
}

// The focus ring: a visible child of the window that the mouse passes through.
QWidget *ring(QWidget &window)
{
    // Returns the first match in findChildren order, and nullptr when no ring is visible; the
    // tests rely on there being at most one such widget.
    for (QWidget *child : window.findChildren<QWidget *>())
        if (child->testAttribute(Qt::WA_TransparentForMouseEvents) && child->isVisible())
            return child;
    return nullptr;
}

} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT

private slots:
    // Keyboard support is installed on the application, not per widget, so installing it once
    // serves every slot.
    void initTestCase() { ui::installKeyboardSupport(*qApp); }

    // Enter and Return press the focused button, as Space does; they press
    // nothing else.
    void enterPressesTheFocusedButton_data()
    {
        // sidebar selects a SideButton instead of a QPushButton; focusButton false leaves the
        // focus in the text field; presses is the expected clicked() count.
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<bool>("focusButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::addRow("Return on a button") << false << true << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
        QTest::addRow("Enter on the keypad")
            << false << true << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
        QTest::addRow("Return on a sidebar button")
            << true << true << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
        QTest::addRow("Space still presses") << true << true << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 1;
        QTest::addRow("Ctrl+Return is no press")
            << false << true << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
        QTest::addRow("Return in a text field")
            << false << false << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 0;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(bool, sidebar);
        QFETCH(bool, focusButton);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, presses);
        QAbstractButton *button = sidebar
            ? static_cast<QAbstractButton *>(new ui::SideButton(ui::IconKind::MenuBook, QStringLiteral("Katalog"),
                                                                QStringLiteral("Kitapları görüntüle"),
                                                                QColor(0x4A, 0x90, 0xE2)))
            : new QPushButton(QStringLiteral("Tamam"));
        // The Window's layout takes ownership of the button.
        Window window(button);
        QVERIFY(QTest::qWaitForWindowActive(&window.widget));
        // The spy starts after the window is active, so only the key press under test is counted.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        (focusButton ? static_cast<QWidget *>(button) : window.before)->setFocus(Qt::TabFocusReason);
        ::key(key, modifiers);
        QCOMPARE(clicked.count(), presses);
    }

    // Tab and Shift+Tab leave the grid; the arrows move between its cards, and
    // Enter or Space opens the current one.
    void gridLetsTheFocusGo()
    {
        QNetworkAccessManager network;
        // window is declared after covers and network, so it and the grid inside it are destroyed
        // before them.
        ui::CoverCache covers(&network);
        auto *grid = new ui::BookGrid(ui::BookCardStyle::Dashboard, &covers);
        QList<ui::BookCardView> cards;
        for (int i = 0; i < 10; ++i)
            cards.append({QStringLiteral("k%1").arg(i), QStringLiteral("Kitap %1").arg(i), QString(), std::nullopt});
        grid->setCards(cards);
        Window window(grid);
        QVERIFY(QTest::qWaitForWindowActive(&window.widget));
        QSignalSpy opened(grid, &ui::BookGrid::cardActivated);

        window.before->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        // A single Tab from the text field lands on the grid itself, with card 0 current.
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(grid->gridModel()->cardIndex(grid->currentIndex()), 0);
        key(Qt::Key_Right);
        key(Qt::Key_Down);
        // Right moves from card 0 to 1 and Down adds one row, so reaching 5 means a row holds four
        // cards at this window width.
        QCOMPARE(grid->gridModel()->cardIndex(grid->currentIndex()), 5);
        key(Qt::Key_Return);
        key(Qt::Key_Space);
        QCOMPARE(opened.count(), 2);
        // The first argument of cardActivated is the card index; Return and Space both opened card
        // 5.
        QCOMPARE(opened.at(0).at(0).toInt(), 5);
        QCOMPARE(opened.at(1).at(0).toInt(), 5);

        // Tab leaves the grid for the next widget instead of stepping through its cards.
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.after);
        // Qt delivers Shift+Tab as Key_Backtab with Shift held; the first press goes back to the
        // grid, the second leaves it for the text field.
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), grid);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), window.before);
    }

    // Tab goes from a pen book's row to its "Sil", which Enter and Space press;
    // after the rows change, the same place keeps the button and the focus.
    void penBookDeleteByKeyboard()
    {
        auto *list = new ui::PenBookList;
        list->setRows(rows(4));
        Window window(list);
        QVERIFY(QTest::qWaitForWindowActive(&window.widget));
        QSignalSpy requested(list, &ui::PenBookList::deleteRequested);
        // One delete button serves all rows and is moved over the current row, as the geometry
        // check below shows.
        QPushButton *sil = list->deleteButton();

        window.before->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        key(Qt::Key_Down);
        const QModelIndex second = list->listModel()->index(1);
        QCOMPARE(list->currentIndex(), second);
        QVERIFY(sil->isVisible());
        // The button sits where the delegate's deleteButtonRect puts it within the current row's
        // visual rect.
        QCOMPARE(sil->geometry(), ui::PenBookRowDelegate::deleteButtonRect(list->visualRect(second)));
        QCOMPARE(sil->text(), QStringLiteral("Sil"));
        // The accessible description names the current row's book: row 1 is "Kitap 1".
        QCOMPARE(sil->accessibleDescription(), QStringLiteral("Kitap 1"));

        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sil);
        key(Qt::Key_Return);
        key(Qt::Key_Space);
        // Both keys reach the focused button, and each emits deleteRequested with row 1.
        QCOMPARE(requested.count(), 2);
        QCOMPARE(requested.at(0).at(0).toInt(), 1);
        QCOMPARE(requested.at(1).at(0).toInt(), 1);

        // The book is gone: the next one moves up under the focused button.
        QList<ui::PenRowView> left = rows(4);
        left.removeAt(1);
        list->setRows(left);
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(QApplication::focusWidget(), sil);
        QCOMPARE(sil->accessibleDescription(), QStringLiteral("Kitap 2"));
        // The button sits between the list and the following button in the tab order.
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.after);
    }

    // The ring shows around the focused control once the keyboard moves the
    // focus, follows it, and goes at the next mouse press.
    void ringFollowsKeyboardFocus()
    {
        auto *button = new QPushButton(QStringLiteral("Tamam"));
        ui::setFocusRingRadius(button, 19);
        Window window(button);
        QVERIFY(QTest::qWaitForWindowActive(&window.widget));
        // Mouse-reason focus and a real click set the mouse mode, so the ring starts hidden.
        window.before->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(window.before, Qt::LeftButton);
        QVERIFY(!ui::keyboardFocusShown(button));
        QVERIFY(!ring(window.widget));

        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QVERIFY(ui::keyboardFocusShown(button));
        QWidget *shown = ring(window.widget);
        QVERIFY(shown);
        const QRect around(button->mapTo(&window.widget, QPoint(0, 0)), button->size());
        // The ring must cover the button grown by 4 pixels on every side, both rects mapped into
        // window coordinates.
        QVERIFY(
            QRect(shown->mapTo(&window.widget, QPoint(0, 0)), shown->size()).contains(around.adjusted(-4, -4, 4, 4)));

        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.after);
        shown = ring(window.widget);
        QVERIFY(shown);
        // After the next Tab, the same ring check now holds around the following button.
        QVERIFY(QRect(shown->mapTo(&window.widget, QPoint(0, 0)), shown->size())
                    .contains(QRect(window.after->mapTo(&window.widget, QPoint(0, 0)), window.after->size())));

        // A mouse press hides the ring and clears the keyboard-focus state of the earlier button.
        QTest::mouseClick(window.before, Qt::LeftButton);
        QVERIFY(!ui::keyboardFocusShown(button));
        QVERIFY(!ring(window.widget));
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
