#pragma once

#include "ui/widgets/list_area.h"

#include <QString>

#include <optional>

// What a catalog card and the catalog section show, as plain values: the
// decision functions build them, the widgets only draw them.
namespace ui {

// One cell of a catalog grid.
struct BookCardView
{
    // The catalog book's id: a card's check belongs to its book.
    QString bookId;
    QString title;
    // The catalog card's facts line (the dashboard card has none).
    QString facts;
    std::optional<QString> coverUrl;
    // The connected pen already holds the book: the card wears a badge.
    bool onPen = false;
    // The pen holds an older edition: the badge says so instead.
    bool update = false;

    friend bool operator==(const BookCardView &, const BookCardView &) = default;
};

struct CatalogView
{
    // The offline notice: none when the list is fresh; its note (possibly empty)
    // when it came from the cache.
    std::optional<QString> offlineNote;
    ListArea<BookCardView> body;
    bool refreshEnabled = true;

    friend bool operator==(const CatalogView &, const CatalogView &) = default;
};

} // namespace ui
