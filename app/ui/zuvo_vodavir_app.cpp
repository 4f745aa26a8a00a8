#include "ui/zuvo_vodavir_app.h"

#include "ui/components/keyboard_focus.h"
#include "ui/pages/home_page.h"
#include "ui/pages/home_page_texts.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"

#include <QMainWindow>
#include <QScreen>
#include <QStyleFactory>
#include <QWindow>

ZuvoVodavirApp::ZuvoVodavirApp(int &argc, char **argv)
    : QApplication(argc, argv)
{
    applyAppearance(*this);
    ui::installKeyboardSupport(*this);
}

void ZuvoVodavirApp::applyAppearance(QApplication &app)
{
    QApplication::setApplicationName(ui::texts::appTitle());
    QApplication::setApplicationDisplayName(ui::texts::appTitle());
    // Fusion draws the same on every system, so the colours below hold everywhere.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(ui::colors::paletteFromScheme(ui::colors::scheme()));
    QFont font = QApplication::font();
    // Open Sans where it is installed (our Linux setup), the system's UI font elsewhere.
    // The colour emoji fonts come before the broad fallbacks, which carry
    // black-and-white forms of signs such as the warning sign.
    font.setFamilies({QStringLiteral("Open Sans"), QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI"),
                      QStringLiteral("Segoe UI Emoji"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(14);
    QApplication::setFont(font);
    app.setWindowIcon(QIcon(ui::svgPixmap(QStringLiteral(":/brand/zuvo_razuzor_icon.svg"), QSize(256, 256))));
}

ZuvoVodavirApp::Placement ZuvoVodavirApp::placement(const QRect &available, const QMargins &frame)
{
    const QRect inside = available.marginsRemoved(frame);
    const QSize room = inside.size().expandedTo(QSize(1, 1));
    const QSize size = initialSize.boundedTo(room);
    const QPoint topLeft(inside.left() + (inside.width() - size.width()) / 2,
                         inside.top() + (inside.height() - size.height()) / 2);
    return {QRect(topLeft, size), minimumSize.boundedTo(room)};
}

int ZuvoVodavirApp::run()
{
    QMainWindow window;
    window.setWindowTitle(ui::texts::appTitle());
    auto *page = new ui::HomePage;
    window.setCentralWidget(page);
    // The frame is known before the window shows where the system draws it
    // (Windows); elsewhere the window manager keeps the window on the screen.
    window.winId();
    const QScreen *screen = window.windowHandle()->screen();
    const Placement place = placement(screen->availableGeometry(), window.windowHandle()->frameMargins());
    window.setMinimumSize(place.minimum);
    window.setGeometry(place.geometry);
    window.show();
    page->start();
    return exec();
}
