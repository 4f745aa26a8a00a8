#include "ui/zuvo_vodavir_app.h"

#include <QTest>

using Placement = ZuvoVodavirApp::Placement;

Q_DECLARE_METATYPE(Placement)

class AppWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The window's content opens at 1280×800 where there is room, never larger
    // than the available area less the frame, and centred in it; its minimum
    // stays within that area too.
    void placement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<Placement>("expected");
        const QMargins frame(8, 31, 8, 8);
        QTest::addRow("1920×1080 at 100 %%, a taskbar below")
            << QRect(0, 0, 1920, 1040) << frame << Placement {QRect(320, 131, 1280, 800), QSize(960, 600)};
        QTest::addRow("1366×768 at 100 %%")
            << QRect(0, 0, 1366, 728) << frame << Placement {QRect(43, 31, 1280, 689), QSize(960, 600)};
        QTest::addRow("1920×1080 at 150 %%")
            << QRect(0, 0, 1280, 688) << frame << Placement {QRect(8, 31, 1264, 649), QSize(960, 600)};
        QTest::addRow("1920×1080 at 200 %%: the minimum gives way")
            << QRect(0, 0, 960, 516) << frame << Placement {QRect(8, 31, 944, 477), QSize(944, 477)};
        QTest::addRow("a second screen to the right, taskbar on top")
            << QRect(1920, 40, 2560, 1400) << QMargins() << Placement {QRect(2560, 340, 1280, 800), QSize(960, 600)};
        QTest::addRow("no frame known") << QRect(0, 0, 1280, 800) << QMargins()
                                        << Placement {QRect(0, 0, 1280, 800), QSize(960, 600)};
    }
    void placement()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(Placement, expected);
        const Placement got = ZuvoVodavirApp::placement(available, frame);
        QCOMPARE(got.geometry, expected.geometry);
        QCOMPARE(got.minimum, expected.minimum);
        QVERIFY(available.contains(got.geometry.marginsAdded(frame)));
    }
};

QTEST_APPLESS_MAIN(AppWindowTest)
#include "tst_app_window.moc"
