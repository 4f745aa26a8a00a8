#include "ui/zuvo_vodavir_app.h"

#include "platform/diagnostics.h"
#include "ui/frame/frame_texts.h"
#include "ui/page/home_page.h"
#include "ui/theme/colors.h"
#include "ui/theme/icons.h"
#include "ui/widgets/keyboard_focus.h"

#include <QLibraryInfo>
#include <QMainWindow>
#include <QScreen>
#include <QStyleFactory>
#include <QTranslator>
#include <QWindow>

ZuvoVodavirApp::ZuvoVodavirApp(int &argc, char **argv)
    : QApplication(argc, argv)
{
    applyAppearance(*this);
    ui::installKeyboardSupport(*this);
    if (!loadQtTranslations(*this))
        diagnostic(QStringLiteral("ZuvoVodavirApp"), QStringLiteral("Qt'nin Türkçe çevirileri yüklenemedi"));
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

bool ZuvoVodavirApp::loadQtTranslations(QCoreApplication &app)
{
    // Beside the program where the Windows deployment puts them, else where Qt keeps them.
    const QStringList folders {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    auto *translator = new QTranslator(&app);
    for (const QString &folder : folders) {
        if (translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qt"), QStringLiteral("_"),
                             folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

ZuvoVodavirApp::Placement ZuvoVodavirApp::placement(const QRect &available, const QMargins &frame)
{
    const QMargins counted = frame.isNull() ? assumedFrame : frame;
    const QSize room = available.marginsRemoved(counted).size().expandedTo(QSize(1, 1));
    const QSize size = initialSize.boundedTo(room);
    const QSize framed = size.grownBy(counted);
    const QPoint topLeft(available.left() + (available.width() - framed.width()) / 2,
                         available.top() + (available.height() - framed.height()) / 2);
    return {topLeft, size, minimumSize.boundedTo(room), size != initialSize};
}

namespace {

// Centres the window again by its real frame once the window manager has
// drawn it: on X11 the frame is known only after the window is shown.
class FramePlacer : public QObject
{
public:
    FramePlacer(QWidget *window, const QMargins &counted)
        : QObject(window)
        , m_window(window)
        , m_counted(counted)
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWindow *handle = m_window->windowHandle();
        if (watched == handle && (event->type() == QEvent::Expose || event->type() == QEvent::Move)) {
            const QMargins frame = handle->frameMargins();
            if (!frame.isNull()) {
                if (frame != m_counted && m_window->windowState() == Qt::WindowNoState) {
                    const auto place = ZuvoVodavirApp::placement(handle->screen()->availableGeometry(), frame);
                    m_window->resize(place.size);
                    handle->setFramePosition(place.framePosition);
                }
                handle->removeEventFilter(this);
                deleteLater();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    QMargins m_counted;
};

} // namespace

int ZuvoVodavirApp::run()
{
    QMainWindow window;
    window.setWindowTitle(ui::texts::appTitle());
    auto *page = new ui::HomePage;
    window.setCentralWidget(page);
    // The frame is known before the window shows where the system draws it
    // (Windows); elsewhere the window manager tells it once it has drawn it.
    window.winId();
    QWindow *handle = window.windowHandle();
    const QMargins frame = handle->frameMargins();
    const Placement place = placement(handle->screen()->availableGeometry(), frame);
    window.setMinimumSize(place.minimum);
    window.resize(place.size);
    handle->setFramePosition(place.framePosition);
    if (place.maximized) {
        window.showMaximized();
    } else {
        new FramePlacer(&window, frame.isNull() ? assumedFrame : frame);
        window.show();
    }
    page->start();
    return exec();
}
