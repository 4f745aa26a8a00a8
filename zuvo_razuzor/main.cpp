/*
 * Starts the application and shows an empty 1280x800 main window, running the Qt event loop until
 * it closes.
 */
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZUVO Vodavir"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ZUVO Vodavir"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
