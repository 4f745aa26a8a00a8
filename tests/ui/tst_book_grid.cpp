/*
 * Runs a Qt Test suite for ui::BookGrid and ui::CoverCache. Each test builds its own
 * QNetworkAccessManager, CoverCache and grid, shows the grid when it needs layout, and then sends
 * real tooltip, mouse and key events. It checks card geometry, painted pixels, accessibility text,
 * emitted signals and check state. Cover loading runs against a loopback CoverServer, which
 * answers by path prefix and counts requests, or against an HttpsTestServer for TLS. cards()
 * numbers each book by its index, so checks, activations and cells can be compared as plain card
 * numbers.
 */
#include "ui/catalog/book_grid.h"
#include "ui/catalog/cover_cache.h"

#include "https_test_server.h"
#include "shown_tool_tip.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolTip>

#include <algorithm>

namespace {

// A plain HTTP server on loopback that serves a small PNG for paths starting
// with /ok, 404 for /missing and nothing at all for /stall, and counts requests.
class CoverServer : public QObject
{
public:
    // Encodes one 30x40 image to PNG once, so every /ok reply carries the same bytes. It then
    // listens on a free loopback port, which url() reads back.
    CoverServer()
    {
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(QColor(0x4A, 0x90, 0xE2));
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Each accepted socket answers on its own readyRead. The socket is the receiver's context,
        // so that connection goes away with the socket.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
        // If listening fails, QVERIFY records the failure and returns from the constructor early.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // A path that was never asked for gives 0, since QHash::value returns a default-constructed
    // int.
    int requests(const QString &path) const { return m_requests.value(path); }
    // Sums the counts of all paths, including /stall and /missing, so tests can prove that nothing
    // at all was fetched.
    int totalRequests() const
    {
        int total = 0;
        for (int n : m_requests)
            total += n;
        return total;
    }

private:
    // Takes the path as the second space-separated token of the bytes read. For "GET /ok/1.png
    // HTTP/1.1" that is "/ok/1.png". With fewer than two tokens, value(1) yields an empty array
    // and the empty path gets a 404.
    void answer(QTcpSocket *socket)
    {
        const QByteArray head = socket->readAll();
        const QString path = QString::fromLatin1(head.split(' ').value(1));
        // Counts the request before choosing a reply, so a stalled request is counted too, which
        // stalledCoverKeepsLoading waits on.
        ++m_requests[path];
        // Writes nothing and leaves the socket open, so the client keeps waiting for a reply.
        if (path.startsWith(QLatin1String("/stall")))
            return;
        const bool ok = path.startsWith(QLatin1String("/ok"));
        const QByteArray body = ok ? m_png : QByteArray("not here");
        // Content-Length tells the client where the body ends. "Connection: close" keeps a
        // connection from being reused after it is closed.
        socket->write((ok ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n")
                          : QByteArray("HTTP/1.1 404 Not Found\r\n"))
                      + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // disconnectFromHost waits for the written bytes to be sent before closing the socket.
        socket->disconnectFromHost();
    }

    // Loopback listener, also the parent of the accepted sockets.
    QTcpServer m_server;
    // PNG bytes sent as the body of every /ok reply.
    QByteArray m_png;
    // Number of requests seen per path, filled by answer().
    QHash<QString, int> m_requests;
};

// Cards of the books numbered `first` on.
QList<ui::BookCardView> cards(int count, const std::function<std::optional<QString>(int)> &cover, int first = 0)
{
    // For example, cards(2, f, 20) gives ids "kitap-20" and "kitap-21", titles "Kitap 20" and
    // "Kitap 21", and covers f(20) and f(21). Because the ids come from the book number, a list
    // started one later keeps each book's id.
    QList<ui::BookCardView> result;
    for (int i = first; i < first + count; ++i)
        result.append(
            {QStringLiteral("kitap-%1").arg(i), QStringLiteral("Kitap %1").arg(i), QStringLiteral("TR"), cover(i)});
    return result;
}

} // namespace

// Lets BookCardStyle be a QTest data column and be read back by QFETCH.
Q_DECLARE_METATYPE(ui::BookCardStyle)

class BookGridTest : public QObject
{
    Q_OBJECT

private slots:
    // A title is the site's text: its tooltip shows the characters, loads nothing
    // and links nowhere, and a very long one is cut.
    void aTitlesTooltipIsItsPlainText()
    {
        // Bold markup, an image pointing at a local file and a link. If rendered as rich text,
        // these would load a file or become clickable.
        const QString markup =
            QStringLiteral("<b>x</b> <img src=\"file:///etc/hostname\"> <a href=\"file:///\">tıkla</a>");
        // The markup is far shorter than 300 characters, so the cut falls inside the 5000 'e's.
        const QString title = markup + QString(5000, QLatin1Char('e'));
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        ui::BookGrid grid(ui::BookCardStyle::Catalog, &covers);
        grid.resize(900, 600);
        grid.setCards({{QStringLiteral("tuq-1"), title, QStringLiteral("TR"), std::nullopt}});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        // Sends a ToolTip help event straight to the viewport at the first card's centre, instead
        // of waiting out a hover delay.
        const QPoint card = grid.visualRect(grid.model()->index(0, 0)).center();
        QHelpEvent hover(QEvent::ToolTip, card, grid.viewport()->mapToGlobal(card));
        QApplication::sendEvent(grid.viewport(), &hover);
        // The tooltip appears through the event loop, so this polls until it is visible.
        QTRY_VERIFY(QToolTip::isVisible());
        const ShownToolTip shown = shownToolTip(QToolTip::text());
        // Expects the first 300 characters of the title, with the markup kept as literal
        // characters, followed by one ellipsis character.
        QCOMPARE(shown.text, title.left(300) + QStringLiteral("…"));
        QVERIFY(!shown.hasImage);
        QVERIFY(!shown.hasLink);
        // The tooltip is application-wide, so it is hidden before the next test runs.
        QToolTip::hideText();
    }

    // Two window widths, so the layout must fill the viewport at either size rather than at one
    // fixed width.
    void fourColumnsWithGapsAndAspect_data()
    {
        QTest::addColumn<int>("width");
        QTest::addRow("wide window") << 900;
        QTest::addRow("narrow window") << 660;
    }
    void fourColumnsWithGapsAndAspect()
    {
        QFETCH(int, width);
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        ui::BookGrid grid(ui::BookCardStyle::Catalog, &covers);
        grid.resize(width, 600);
        grid.setCards(cards(9, [](int) { return std::nullopt; }));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        // Uses the viewport's width, which excludes the frame and any scroll bar.
        const int viewport = grid.viewport()->width();
        QList<QRectF> row;
        for (int column = 0; column < 4; ++column)
            row << ui::BookCardDelegate::cardRect(grid.visualRect(grid.model()->index(0, column)), column);
        // The first card starts at 0 and the fourth ends within a pixel of the viewport's width,
        // so the row spans the viewport with no outer margin.
        QCOMPARE(row.first().left(), 0.0);
        QVERIFY(qAbs(row.last().right() - viewport) <= 1.0);
        for (int column = 1; column < 4; ++column) {
            // Neighbouring cards are BookGrid::gap apart and equal in width, within one pixel of
            // rounding.
            QVERIFY(qAbs(row[column].left() - row[column - 1].right() - ui::BookGrid::gap) <= 1.0);
            QVERIFY(qAbs(row[column].width() - row[0].width()) <= 1.0);
        }
        const QRectF below = ui::BookCardDelegate::cardRect(grid.visualRect(grid.model()->index(1, 0)), 0);
        // Rows are separated by the same gap as columns.
        QVERIFY(qAbs(below.top() - row[0].bottom() - ui::BookGrid::gap) <= 1.0);
        // Card width over height matches BookGrid::aspect to two decimal places.
        QVERIFY(qAbs(row[0].width() / row[0].height() - ui::BookGrid::aspect) < 0.01);
        // Nine books: three rows, the last with one card and three empty cells.
        QCOMPARE(grid.model()->rowCount(), 3);
        // cardIndex maps a cell to row × 4 + column; cell (2, 0) gives 2 × 4 + 0 = 8. Cells past
        // the last card give -1.
        QCOMPARE(grid.gridModel()->cardIndex(grid.model()->index(2, 0)), 8);
        QCOMPARE(grid.gridModel()->cardIndex(grid.model()->index(2, 1)), -1);
    }

    void onPenBadge_data()
    {
        QTest::addColumn<ui::BookCardStyle>("style");
        QTest::addRow("dashboard") << ui::BookCardStyle::Dashboard;
        QTest::addRow("catalog") << ui::BookCardStyle::Catalog;
    }
    // The badge sits in the cover's bottom-right corner of the books on the pen
    // only, and a screen reader hears it with the card.
    void onPenBadge()
    {
        QFETCH(ui::BookCardStyle, style);
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        ui::BookGrid grid(style, &covers);
        // Only the catalog is made checkable, so the badge is also checked with a check box
        // painted on the same card.
        grid.gridModel()->setCheckable(style == ui::BookCardStyle::Catalog);
        grid.resize(900, 600);
        QList<ui::BookCardView> shown = cards(3, [](int) { return std::nullopt; });
        shown[1].onPen = true;
        grid.setCards(shown);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        // The grab is in device pixels, so the logical badge coordinates are scaled by
        // devicePixelRatio below.
        const QImage image = grid.viewport()->grab().toImage();
        const auto greenIn = [&](int column) {
            const QRectF card = ui::BookCardDelegate::cardRect(grid.visualRect(grid.model()->index(0, column)), column);
            // The badge rectangle is derived from the cover rectangle, which is in turn derived
            // from the card. toAlignedRect widens it to whole pixels.
            const QRect badge =
                ui::BookCardDelegate::onPenBadgeRect(ui::BookCardDelegate::coverRect(card, style)).toAlignedRect();
            int green = 0;
            for (int y = badge.top(); y <= badge.bottom(); ++y)
                for (int x = badge.left(); x <= badge.right(); ++x)
                    if (image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio())
                        == QColor(0x2E, 0xCC, 0x71))
                        ++green;
            return green;
        };
        QCOMPARE(greenIn(0), 0);
        // More than 600 exact matches are needed, so a few stray pixels of that colour cannot pass
        // for a badge.
        QVERIFY2(greenIn(1) > 600, "no badge on the book on the pen");
        QCOMPARE(greenIn(2), 0);

        // The grid is exposed to assistive technology as a table, whose cells are addressed by row
        // and column.
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
        QVERIFY(table && table->tableInterface());
        QCOMPARE(table->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Kitap 0"));
        QCOMPARE(table->tableInterface()->cellAt(0, 0)->text(QAccessible::Description), QString());
        QCOMPARE(table->tableInterface()->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Kitap 1"));
        // Only the card with onPen set carries the "Kalemde" description. The name is the title in
        // both cells.
        QCOMPARE(table->tableInterface()->cellAt(0, 1)->text(QAccessible::Description), QStringLiteral("Kalemde"));

        // The mark goes with the pen.
        shown[1].onPen = false;
        // The same ids with onPen cleared clear the description on the interface fetched earlier,
        // without querying it again.
        grid.setCards(shown);
        QCOMPARE(table->tableInterface()->cellAt(0, 1)->text(QAccessible::Description), QString());
    }

    // At every card size the badge stays on the cover, below the top where a
    // cover's title stands, and the catalog's check box off the cover; neither
    // touches the other.
    void badgeAndCheckApart_data()
    {
        // Pure geometry: no widget is shown, and every card width is tried in both styles.
        QTest::addColumn<ui::BookCardStyle>("style");
        QTest::addColumn<qreal>("cardWidth");
        for (qreal width : {120.0, 160.0, 230.0, 400.0}) {
            QTest::addRow("dashboard, %d px", int(width)) << ui::BookCardStyle::Dashboard << width;
            QTest::addRow("catalog, %d px", int(width)) << ui::BookCardStyle::Catalog << width;
        }
    }
    void badgeAndCheckApart()
    {
        QFETCH(ui::BookCardStyle, style);
        QFETCH(qreal, cardWidth);
        // The card is placed away from the origin, so rectangles that are only right at (0, 0)
        // fail. Its height follows the aspect; for example, width 160 gives 160 / aspect.
        const QRectF card(16, 40, cardWidth, cardWidth / ui::BookGrid::aspect);
        const QRectF cover = ui::BookCardDelegate::coverRect(card, style);
        const QRectF badge = ui::BookCardDelegate::onPenBadgeRect(cover);
        QVERIFY(cover.contains(badge));
        // The badge's top must lie below the cover's vertical centre.
        QVERIFY2(badge.top() > cover.center().y(), "the badge reaches up to the cover's title");
        if (style == ui::BookCardStyle::Catalog) {
            const QRectF check = ui::BookCardDelegate::checkRect(card);
            QVERIFY(card.contains(check));
            QVERIFY(!check.intersects(cover));
            // Growing the check box by 6 px on each side still misses the badge, so at least 6 px
            // always separate them.
            QVERIFY(!check.adjusted(-6, -6, 6, 6).intersects(badge));
        }
    }

    void clickOpensTheCardsBook()
    {
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        ui::BookGrid grid(ui::BookCardStyle::Dashboard, &covers);
        grid.resize(800, 600);
        grid.setCards(cards(6, [](int) { return std::nullopt; }));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // cardActivated carries the card number as its first argument.
        QSignalSpy opened(&grid, &ui::BookGrid::cardActivated);
        // With four columns, cell (1, 1) is card 1 × 4 + 1 = 5.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(1, 1)).center());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toInt(), 5);
        // An empty cell of the last row opens nothing.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(1, 3)).center());
        QCOMPARE(opened.count(), 1);
    }

    // In the catalog a card carries a check: Space and a click on the check
    // toggle it, Enter and a click elsewhere open the book.
    void checksOnCatalogCards_data()
    {
        // A space-separated script of name:card steps, run in order by checksOnCatalogCards.
        QTest::addColumn<QString>("actions");
        // Card numbers expected from checkedCards() at the end, in ascending order.
        QTest::addColumn<QList<int>>("checked");
        // Card numbers expected from cardActivated, in the order they fired.
        QTest::addColumn<QList<int>>("opened");

        QTest::addRow("Space checks the current card, Enter opens it")
            << "current:5 Space Return" << QList<int> {5} << QList<int> {5};
        QTest::addRow("Space twice unchecks") << "current:2 Space Space" << QList<int>() << QList<int>();
        // Checks on cards 6 then 1 come back as {1, 6}, because checkedCards() is in card order,
        // not in the order they were made.
        QTest::addRow("several cards, in card order")
            << "current:6 Space current:1 Space" << QList<int> {1, 6} << QList<int>();
        QTest::addRow("a click on the check") << "check:3" << QList<int> {3} << QList<int>();
        // nearCheck clicks 4 px beyond the box's bottom-right corner, which must still count as a
        // hit on the check.
        QTest::addRow("a click just beside the check still hits it") << "nearCheck:3" << QList<int> {3} << QList<int>();
        QTest::addRow("a click on the cover opens") << "middle:3" << QList<int>() << QList<int> {3};
        QTest::addRow("the same cards keep them") << "check:3 sameCards" << QList<int> {3} << QList<int>();
        // A check belongs to its book: new marks or covers keep it, and so does
        // a list where the book has moved.
        QTest::addRow("new marks keep them") << "check:3 check:6 marks" << QList<int> {3, 6} << QList<int>();
        // The new list starts at book 1, so book 3 becomes card 2 and book 6 becomes card 5, and
        // their checks follow them.
        QTest::addRow("the books moved on keep theirs")
            << "check:3 check:6 firstGone" << QList<int> {2, 5} << QList<int>();
        // Book 0 leaves with its check, while book 6 moves to card 5 and keeps its check.
        QTest::addRow("a book gone takes its check along")
            << "check:0 check:6 firstGone" << QList<int> {5} << QList<int>();
        // Books 20 to 27 share no id with the checked ones, so all checks are dropped.
        QTest::addRow("other books clear them") << "check:3 check:4 otherBooks" << QList<int>() << QList<int>();
    }
    void checksOnCatalogCards()
    {
        QFETCH(QString, actions);
        QFETCH(QList<int>, checked);
        QFETCH(QList<int>, opened);

        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        ui::BookGrid grid(ui::BookCardStyle::Catalog, &covers);
        grid.gridModel()->setCheckable(true);
        grid.resize(800, 700);
        grid.setCards(cards(8, [](int) { return std::nullopt; }));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy opens(&grid, &ui::BookGrid::cardActivated);
        QSignalSpy changes(grid.gridModel(), &ui::BookGridModel::checksChanged);

        // Maps a card number to its cell; for example, card 6 is at row 1, column 2.
        const auto cell = [&grid](int card) {
            return grid.model()->index(card / ui::BookGridModel::columns, card % ui::BookGridModel::columns);
        };
        // Computes the check box in viewport coordinates, from the same cell-to-card rectangle
        // chain that painting uses.
        const auto checkBox = [&](int card) {
            return ui::BookCardDelegate::checkRect(
                ui::BookCardDelegate::cardRect(grid.visualRect(cell(card)), cell(card).column()));
        };
        // Counts the checksChanged signals the script should cause: one per toggle or lost check,
        // and none for a list that keeps every check.
        int toggles = 0;
        for (const QString &action : actions.split(u' ')) {
            const QString name = action.section(u':', 0, 0);
            // A step without a colon gives an empty section and card 0, which those steps ignore.
            const int card = action.section(u':', 1).toInt();
            if (name == QLatin1String("current")) {
                // Gives the grid focus and a current cell, so Space and Return act on that card.
                grid.setFocus();
                grid.setCurrentIndex(cell(card));
            } else if (name == QLatin1String("Space")) {
                QTest::keyClick(&grid, Qt::Key_Space);
                ++toggles;
            } else if (name == QLatin1String("Return")) {
                QTest::keyClick(&grid, Qt::Key_Return);
            } else if (name == QLatin1String("check")) {
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, checkBox(card).center().toPoint());
                ++toggles;
            } else if (name == QLatin1String("nearCheck")) {
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                                  (checkBox(card).bottomRight() + QPointF(4, 4)).toPoint());
                ++toggles;
            } else if (name == QLatin1String("middle")) {
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell(card)).center());
            } else if (name == QLatin1String("sameCards")) {
                grid.setCards(cards(8, [](int) { return std::nullopt; }));
            } else if (name == QLatin1String("marks")) {
                QList<ui::BookCardView> marked = cards(8, [](int) { return std::nullopt; });
                marked[3].onPen = marked[5].onPen = true;
                grid.setCards(marked);
            } else if (name == QLatin1String("firstGone")) {
                // A checked book that leaves changes the checks once.
                const bool firstChecked = grid.gridModel()->checkedCards().contains(0);
                grid.setCards(cards(
                    7, [](int) { return std::nullopt; }, 1));
                // Checks that merely move to new card numbers emit nothing; only losing book 0's
                // check counts.
                toggles += firstChecked ? 1 : 0;
            } else if (name == QLatin1String("otherBooks")) {
                grid.setCards(cards(
                    8, [](int) { return std::nullopt; }, 20));
                // In the data, this step always follows checks that it then clears, so exactly one
                // signal is expected.
                ++toggles;
            }
        }
        QCOMPARE(grid.gridModel()->checkedCards(), checked);
        QList<int> openedCards;
        for (const QList<QVariant> &signal : opens)
            openedCards << signal.at(0).toInt();
        QCOMPARE(openedCards, opened);
        // Compares against the expected count, so both a missing signal and a duplicate one fail.
        QCOMPARE(changes.count(), toggles);

        // The check is drawn, and screen readers read its state.
        const QImage shown = grid.viewport()->grab().toImage();
        for (int card = 0; card < grid.gridModel()->cards().size(); ++card) {
            const QPoint inside = (checkBox(card).topLeft() + QPointF(6, 6)).toPoint();
            const QColor pixel = shown.pixelColor(inside * shown.devicePixelRatio());
            // Green inside a checked box (away from its mark), near white (perhaps under the hover tint) in an empty
            // one.
            const bool green = pixel.green() > pixel.red() + 60 && pixel.green() > pixel.blue() + 30;
            const bool light = std::min({pixel.red(), pixel.green(), pixel.blue()}) > 215;
            QVERIFY2(checked.contains(card) ? green : light, qPrintable(pixel.name()));
            // The model reports the same state through CheckStateRole that the pixels show.
            QCOMPARE(cell(card).data(Qt::CheckStateRole).value<Qt::CheckState>(),
                     checked.contains(card) ? Qt::Checked : Qt::Unchecked);
        }
    }

    void dashboardCardsHaveNoCheck()
    {
        // setCheckable is never called here, unlike the catalog tests.
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        ui::BookGrid grid(ui::BookCardStyle::Dashboard, &covers);
        grid.setCards(cards(2, [](int) { return std::nullopt; }));
        const QModelIndex first = grid.model()->index(0, 0);
        // No check state role, and no checkable flag on the index.
        QVERIFY(!first.data(Qt::CheckStateRole).isValid());
        QVERIFY(!(grid.model()->flags(first) & Qt::ItemIsUserCheckable));
        // Toggling while not checkable is ignored rather than recorded.
        grid.gridModel()->toggleCheck(0);
        QVERIFY(grid.gridModel()->checkedCards().isEmpty());
    }

    // 2,000 books: only the cells in view ask for their covers, each once.
    void coversAreLazyAndFetchedOnce()
    {
        CoverServer server;
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        ui::BookGrid grid(ui::BookCardStyle::Catalog, &covers);
        grid.resize(800, 500);
        // Every one of the 2000 cards gets its own cover URL, so each fetch is visible per path.
        const auto all = cards(2000, [&](int i) { return server.url(QStringLiteral("/ok/%1.png").arg(i)); });
        grid.setCards(all);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTRY_VERIFY(covers.fetchesStarted() > 0);
        const int firstScreen = covers.fetchesStarted();
        // At most 16 fetches are allowed for the first screen, the bound used here for one
        // screenful of cells.
        QVERIFY2(firstScreen <= 16, qPrintable(QString::number(firstScreen)));
        // Waits for every started fetch to finish before scrolling.
        QTRY_COMPARE(covers.pending(), 0);
        QCOMPARE(covers.state(server.url(QStringLiteral("/ok/0.png"))), ui::CoverCache::State::Loaded);

        // Jumping straight to the bottom skips the rows in between, which must never be fetched.
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        QTRY_VERIFY(covers.fetchesStarted() > firstScreen);
        // The bottom screen may add at most one more screenful.
        QVERIFY(covers.fetchesStarted() <= 2 * 16);
        QTRY_COMPARE(covers.pending(), 0);

        // Back to the top: the covers come from memory.
        const int fetched = server.totalRequests();
        grid.verticalScrollBar()->setValue(0);
        // Repaints the top cells at once so they look up their covers. qWait(50) then gives any
        // new fetch time to reach the server.
        grid.viewport()->repaint();
        QTest::qWait(50);
        QCOMPARE(server.totalRequests(), fetched);
        // The first cover was asked for over the network exactly once.
        QCOMPARE(server.requests(QStringLiteral("/ok/0.png")), 1);

        // The same cards again keep the scroll position and fetch nothing.
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
        const int position = grid.verticalScrollBar()->value();
        // Handing over the identical list must not reset the scroll bar.
        grid.setCards(all);
        QCOMPARE(grid.verticalScrollBar()->value(), position);
    }

    // The grid stays where the user scrolled to when the "Kalemde" marks change
    // and when the catalog comes again with a book more.
    void scrollPositionOutlivesNewCards()
    {
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        ui::BookGrid grid(ui::BookCardStyle::Catalog, &covers);
        grid.gridModel()->setCheckable(true);
        grid.resize(800, 500);
        QList<ui::BookCardView> shown = cards(400, [](int) { return std::nullopt; });
        grid.setCards(shown);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Scrolls to the middle, so that a reset to the top would be detected.
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
        const int position = grid.verticalScrollBar()->value();
        QVERIFY(position > 0);
        // Card 201 is checked so the test can show that the check survives both list changes.
        grid.gridModel()->toggleCheck(201);

        shown[200].onPen = true;
        grid.setCards(shown);
        QCOMPARE(grid.verticalScrollBar()->value(), position);

        // Appends book 400, which is new; the books before it keep their positions and ids.
        shown.append(cards(
            1, [](int) { return std::nullopt; }, 400));
        grid.setCards(shown);
        QCOMPARE(grid.verticalScrollBar()->value(), position);
        QCOMPARE(grid.gridModel()->checkedCards(), QList<int> {201});
    }

    // Memory stays bounded however many covers are shown: the least recently
    // shown go first and come back with a new fetch.
    void keptCoversAreBoundedLeastRecentlyShownFirst()
    {
        CoverServer server;
        QNetworkAccessManager network;
        // Format_RGB32 stores 4 bytes per pixel, so one 30x40 cover is 30 × 40 × 4 = 4800 bytes.
        constexpr qsizetype coverBytes = 30 * 40 * 4;
        // The limit is 16800 bytes: three covers (14400) fit, and a fourth (19200) exceeds it, so
        // one must go.
        ui::CoverCache covers(&network, {}, 3 * coverBytes + coverBytes / 2);
        // Requests one cover and waits until it is Loaded.
        const auto load = [&](int i) {
            const QString url = server.url(QStringLiteral("/ok/%1.png").arg(i));
            covers.request(url);
            QTRY_COMPARE(covers.state(url), ui::CoverCache::State::Loaded);
        };
        for (int i = 0; i < 3; ++i)
            load(i);
        QCOMPARE(covers.keptBytes(), 3 * coverBytes);

        // pixmap() counts as showing cover 0, which leaves cover 1 as the least recently shown.
        QVERIFY(!covers.pixmap(server.url(QStringLiteral("/ok/0.png"))).isNull()); // shown again
        load(3);
        QCOMPARE(covers.keptBytes(), 3 * coverBytes);
        // An evicted cover reports Loading, not Failed, and has no pixmap.
        QCOMPARE(covers.state(server.url(QStringLiteral("/ok/1.png"))), ui::CoverCache::State::Loading);
        QVERIFY(covers.pixmap(server.url(QStringLiteral("/ok/1.png"))).isNull());
        for (int i : {0, 2, 3})
            QCOMPARE(covers.state(server.url(QStringLiteral("/ok/%1.png").arg(i))), ui::CoverCache::State::Loaded);

        load(1);
        // Bringing cover 1 back costs a second request, while cover 0 was never refetched.
        QCOMPARE(server.requests(QStringLiteral("/ok/1.png")), 2);
        QCOMPARE(server.requests(QStringLiteral("/ok/0.png")), 1);
        // Five fetches: covers 0 to 3, plus the second fetch of cover 1.
        QCOMPARE(covers.fetchesStarted(), 5);
    }

    // A long scroll: the cache renews its connections between screens, and
    // no cover is lost to that.
    void coversKeepLoadingOverHundredsOfFetches()
    {
        CoverServer server;
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        // 15 screens of 20 distinct URLs, 300 in all. Each screen is drained before the next
        // starts.
        for (int screen = 0; screen < 15; ++screen) {
            for (int i = 0; i < 20; ++i)
                covers.request(server.url(QStringLiteral("/ok/%1.png").arg(screen * 20 + i)));
            QTRY_COMPARE(covers.pending(), 0);
        }
        for (int i = 0; i < 300; ++i)
            QCOMPARE(covers.state(server.url(QStringLiteral("/ok/%1.png").arg(i))), ui::CoverCache::State::Loaded);
        // Exactly 300 requests reach the server: every cover loaded, and none was fetched twice.
        QCOMPARE(server.totalRequests(), 300);
    }

    // With an extra certificate authority, the first https covers wait for the
    // system's authorities to be read, and then load.
    void httpsCoversTrustTheExtraAuthority()
    {
        HttpsTestServer server;
        QVERIFY2(server.isListening(), qPrintable(server.errorString()));
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Serves the PNG at /cover.png with an image/png content type.
        server.route("/cover.png", HttpsTestServer::Response::text(200, png, "image/png"));

        // A network manager reuses the TLS setup of a host's first connection for the next.
        QNetworkAccessManager network;
        QNetworkAccessManager otherNetwork;
        // Only this cache is given the server's CA certificates; the other cache relies on the
        // default authorities.
        ui::CoverCache trusting(&network, server.caCertificates());
        ui::CoverCache strict(&otherNetwork);
        const QString url = server.url(QStringLiteral("/cover.png")).toString();
        // Both requests start as Loading while the TLS handshake is still pending.
        QCOMPARE(trusting.request(url), ui::CoverCache::State::Loading);
        QCOMPARE(strict.request(url), ui::CoverCache::State::Loading);
        // A handshake on a loaded machine may take seconds.
        QTRY_COMPARE_WITH_TIMEOUT(trusting.state(url), ui::CoverCache::State::Loaded, 60000);
        // The decoded pixmap keeps the image's 30x40 size.
        QCOMPARE(trusting.pixmap(url).size(), QSize(30, 40));
        // Without the extra authority, the same URL ends Failed.
        QTRY_COMPARE_WITH_TIMEOUT(strict.state(url), ui::CoverCache::State::Failed, 60000);
    }

    void onlyHttpAndHttpsAreFetched_data()
    {
        // Tries a range of schemes, including malformed input, and whether each should reach the
        // network.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetched");
        QTest::addRow("file") << "file:///etc/passwd" << false;
        QTest::addRow("ftp") << "ftp://127.0.0.1/cover.png" << false;
        // A data URL must not be decoded locally either; it fails without a fetch.
        QTest::addRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::addRow("relative") << "/covers/1.png" << false;
        QTest::addRow("garbage") << "ht!tp://::" << false;
        // Port 1 on loopback, where no server is started, so a started fetch ends as Failed.
        QTest::addRow("http") << "http://127.0.0.1:1/cover.png" << true;
        // The scheme is matched regardless of case.
        QTest::addRow("upper-case HTTPS") << "HTTPS://127.0.0.1:1/cover.png" << true;
    }
    void onlyHttpAndHttpsAreFetched()
    {
        QFETCH(QString, url);
        QFETCH(bool, fetched);
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        // A refused URL fails at once and synchronously, without starting a fetch.
        const ui::CoverCache::State state = covers.request(url);
        QCOMPARE(covers.fetchesStarted(), fetched ? 1 : 0);
        QCOMPARE(state, fetched ? ui::CoverCache::State::Loading : ui::CoverCache::State::Failed);
        // A started fetch begins as Loading and only turns Failed when the connection fails.
        if (fetched)
            QTRY_COMPARE(covers.state(url), ui::CoverCache::State::Failed);
    }

    void failedCoverIsNotRetried()
    {
        CoverServer server;
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        const QString missing = server.url(QStringLiteral("/missing.png"));
        // coverChanged fires once when the fetch settles.
        QSignalSpy changed(&covers, &ui::CoverCache::coverChanged);
        covers.request(missing);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(covers.state(missing), ui::CoverCache::State::Failed);
        // A repeated request answers Failed straight away.
        QCOMPARE(covers.request(missing), ui::CoverCache::State::Failed);
        // Gives a stray second request time to reach the server before the count is read.
        QTest::qWait(20);
        QCOMPARE(server.requests(QStringLiteral("/missing.png")), 1);
    }

    void stalledCoverKeepsLoading()
    {
        CoverServer server;
        QNetworkAccessManager network;
        ui::CoverCache covers(&network);
        const QString stall = server.url(QStringLiteral("/stall.png"));
        // The server accepts the request and never answers.
        covers.request(stall);
        // Waits until the server has seen the request, so the Loading state below belongs to a
        // fetch in flight.
        QTRY_COMPARE(server.requests(QStringLiteral("/stall.png")), 1);
        QCOMPARE(covers.state(stall), ui::CoverCache::State::Loading);
        // Asking again while loading neither fails nor starts a second fetch.
        QCOMPARE(covers.request(stall), ui::CoverCache::State::Loading);
        QCOMPARE(covers.fetchesStarted(), 1);
    }
};

// Creates the QApplication that the widget tests need, then runs every private slot as a test.
QTEST_MAIN(BookGridTest)
#include "tst_book_grid.moc"
