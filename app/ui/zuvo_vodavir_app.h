#pragma once

#include <QApplication>
#include <QMargins>
#include <QRect>

// The application object: title "ZUVO Vodavir", the colour scheme from the one
// seed colour, the program's font and icon, and keyboard support. Its one
// window shows the home page.
class ZuvoVodavirApp : public QApplication
{
    Q_OBJECT
public:
    ZuvoVodavirApp(int &argc, char **argv);

    // Gives any application object (a test's too) this program's look.
    static void applyAppearance(QApplication &app);
    // Opens the window and runs the event loop until it closes.
    int run();

    // Loads Qt's Turkish translations of its own texts (its network and file
    // errors, which reach the user as details) from Qt's translations folder:
    // Debian's qt6-translations-l10n, or beside the program on Windows. Our own
    // texts are Turkish already. False when they could not be loaded.
    static bool loadQtTranslations(QCoreApplication &app);

    // The window's content opens at a size that shows the four-column grid.
    static constexpr QSize initialSize {1280, 800};
    // Small enough for a 1366×768 screen at 100 % and a 1920×1080 one at 150 %
    // (1280×720 logical pixels), each less a taskbar and the title bar. Below
    // the page's own minimum the page scrolls.
    static constexpr QSize minimumSize {960, 600};
    // The frame counted before the window manager tells it (X11 tells it only
    // once the window is shown): a title bar of a common height.
    static constexpr QMargins assumedFrame {0, 32, 0, 0};

    // Where the window opens: its frame (the title bar included, `assumedFrame`
    // when `frame` is not known yet) centred in the screen's available area,
    // around content of `initialSize`. A screen whose area cannot hold that
    // opens the window maximized, its content as large as the area allows
    // should it be restored; the minimum size, too, stays within the area.
    struct Placement
    {
        QPoint framePosition;
        QSize size;
        QSize minimum;
        bool maximized;

        friend bool operator==(const Placement &, const Placement &) = default;
    };
    static Placement placement(const QRect &available, const QMargins &frame);
};
