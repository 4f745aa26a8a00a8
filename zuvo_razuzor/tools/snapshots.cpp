// Renders every section of the home page in every state to PNG files, for a
// person to look at: `zuvo_snapshots [output folder]` under QT_QPA_PLATFORM=offscreen.
#include "ui/components/pen_status_chip.h"
#include "ui/pages/home_page_screen.h"
#include "ui/zuvo_razuzor_app.h"

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ZuvoRazuzorApp::applyAppearance(app);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("snapshots");
    QDir().mkpath(folder);

    QNetworkAccessManager network;
    for (QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
        ui::HomePageScreen screen(&network, QStringLiteral("zuvo.example"));
        screen.resize(size);
        for (int section = 0; section < 5; ++section) {
            screen.showSection(section);
            screen.show();
            QApplication::processEvents();
            const QString name = QStringLiteral("%1/frame_s%2_%3x%4.png").arg(folder).arg(section).arg(size.width()).arg(size.height());
            screen.grab().save(name);
            QTextStream(stdout) << name << '\n';
        }
    }
    return 0;
}
