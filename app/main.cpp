#include "ui/zuvo_razuzor_app.h"

// The program takes no command-line arguments; its settings come from the
// environment (see the README).
int main(int argc, char *argv[])
{
    ZuvoRazuzorApp app(argc, argv);
    return app.run();
}
