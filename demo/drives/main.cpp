// Lays out the demo's simulated drives (a pen on E:, a plain stick on D:) in a
// folder for ZUVO_DRIVES_DIR.
#include "demo_drives.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <stdexcept>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zuvo_demo_drives"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lays out the ZUVO Vodavir demo's simulated drives in an empty folder."));
    parser.addHelpOption();
    const QCommandLineOption freshOption(
        QStringLiteral("fresh-pen"),
        QStringLiteral("A freshly formatted pen that needs setup instead of one with books."));
    parser.addOption(freshOption);
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The folder to fill; missing or empty."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    const QString folder = parser.positionalArguments().first();
    try {
        demo::layOutDrives(folder, parser.isSet(freshOption) ? demo::PenState::Fresh : demo::PenState::Stocked);
    } catch (const std::runtime_error &error) {
        QTextStream(stderr) << "DemoDrives: " << error.what() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "DemoDrives: pen at " << demo::penRoot(folder) << Qt::endl;
    return 0;
}
