#include "ui/zuvo_vodavir_app.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using Placement = ZuvoVodavirApp::Placement;

Q_DECLARE_METATYPE(Placement)

namespace {

// The error text a request to a closed port on this machine ends with.
QString refusedConnectionText()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return QStringLiteral("no free port");
    const quint16 port = server.serverPort();
    server.close();
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10000))
        return QStringLiteral("no answer");
    const QString text = reply->errorString();
    delete reply;
    return text;
}

} // namespace

class AppWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The window's frame, title bar included, opens centred in the available
    // area around content of 1280×800; where that does not fit, maximized, and
    // never larger than the area should it be restored. The frame is assumed
    // a title bar high while the window manager has not told it.
    void placement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<Placement>("expected");
        const QMargins frame(8, 31, 8, 8);
        QTest::addRow("1920×1080 at 100 %%, a taskbar below")
            << QRect(0, 0, 1920, 1040) << frame
            << Placement {QPoint(312, 100), QSize(1280, 800), QSize(960, 600), false};
        QTest::addRow("1920×1080 at 100 %%, the frame not known yet")
            << QRect(0, 0, 1920, 1040) << QMargins()
            << Placement {QPoint(320, 104), QSize(1280, 800), QSize(960, 600), false};
        QTest::addRow("1366×768 at 100 %%: maximized")
            << QRect(0, 0, 1366, 728) << frame << Placement {QPoint(35, 0), QSize(1280, 689), QSize(960, 600), true};
        QTest::addRow("1366×768, the frame not known yet")
            << QRect(0, 0, 1366, 728) << QMargins()
            << Placement {QPoint(43, 0), QSize(1280, 696), QSize(960, 600), true};
        QTest::addRow("1920×1080 at 150 %%: maximized")
            << QRect(0, 0, 1280, 688) << frame << Placement {QPoint(0, 0), QSize(1264, 649), QSize(960, 600), true};
        QTest::addRow("1920×1080 at 200 %%: the minimum gives way")
            << QRect(0, 0, 960, 516) << frame << Placement {QPoint(0, 0), QSize(944, 477), QSize(944, 477), true};
        QTest::addRow("1280×800: no room for the title bar")
            << QRect(0, 0, 1280, 800) << QMargins(1, 24, 1, 1)
            << Placement {QPoint(0, 0), QSize(1278, 775), QSize(960, 600), true};
        QTest::addRow("a second screen to the right, taskbar on top")
            << QRect(1920, 40, 2560, 1400) << frame
            << Placement {QPoint(2552, 320), QSize(1280, 800), QSize(960, 600), false};
    }
    void placement()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(Placement, expected);
        const Placement got = ZuvoVodavirApp::placement(available, frame);
        QCOMPARE(got.framePosition, expected.framePosition);
        QCOMPARE(got.size, expected.size);
        QCOMPARE(got.minimum, expected.minimum);
        QCOMPARE(got.maximized, expected.maximized);
        const QMargins counted = frame.isNull() ? ZuvoVodavirApp::assumedFrame : frame;
        QVERIFY(available.contains(QRect(got.framePosition, got.size.grownBy(counted))));
    }

    // Qt's own messages, which the dialogs show as details, read Turkish; without
    // its translations Qt says "Connection refused".
    void qtSpeaksTurkish()
    {
        QCOMPARE(refusedConnectionText(), QStringLiteral("Connection refused"));
        QVERIFY2(ZuvoVodavirApp::loadQtTranslations(*QCoreApplication::instance()),
                 "Qt's Turkish translations are missing (Debian: qt6-translations-l10n)");
        QCOMPARE(refusedConnectionText(), QStringLiteral("Bağlantı reddedildi"));
    }
};

QTEST_GUILESS_MAIN(AppWindowTest)
#include "tst_app_window.moc"
