#pragma once

namespace ui {

// Registers the program's compiled-in assets; the widget library is static,
// so nothing does it before the first icon is drawn. Safe to call often.
void ensureResources();

} // namespace ui
