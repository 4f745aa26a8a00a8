#include "platform/error_dialogs.h"
#include "platform/settings.h"
#include "platform/support_log.h"
#include "ui/zuvo_vodavir_app.h"

// The program takes no command-line arguments; its settings come from the
// environment (see the README).
int main(int argc, char *argv[])
{
    platform::silenceDriveErrorDialogs();
    // Before anything else, so that the settings' own complaints are in the log too.
    platform::installSupportLog(
        platform::supportLogFolder(platform::dataFolderBase(QProcessEnvironment::systemEnvironment())));
    ZuvoVodavirApp app(argc, argv);
    return app.run();
}
