/*
 * Tests for the program's widgets. Each widget is shown in a real window and the test waits until
 * it is exposed. It is then driven by synthetic mouse, key and time-stamped input, or given a
 * model, rows or sizes. The checks look at what is visible, which signals fire, and which pixels
 * or regions result. Most cases are data-driven: each `_data` slot builds a table whose columns
 * the matching test fetches by name. PaintedPage accumulates every region it is asked to repaint,
 * so a test can measure how much of the page beneath an overlay was redrawn.
 */
#include "ui/pen/pen_book_list.h"
#include "ui/theme/shadow.h"
#include "ui/widgets/catalog_message.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/side_button.h"
#include "ui/widgets/spinner.h"

#include "shown_tool_tip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

using ui::CatalogMessageModel;
using ui::MessageAction;

namespace {

// A page that notes where it has been repainted.
class PaintedPage : public QWidget
{
public:
    using QWidget::QWidget;
    // Union of every region passed to paintEvent since it was last cleared; a test resets it to an
    // empty QRegion to start a fresh measurement.
    QRegion painted;

protected:
    // Draws nothing and only adds the requested region, so every repaint request reaching the page
    // is accounted for.
    void paintEvent(QPaintEvent *event) override { painted += event->region(); }
};

} // namespace

class ComponentsTest : public QObject
{
    Q_OBJECT

private slots:
    // The full text of a cut title, shown on hover, is the site's text as it
    // stands: markup shows as characters, and a very long one is cut whole
    // characters short of about 300.
    void anElidedTitlesTooltipIsItsPlainText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // The title holds a bold tag, an image tag and a link. The expected tooltip text is the
        // same string, so none of it may be interpreted, and the checks below also require that no
        // image or link was found in it.
        const QString markup = QStringLiteral("<b>x</b> <img src=\"file:///etc/hostname\"> <a href=\"x\">tıkla</a>");
        QTest::addRow("markup") << markup + QStringLiteral(" ve devamı") << markup + QStringLiteral(" ve devamı");
        const QString long299 = QString(299, QLatin1Char('a'));
        // Example: 299 'a' plus two emoji of two UTF-16 units each is 303 units. The expected text
        // keeps the 299 letters and adds one ellipsis, 300 characters, so the cut falls before the
        // first emoji rather than inside its surrogate pair.
        QTest::addRow("very long, cut before a character of two units")
            << long299 + QStringLiteral("😀😀") << long299 + QStringLiteral("…");
        // Entity references must come back as the literal ampersand sequences, not decoded to the
        // characters they name.
        QTest::addRow("entities stay characters")
            << QStringLiteral("a &amp; b &lt;i&gt;") << QStringLiteral("a &amp; b &lt;i&gt;");
    }
    void anElidedTitlesTooltipIsItsPlainText()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        ui::ElidedLabel label(title);
        // 60 px is narrower than every title in the table, which isElided confirms before the
        // tooltip is examined.
        label.resize(60, 20);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QVERIFY(label.isElided());
        // The test helper shownToolTip reduces the tooltip to its displayed text and whether it
        // carried an image or a link.
        const ShownToolTip tip = shownToolTip(label.toolTip());
        QCOMPARE(tip.text, shown);
        QVERIFY(!tip.hasImage);
        QVERIFY(!tip.hasLink);
    }

    void messageCardParts_data()
    {
        QTest::addColumn<CatalogMessageModel>("model");
        // Each row states whether the spinner, the action button, the subtitle and the detail
        // should be visible for its model.
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("subtitle");
        QTest::addColumn<bool>("detail");

        CatalogMessageModel labelOnly;
        labelOnly.title = QStringLiteral("Henüz kitap yok");
        // An action label alone is not enough: with no action set, the card must still hide its
        // button.
        labelOnly.actionLabel = QStringLiteral("Yenile");
        QTest::addRow("a label without an action shows no button") << labelOnly << false << false << false << false;

        CatalogMessageModel loading;
        loading.title = QStringLiteral("Kitaplar yükleniyor…");
        // Only the loading flag is set beside the title, so the spinner should show while button,
        // subtitle and detail stay hidden.
        loading.loading = true;
        QTest::addRow("loading shows the spinner") << loading << true << false << false << false;

        CatalogMessageModel error;
        error.icon = ui::IconKind::WifiOff;
        error.title = QStringLiteral("Sunucuya ulaşılamadı");
        error.subtitle = QStringLiteral("İnternet bağlantını kontrol edip tekrar dene.");
        error.detail = QStringLiteral("Connection refused");
        // Every optional part is set, so one row checks that all four appear together and that the
        // button reports Retry.
        error.action = MessageAction::Retry;
        error.isError = true;
        QTest::addRow("error with every part") << error << false << true << true << true;
    }
    void messageCardParts()
    {
        QFETCH(CatalogMessageModel, model);
        QFETCH(bool, spinner);
        QFETCH(bool, button);
        QFETCH(bool, subtitle);
        QFETCH(bool, detail);

        ui::CatalogMessage card;
        card.resize(600, 400);
        card.setModel(model);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // The card is expected to own a Spinner child even when none shows; its visibility, not
        // its existence, is what varies between rows.
        QCOMPARE(card.findChild<ui::Spinner *>()->isVisible(), spinner);
        QCOMPARE(card.actionButton()->isVisible(), button);
        QStringList shown;
        // Only visible, non-empty labels count, so a hidden label that still holds text is not
        // taken as shown.
        for (QLabel *label : card.findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                shown << label->text();
        QVERIFY(shown.contains(model.title));
        // An absent subtitle falls back to "-", a text no model here shows, so for a model without
        // a subtitle contains() yields the expected false.
        QCOMPARE(shown.contains(model.subtitle.value_or(QStringLiteral("-"))), subtitle);
        QCOMPARE(shown.contains(model.detail.value_or(QStringLiteral("-"))), detail);
        // The message column is capped at 420 px whatever the model, even inside a 600 px wide
        // card.
        QCOMPARE(card.findChild<QWidget *>(QStringLiteral("messageColumn"))->maximumWidth(), 420);

        // The spy is attached before any click so the signal from the click below is counted; rows
        // without a button leave it unused.
        QSignalSpy triggered(&card, &ui::CatalogMessage::actionTriggered);
        if (button) {
            QCOMPARE(card.actionButton()->text(), model.actionLabel);
            QTest::mouseClick(card.actionButton(), Qt::LeftButton);
            QCOMPARE(triggered.count(), 1);
            // The signal's first argument must be the model's MessageAction, read back from the
            // QVariant the spy stored.
            QCOMPARE(triggered.at(0).at(0).value<MessageAction>(), model.action);
        }
    }

    // A progress text changing in a dialog repaints that text, not the whole
    // window beneath the dimming, which the program's software painter would
    // redraw at every progress step.
    void aDialogsChangingTextRepaintsOnlyItsCard()
    {
        QWidget window;
        window.resize(800, 600);
        auto *page = new PaintedPage(&window);
        page->setGeometry(window.rect());
        // The overlay covers the recording page, so whatever the overlay makes the window redraw
        // shows up in page->painted.
        ui::ModalOverlay overlay(page, 400);
        auto *text = new QLabel(QStringLiteral("0%"));
        overlay.cardLayout()->addWidget(text);
        window.show();
        overlay.open();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits for the first full paint, so the region cleared below is not refilled by the
        // window's initial exposure.
        QTRY_VERIFY(!page->painted.isEmpty());

        page->painted = QRegion();
        // Twenty text changes, ending with "20%  •  260 MB". Each is followed by 5 ms of event
        // processing, so repaints are requested while the text keeps changing.
        for (int percent = 1; percent <= 20; ++percent) {
            text->setText(QStringLiteral("%1%  •  %2 MB").arg(percent).arg(percent * 13));
            QTest::qWait(5);
        }
        // At least one repaint must reach the page; otherwise the containment check below would
        // pass on an empty region.
        QTRY_VERIFY(!page->painted.isEmpty());
        // The bounding rectangle of everything repainted since clearing must lie inside the card;
        // the failure message reports its width.
        QVERIFY2(overlay.cardGeometry().contains(page->painted.boundingRect()),
                 qPrintable(QStringLiteral("repainted %1 px of the page").arg(page->painted.boundingRect().width())));
    }

    // A dialog opened by a click on a card lies where the pointer is: the second
    // click of a double click must not press the button beneath it, while a
    // click of the user's own, once the double-click time has passed or away
    // from where the first click was, does. Time stamps are the events' own, as
    // the window system gives them.
    void aClickThatBeganBeforeTheDialogNeverActsInIt_data()
    {
        // gesture names the input sequence after the dialog opens; pressed says whether that
        // sequence alone should click the dialog's button.
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("pressed");

        QTest::addRow("the second click of the double click that opened it") << "double" << false;
        QTest::addRow("a click of its own after the double-click time") << "later" << true;
        QTest::addRow("a quick click of its own away from the first") << "elsewhere" << true;
        QTest::addRow("the release of the press that opened it") << "held" << false;
    }
    void aClickThatBeganBeforeTheDialogNeverActsInIt()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, pressed);

        QWidget window;
        window.resize(600, 400);
        auto *opener = new QPushButton(QStringLiteral("Kart"), &window);
        opener->setGeometry(0, 0, 600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<ui::ModalOverlay> dialog;
        QPushButton *go = nullptr;
        // Builds the dialog over the window with one button made default, so the clicks and the
        // Return key at the end all target it.
        const auto openDialog = [&] {
            dialog = new ui::ModalOverlay(&window, 400);
            go = new QPushButton(QStringLiteral("Kaleme Yükle"));
            dialog->cardLayout()->addWidget(go);
            dialog->setDefaultButton(go);
            dialog->open();
        };
        int goClicks = 0;
        // An event at `at` in the window (the target's centre when none).
        const auto send = [&window](QWidget *target, QEvent::Type type, ulong timestamp,
                                    std::optional<QPoint> at = std::nullopt) {
            // A given point is converted from window to target coordinates; without one the
            // target's centre is used, which is how the final clicks hit the button.
            const QPointF local = at ? QPointF(target->mapFrom(&window, *at)) : QPointF(target->rect().center());
            // Press and double-click events report the left button held; a release reports none
            // held, as after a real release.
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
            // The time stamp is set explicitly so the dialog compares presses by event time, not
            // by the wall clock the test happens to run on.
            event.setTimestamp(timestamp);
            QApplication::sendEvent(target, &event);
        };
        // Read from the platform so the "later" case lands beyond whatever interval the system
        // uses.
        const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());

        if (gesture == QLatin1String("held")) {
            // Some controls open on the press: its release comes after the dialog.
            send(opener, QEvent::MouseButtonPress, 1000);
            // The dialog opens while the opener's press is still down. The release then reaches
            // its button 80 ms later with no press there, and must not click it.
            openDialog();
            connect(go, &QPushButton::clicked, [&goClicks] { ++goClicks; });
            send(go, QEvent::MouseButtonRelease, 1080);
        } else {
            // The card opens in the middle of the window, under a click there.
            const QPoint first = gesture == QLatin1String("elsewhere") ? QPoint(40, 30) : window.rect().center();
            // Opening on the opener's clicked signal makes the dialog appear at the first release,
            // time 1060, under the pointer in the centre cases.
            connect(opener, &QPushButton::clicked, openDialog);
            send(opener, QEvent::MouseButtonPress, 1000, first);
            send(opener, QEvent::MouseButtonRelease, 1060, first);
            QVERIFY(dialog && dialog->isVisible());
            const QPoint second = window.rect().center();
            // Guards the premise: the window's centre, where the second click lands, lies on the
            // dialog's button.
            QVERIFY(QRect(go->mapTo(&window, QPoint()), go->size()).contains(second));
            connect(go, &QPushButton::clicked, [&goClicks] { ++goClicks; });
            // Example: with a 400 ms interval, "later" presses at 1600, 600 ms after the first
            // press; the other cases press at 1120, 120 ms after it. "elsewhere" differs from
            // "double" only in where the first click was, (40,30) against the centre.
            const ulong at = gesture == QLatin1String("later") ? 1000 + interval + 200 : 1120;
            send(go, QEvent::MouseButtonPress, at, second);
            if (gesture == QLatin1String("double"))
                send(go, QEvent::MouseButtonDblClick, at, second);
            send(go, QEvent::MouseButtonRelease, at + 60, second);
        }
        // Expected 0 for "double" and "held", 1 for "later" and "elsewhere".
        QCOMPARE(goClicks, pressed ? 1 : 0);
        // The dialog takes clicks of the user's own afterwards.
        send(go, QEvent::MouseButtonPress, 9000);
        // At 9000 this click is far past every earlier time stamp, so in every case it counts once
        // more.
        send(go, QEvent::MouseButtonRelease, 9060);
        QCOMPARE(goClicks, pressed ? 2 : 1);
        // Return presses the default button, which has the focus from the start.
        QCOMPARE(QApplication::focusWidget(), go);
        QTest::keyClick(go, Qt::Key_Return);
        QCOMPARE(goClicks, pressed ? 3 : 2);
    }

    void sideButtonAnimatesItsStyle()
    {
        ui::SideButton button(ui::IconKind::MenuBook, QStringLiteral("Katalog"), QStringLiteral("Kitapları görüntüle"),
                              QColor(0x4A, 0x90, 0xE2));
        button.resize(218, 64);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.selection(), 0.0);
        QElapsedTimer clock;
        clock.start();
        // setSelected starts a change in which selection() moves from 0 toward 1 rather than
        // switching at once.
        button.setSelected(true);
        // Looked at every few milliseconds while it runs, not at one moment that a loaded
        // machine may miss: the style passes through values between the two.
        bool between = false;
        // Polls every 5 ms with a 5 s ceiling, so a change that never completes fails instead of
        // hanging.
        while (button.selection() < 1 && clock.elapsed() < 5000) {
            between = between || (button.selection() > 0 && button.selection() < 1);
            QTest::qWait(5);
        }
        QVERIFY2(between, "the style jumped instead of animating");
        QCOMPARE(button.selection(), 1.0);
        // The whole change must take about styleChangeMs with 20 ms of slack; if styleChangeMs
        // were 200, finishing before 180 ms would fail.
        QVERIFY(clock.elapsed() >= ui::SideButton::styleChangeMs - 20);

        QSignalSpy clicked(&button, &ui::SideButton::clicked);
        // A click still emits clicked exactly once while the button is selected.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        button.setSelected(false);
        // Deselecting moves back to 0 over time, so QTRY waits for it instead of checking at one
        // instant.
        QTRY_COMPARE_WITH_TIMEOUT(button.selection(), 0.0, 5000);
    }

    void penRowDeleteButton()
    {
        ui::PenBookList list;
        list.resize(700, 400);
        // Two rows; the second has its third field true, and that is the row the closing check
        // expects to be taller.
        list.setRows({{QStringLiteral("Masal"), QStringLiteral("12.bnf • 10 MB • No: 12"), false},
                      {QStringLiteral("13"), QStringLiteral("13.bnf • 3.4 MB"), true}});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy requested(&list, &ui::PenBookList::deleteRequested);

        // The second row's rectangle in viewport coordinates, from which both click points are
        // derived.
        const QRect second = list.visualRect(list.listModel()->index(1));
        // A click on the row but not on its button deletes nothing.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.topLeft() + QPoint(40, 20));
        QCOMPARE(requested.count(), 0);
        // deleteButtonRect derives the button from the row rectangle, so the click lands exactly
        // where the list places the button.
        const QPoint button = ui::PenBookRowDelegate::deleteButtonRect(second).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, button);
        QCOMPARE(requested.count(), 1);
        // The signal carries the row index, 1 for the second row.
        QCOMPARE(requested.at(0).at(0).toInt(), 1);

        // The unlisted book's row is taller: it carries the warning line.
        QVERIFY(second.height() > list.visualRect(list.listModel()->index(0)).height());
    }

    void penRowsKeepScrollOnSameRows()
    {
        ui::PenBookList list;
        list.resize(600, 200);
        // Forty rows in a 200 px high list leave plenty to scroll.
        QList<ui::PenRowView> rows;
        for (int i = 0; i < 40; ++i)
            rows.append({QString::number(i), QStringLiteral("%1.bnf • 1.0 MB").arg(i), false});
        list.setRows(rows);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Scrolling row 30 into view moves the scroll bar off 0, which the next check confirms.
        list.scrollTo(list.listModel()->index(30));
        const int position = list.verticalScrollBar()->value();
        QVERIFY(position > 0);
        // Identical rows, and then rows that differ in one title, must each leave the scroll
        // position where it was.
        list.setRows(rows);
        rows[3].title = QStringLiteral("Masal");
        list.setRows(rows);
        QCOMPARE(list.verticalScrollBar()->value(), position);
    }

    void shadowStretchedFromASmallBoxIsTheBlurredBox_data()
    {
        // The cases cover boxes larger, lower and smaller than the mask's small source box, a
        // fractional radius, and a blur that is not a multiple of three.
        QTest::addColumn<QSize>("box");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<int>("blur");
        QTest::addRow("a dialog's card") << QSize(640, 517) << qreal(18) << 24;
        QTest::addRow("a grid card, a fractional radius") << QSize(180, 262) << qreal(12.5) << 8;
        QTest::addRow("a panel card") << QSize(900, 140) << qreal(20) << 12;
        QTest::addRow("lower than the small box: stretched in width only") << QSize(500, 30) << qreal(10) << 12;
        QTest::addRow("smaller than the small box") << QSize(20, 24) << qreal(8) << 6;
        QTest::addRow("a blur that is no multiple of three") << QSize(300, 200) << qreal(16) << 10;
    }
    void shadowStretchedFromASmallBoxIsTheBlurredBox()
    {
        QFETCH(QSize, box);
        QFETCH(qreal, radius);
        QFETCH(int, blur);
        // softShadowMask is compared with blurredRoundedBox, which blurs the full-size box
        // directly; both must agree in every pixel's alpha.
        const QImage stretched = ui::softShadowMask(box, radius, blur);
        const QImage blurred = ui::blurredRoundedBox(box, radius, blur);
        QCOMPARE(stretched.size(), blurred.size());
        for (int y = 0; y < blurred.height(); ++y) {
            for (int x = 0; x < blurred.width(); ++x) {
                // Only alpha is compared; the first differing pixel fails the test with its
                // position and both values.
                if (stretched.pixelColor(x, y).alpha() != blurred.pixelColor(x, y).alpha())
                    QFAIL(qPrintable(QStringLiteral("differs at %1,%2: %3 against %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(stretched.pixelColor(x, y).alpha())
                                         .arg(blurred.pixelColor(x, y).alpha())));
            }
        }
        // Not an empty pair: the middle is covered and the outer edge clear.
        QCOMPARE(blurred.pixelColor(blurred.width() / 2, blurred.height() / 2).alpha(), 255);
        QCOMPARE(blurred.pixelColor(0, 0).alpha(), 0);
    }
};

// QTEST_MAIN creates the QApplication the widgets need, then runs every private slot in order.
QTEST_MAIN(ComponentsTest)
#include "tst_components.moc"
