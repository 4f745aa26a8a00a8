/*
 * Tests the zuvo wave banner as a widget and through its WavePainter. One part checks the layout
 * of the slogan beside a pen status chip at several widths. Another checks the geometry and
 * colours of the painted wave. A third checks the caching that renders the wave again only when
 * the size changes. The layout test shows a real window and waits for it to be exposed.
 */
#include "ui/frame/zuvo_wave_banner.h"
#include "ui/pen/pen_status_chip.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_tool_tip.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

class WaveBannerTest : public QObject
{
    Q_OBJECT

private slots:
    // The slogan and the pen status share the banner: wide enough, both show
    // whole; narrower, each is cut with "…" and tells its whole text as a
    // tooltip, and the two never overlap.
    void textsElideInsteadOfOverlapping_data()
    {
        // cut says whether at least one of the two texts must be elided.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("cut");
        const QString shortStatus = QStringLiteral("E-ZUVO-PEN • E:\\");
        // A status long enough to force elision even in the wide window.
        const QString longStatus =
            QStringLiteral("E-ZUVO-PEN • /media/kullanici/ZUVO KALEM 2024/ikinci bölüm/çok uzun bir yol/");
        QTest::addRow("wide window") << 1030 << shortStatus << false;
        QTest::addRow("narrow window") << 500 << shortStatus << true;
        QTest::addRow("a long drive path") << 1030 << longStatus << true;
    }
    void textsElideInsteadOfOverlapping()
    {
        QFETCH(int, width);
        QFETCH(QString, status);
        QFETCH(bool, cut);
        // The chip becomes the banner's trailing widget, so its ElidedLabel is found as the chip's
        // child.
        auto *chip = new ui::PenStatusChip;
        chip->setView({true, status, ui::PenStatusTone::Connected});
        const QString slogan = QStringLiteral("Kalemini bağla, kitabını seç, tek tıkla yükle.");
        ui::ZuvoWaveBanner banner(120, QStringLiteral("ZUVO Vodavir"), slogan, chip);
        banner.resize(width, 120);
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));

        ui::ElidedLabel *line = chip->findChild<ui::ElidedLabel *>();
        ui::ElidedLabel *subtitle = nullptr;
        // The slogan label is picked among the banner's ElidedLabels by its full text.
        for (ui::ElidedLabel *label : banner.findChildren<ui::ElidedLabel *>())
            if (label->fullText() == slogan)
                subtitle = label;
        QVERIFY(line && subtitle);
        QCOMPARE(line->isElided() || subtitle->isElided(), cut);
        for (ui::ElidedLabel *label : {line, subtitle}) {
            // An elided label carries its whole text as a plain tooltip and has none otherwise;
            // its accessible name is always the whole text.
            QCOMPARE(label->toolTip(), label->isElided() ? ui::plainToolTip(label->fullText()) : QString());
            QCOMPARE(label->accessibleName(), label->fullText());
            if (label->isElided())
                QVERIFY(label->text().contains(QStringLiteral("…")));
        }
        // The slogan's box in banner coordinates must end left of the chip, and the chip must end
        // inside the banner's width.
        const QRect sloganBox(subtitle->mapTo(&banner, QPoint(0, 0)), subtitle->size());
        QVERIFY(sloganBox.right() < chip->geometry().left());
        QVERIFY(chip->geometry().right() < banner.width());
    }

    // The lower edge at width 1000 and the banner's height 120.
    void waveEdge_data()
    {
        QTest::addColumn<QPointF>("point");
        // For the height 120, the y values 84, 93.6 and 100.8 are 0.70, 0.78 and 0.84 of it.
        QTest::addRow("right end") << QPointF(1000, 84);
        QTest::addRow("between the curves") << QPointF(280, 93.6);
        QTest::addRow("left end") << QPointF(0, 100.8);
    }
    void waveEdge()
    {
        QFETCH(QPointF, point);
        const QPainterPath path = ui::WavePainter::wavePath(QSizeF(1000, 120));
        bool found = false;
        // The end points: line targets, and the third element of each cubic.
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            // QPainterPath stores a cubic as a CurveToElement followed by two CurveToDataElements,
            // so the end point sits two places after the CurveTo.
            const bool curveEnd = i >= 2 && path.elementAt(i - 2).type == QPainterPath::CurveToElement;
            const bool endPoint =
                e.type == QPainterPath::LineToElement || e.type == QPainterPath::MoveToElement || curveEnd;
            // The match must be exact within 1e-9, so the points are checked as the path computes
            // them.
            if (endPoint && qAbs(e.x - point.x()) < 1e-9 && qAbs(e.y - point.y()) < 1e-9)
                found = true;
        }
        QVERIFY2(found, "the wave's edge does not pass this end point");
    }

    // Filled above the edge, the page showing below it, sheen over both.
    void paintsWaveAndSheen()
    {
        QImage image(1000, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        // The base colour 0xFF8A65 is painted over black across the whole 1000×120 image.
        ui::WavePainter(QColor(0xFF, 0x8A, 0x65)).paint(painter, QSizeF(1000, 120));
        painter.end();
        const QColor topLeft = image.pixelColor(2, 2);
        const QColor wave = image.pixelColor(990, 60);
        const QColor belowEdge = image.pixelColor(2, 115);
        // The sheen lightens the wave at the top left, not at the bottom right.
        QVERIFY(topLeft.blue() > 0x65 + 20);
        QCOMPARE(wave.red(), 0xFF);
        // At the right, away from the sheen, the wave keeps its base colour within 3 per channel.
        QVERIFY(qAbs(wave.blue() - 0x65) <= 3);
        // Below the edge only the faint sheen lies over the page.
        QVERIFY(belowEdge.red() < 0x40 && belowEdge.red() == belowEdge.blue());
    }

    // grab renders without showing the window. A second grab at the same size reuses the rendered
    // wave, a new width renders it again, and the height stays at 120.
    void repaintsOnlyForANewSize()
    {
        auto *trailing = new QLabel(QStringLiteral("chip"));
        ui::ZuvoWaveBanner banner(120, QStringLiteral("ZUVO Vodavir"), QStringLiteral("slogan"), trailing);
        banner.resize(800, 120);
        banner.grab();
        QCOMPARE(banner.waveRenders(), 1);
        banner.grab();
        QCOMPARE(banner.waveRenders(), 1);

        banner.resize(900, 120);
        banner.grab();
        QCOMPARE(banner.waveRenders(), 2);
        QCOMPARE(banner.height(), 120);
    }

    void shouldRepaintComparesColours()
    {
        const ui::WavePainter orange(QColor(0xFF, 0x8A, 0x65));
        // Equal colours need no repaint, and a difference of one in blue does.
        QVERIFY(!ui::WavePainter(QColor(0xFF, 0x8A, 0x65)).shouldRepaint(orange));
        QVERIFY(ui::WavePainter(QColor(0xFF, 0x8A, 0x66)).shouldRepaint(orange));
    }
};

QTEST_MAIN(WaveBannerTest)
#include "tst_wave_banner.moc"
