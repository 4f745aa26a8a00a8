#pragma once

#include "catalog/book_catalog.h"
#include "device/pen_library.h"
#include "ui/catalog/book_card.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The catalog views' decisions: which card for which catalog state, which books
// pass the search, what each card and notice reads.
namespace ui {

// The message card for the catalog's state, or none when the books are loaded
// and the grid shows. Its button, where it has one, reloads the catalog.
std::optional<CatalogMessageModel> catalogStatus(const std::optional<CatalogSnapshot> &snapshot, bool loading,
                                                 const QString &supportEmail);

// The loaded books that pass the search text, in catalog order: those whose
// title, else id, contains the trimmed text, both compared in lower case with
// the Turkish letters a keyboard without them lacks written plainly (ç→c, ğ→g,
// ı→i, İ→i, ö→o, ş→s, ü→u), so that "sekil" finds "Şekiller" and both İ/i and
// I/ı meet. None while the catalog holds no loaded list.
QList<RemoteBook> filterBooks(const std::optional<CatalogSnapshot> &snapshot, const QString &search);

BookCardView dashboardCard(const RemoteBook &book);
BookCardView catalogCard(const RemoteBook &book);

// The note of the offline notice: none for a fresh list, the saved time (or
// nothing) for a list from the cache.
std::optional<QString> offlineNote(const std::optional<CatalogSnapshot> &snapshot);

// The dashboard below its heading: the state's card, the matching books, or
// the card for a search that matches nothing. The cards of the books whose ids
// are in `onPen` wear the pen's badge, those in `updates` the update's.
CatalogView dashboardView(const std::optional<CatalogSnapshot> &snapshot, bool loading, const QList<RemoteBook> &books,
                          const QString &supportEmail, const QSet<QString> &onPen = {},
                          const QSet<QString> &updates = {});
// The section "Katalog": every loaded book, unfiltered.
CatalogView catalogView(const std::optional<CatalogSnapshot> &snapshot, bool loading, const QString &supportEmail,
                        const QSet<QString> &onPen = {}, const QSet<QString> &updates = {});

// A pen book's display title: the catalog title of the book whose id equals the
// file name without ".bnf" (ignoring case), otherwise the file's stem.
QString titleFor(const std::optional<CatalogSnapshot> &snapshot, const PenBook &book);

} // namespace ui
