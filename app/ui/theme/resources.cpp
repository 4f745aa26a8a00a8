#include "ui/theme/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be expanded outside any namespace.
static void initAssets()
{
    Q_INIT_RESOURCE(assets);
#ifdef ZUVO_ICONS_FROM_PNG
    Q_INIT_RESOURCE(asset_pngs);
#endif
}

namespace ui {

void ensureResources()
{
    static const bool done = [] {
        initAssets();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace ui
