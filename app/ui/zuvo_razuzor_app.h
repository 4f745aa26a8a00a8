#pragma once

#include <QApplication>

// The application object: title "ZUVO Vodavir", the colour scheme from the one
// seed colour, the program's font and icon. Its one window shows the home page.
class ZuvoRazuzorApp : public QApplication
{
    Q_OBJECT
public:
    ZuvoRazuzorApp(int &argc, char **argv);

    // Gives any application object (a test's too) this program's look.
    static void applyAppearance(QApplication &app);
    // Opens the window and runs the event loop until it closes.
    int run();

    // The window opens at a size that shows the four-column grid.
    static constexpr QSize initialSize {1280, 800};
    static constexpr QSize minimumSize {1024, 700};
};
