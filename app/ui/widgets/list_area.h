#pragma once

#include "ui/widgets/catalog_message.h"

#include <QList>

#include <variant>

namespace ui {

// A list area: a message card, or a list of items.
template <typename Item>
using ListArea = std::variant<CatalogMessageModel, QList<Item>>;

} // namespace ui
