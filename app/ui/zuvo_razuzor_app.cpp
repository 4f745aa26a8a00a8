#include "ui/zuvo_razuzor_app.h"

#include "ui/pages/home_page.h"
#include "ui/pages/home_page_texts.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"

#include <QMainWindow>
#include <QStyleFactory>

ZuvoRazuzorApp::ZuvoRazuzorApp(int &argc, char **argv)
    : QApplication(argc, argv)
{
    applyAppearance(*this);
}

void ZuvoRazuzorApp::applyAppearance(QApplication &app)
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

int ZuvoRazuzorApp::run()
{
    QMainWindow window;
    window.setWindowTitle(ui::texts::appTitle());
    window.setMinimumSize(minimumSize);
    window.resize(initialSize);
    auto *page = new ui::HomePage;
    window.setCentralWidget(page);
    window.show();
    page->start();
    return exec();
}
