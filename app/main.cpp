#include "platform/error_dialogs.h"
#include "ui/zuvo_razuzor_app.h"

// The program takes no command-line arguments; its settings come from the
// environment (see the README).
int main(int argc, char *argv[])
{
    platform::silenceDriveErrorDialogs();
    ZuvoRazuzorApp app(argc, argv);
    return app.run();
}
