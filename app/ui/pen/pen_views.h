#pragma once

#include "device/pen_library.h"
#include "models/device_info.h"
#include "ui/pen/pen_view_models.h"

#include <QSet>

#include <functional>
#include <optional>

// The pen views' decisions: the status box, the list areas of both pen
// sections and the status card, from the controller's pen fields.
namespace ui {

// The two pen sections word some of their cards differently.
enum class PenSection {
    // "Kitap Yükle" (its list area `_body`).
    PenBooks,
    // "Kalem & İçerik" (its list area `_books`).
    PenContent,
};

using TitleFor = std::function<QString(const PenBook &)>;

// A pen that needs setup but whose EBOOK folder already holds books: the
// program has set it up, and the pen writes its own book list (which ends the
// needs-setup state) only when it is next switched on.
bool setupFinishing(const std::optional<DetectedZuvoDevice> &device, const std::optional<PenLibraryResult> &library);

PenChipView penChipView(bool checking, const std::optional<DetectedZuvoDevice> &device,
                        const std::optional<PenLibraryResult> &library);

// The first of these that holds decides: a pen that needs setup and holds no
// books, no pen, a read under way (or none yet), the pen gone, a failed read,
// no books, the books. The maker's files of the catalog books in `updates`
// (ids of books with a newer edition) wear the update's mark.
ListArea<PenRowView> penListArea(PenSection section, const std::optional<DetectedZuvoDevice> &device,
                                 const std::optional<PenLibraryResult> &library, bool loading, const TitleFor &titleFor,
                                 const QSet<QString> &updates = {});

PenRowView penRow(const PenBook &book, const QString &title, bool update = false);

// The used and total space ("3.2 GB / 3.7 GB dolu • 14 kitap", the books only
// when counted); none while the size or the free space is unknown.
std::optional<CapacityView> capacityView(std::optional<qint64> freeBytes, std::optional<qint64> totalBytes,
                                         std::optional<qsizetype> books);

PenStatusCardView penStatusCard(const std::optional<DetectedZuvoDevice> &device, std::optional<qint64> freeBytes,
                                std::optional<CapacityView> capacity = std::nullopt);

PenPanelView penPanelView(PenSection section, const std::optional<DetectedZuvoDevice> &device,
                          const std::optional<PenLibraryResult> &library, bool loading, std::optional<qint64> freeBytes,
                          const TitleFor &titleFor, std::optional<qint64> totalBytes = std::nullopt,
                          const QSet<QString> &updates = {});

} // namespace ui
