/*
 * Turns the controller's pen state (the detected device, the result of reading the pen's library,
 * a loading flag, free and total bytes, and the ids of books with a newer edition) into the plain
 * view values of the status box, both pen sections' list areas and the status card. The functions
 * only read their arguments and return values, so the widgets can redraw from the result alone.
 * `setupFinishing` is checked by the chip, the list area and the panel, so a pen whose books are
 * already in place reads as set up while the device still reports that it needs setup.
 * `penPanelView` ties the rest together: it picks the notice strip, builds the status card only
 * for the content section and counts updates only when the list area holds rows.
 */
#include "ui/pen/pen_views.h"

#include "install/pen_installer.h"
#include "platform/drive_list.h"
#include "ui/catalog/catalog_texts.h"
#include "ui/pen/pen_texts.h"

#include <algorithm>

namespace ui {

// True only when the device needs setup and the library was read with at least one book; a
// missing, failed, not yet read or empty library keeps the plain needs-setup state.
bool setupFinishing(const std::optional<DetectedZuvoDevice> &device, const std::optional<PenLibraryResult> &library)
{
    if (!device || !device->needsSetup() || !library)
        return false;
    const auto *loaded = std::get_if<PenLibraryLoaded>(&*library);
    return loaded && !loaded->books.isEmpty();
}

PenChipView penChipView(bool checking, const std::optional<DetectedZuvoDevice> &device,
                        const std::optional<PenLibraryResult> &library)
{
    PenChipView view;
    // Set before the branches, so `penPresent` stays true during a check while a pen is attached.
    view.penPresent = device.has_value();
    // The first case that holds sets the line and tone: a check overrides everything, and the
    // finishing case comes before needs-setup so that it wins over it.
    if (checking) {
        view.statusLine = QStringLiteral("Kontrol ediliyor…");
        view.tone = PenStatusTone::Checking;
    } else if (setupFinishing(device, library)) {
        // Dereferencing `device` is fine here, as `setupFinishing` returns true only when a device
        // is present.
        view.statusLine =
            QStringLiteral("Kurulum tamamlandı") + texts::factSeparator() + platform::shownRoot(device->root);
        view.tone = PenStatusTone::Connected;
    } else if (device && device->needsSetup()) {
        view.statusLine = QStringLiteral("⚠️ Kurulum gerekli • ") + platform::shownRoot(device->root);
        view.tone = PenStatusTone::NeedsSetup;
    } else if (device) {
        view.statusLine = device->info.deviceId + texts::factSeparator() + platform::shownRoot(device->root);
        view.tone = PenStatusTone::Connected;
    } else {
        view.statusLine = QStringLiteral("Bağlı değil");
        view.tone = PenStatusTone::NotConnected;
    }
    return view;
}

// The title comes from the caller; the row is marked unlisted when the book's `listed` flag is
// false.
PenRowView penRow(const PenBook &book, const QString &title, bool update)
{
    return {title, texts::penBookFacts(book.name, book.size, book.bookId), !book.listed, update};
}

namespace {

// The no-pen card; a missing device always passes true, while a missing library shows the subtitle
// only in "Kitap Yükle".
CatalogMessageModel notConnected(bool withSubtitle)
{
    CatalogMessageModel card;
    card.icon = IconKind::UsbOff;
    card.title = QStringLiteral("Kalem bağlı değil");
    if (withSubtitle)
        card.subtitle = QStringLiteral("Kalemdeki kitapları görmek için kalemi USB ile bağla.");
    return card;
}

} // namespace

ListArea<PenRowView> penListArea(PenSection section, const std::optional<DetectedZuvoDevice> &device,
                                 const std::optional<PenLibraryResult> &library, bool loading, const TitleFor &titleFor,
                                 const QSet<QString> &updates)
{
    const bool penBooks = section == PenSection::PenBooks;
    CatalogMessageModel card;
    // Needs-setup is checked before the loading state, so a read under way does not hide the setup
    // card; a pen in the finishing state falls through and shows its books.
    if (device && device->needsSetup() && !setupFinishing(device, library)) {
        card.icon = IconKind::Build;
        if (penBooks) {
            card.title = QStringLiteral("⚠️ Kalem kurulum gerektiriyor");
            card.subtitle = QStringLiteral(
                "Kalem biçimlendirilmiş görünüyor. Kitapları yeniden yüklemek için \"Fabrika Ayarlarına Dön\"ü "
                "çalıştır.");
            // Only the "Kitap Yükle" card carries the factory reset action; the "Kalem & İçerik"
            // card has none.
            card.action = MessageAction::FactoryReset;
            card.actionLabel = QStringLiteral("Fabrika Ayarlarına Dön");
        } else {
            card.title = QStringLiteral("Kitap listesi kurulumdan sonra görünecek");
            card.subtitle = QStringLiteral(
                "Aşağıdaki \"Fabrika Ayarlarına Dön\" klasörleri oluşturur ve kitapları yeniden yükler.");
        }
        return card;
    }
    if (!device)
        return notConnected(true);
    // An empty `library` means no read has finished yet; both that and a read under way show the
    // loading card, even when an older result is still held.
    if (loading || !library) {
        card.title = QStringLiteral("Kalem okunuyor…");
        card.loading = true;
        return card;
    }
    // A missing library is shown like an unplugged pen.
    if (std::holds_alternative<PenLibraryMissing>(*library))
        return notConnected(penBooks);
    if (const auto *error = std::get_if<PenLibraryError>(&*library)) {
        card.icon = IconKind::Error;
        card.isError = true;
        card.title = QStringLiteral("Kalem okunamadı");
        card.detail = error->message;
        card.action = MessageAction::Retry;
        return card;
    }
    const QList<PenBook> &books = std::get<PenLibraryLoaded>(*library).books;
    if (books.isEmpty()) {
        card.icon = IconKind::MenuBook;
        card.title = QStringLiteral("Kalemde kitap yok");
        if (penBooks) {
            card.subtitle = QStringLiteral("Katalogdan kitap ekleyebilirsin.");
            card.action = MessageAction::AddFromCatalog;
            card.actionLabel = QStringLiteral("Katalogdan Kitap Ekle");
        }
        return card;
    }
    // The files that installing those books writes, which an update replaces.
    QSet<QString> updated;
    for (const QString &id : updates)
        updated.insert(PenInstaller::fileName(id).toLower());
    QList<PenRowView> rows;
    rows.reserve(books.size());
    // Rows keep the order of the pen's book list, and `titleFor` is called once per book.
    for (const PenBook &book : books)
        rows.append(penRow(book, titleFor(book), updated.contains(book.name.toLower())));
    return rows;
}

std::optional<CapacityView> capacityView(std::optional<qint64> freeBytes, std::optional<qint64> totalBytes,
                                         std::optional<qsizetype> books)
{
    // A zero or negative total would divide by zero below, so it gives no bar, like an unknown
    // size.
    if (!freeBytes || !totalBytes || *totalBytes <= 0)
        return std::nullopt;
    // The free space is this user's share; what the system keeps back counts as used.
    const qint64 free = std::clamp(*freeBytes, qint64(0), *totalBytes);
    const qint64 used = *totalBytes - free;
    CapacityView view;
    view.used = double(used) / double(*totalBytes);
    view.text =
        texts::capacitySize(used) + QStringLiteral(" / ") + texts::capacitySize(*totalBytes) + QStringLiteral(" dolu");
    if (books)
        view.text += texts::factSeparator() + QString::number(*books) + QStringLiteral(" kitap");
    // Under a tenth free: free < total / 10, rounded up so that it cannot overflow.
    view.low = free < (*totalBytes - 1) / 10 + 1;
    return view;
}

PenStatusCardView penStatusCard(const std::optional<DetectedZuvoDevice> &device, std::optional<qint64> freeBytes,
                                std::optional<CapacityView> capacity)
{
    PenStatusCardView view;
    view.connected = device.has_value();
    if (device) {
        // The capacity is kept only with a device; without one the card has the hint and no bar,
        // whatever was passed.
        view.capacity = std::move(capacity);
        view.heading = QStringLiteral("Kalem Bağlı");
        view.lines = {texts::infoLine(QStringLiteral("Model"), device->info.model),
                      texts::infoLine(QStringLiteral("Sürücü"), platform::shownRoot(device->root)),
                      texts::infoLine(QStringLiteral("Boş alan"), texts::freeSpaceText(freeBytes))};
    } else {
        view.heading = QStringLiteral("Kalem Bağlı Değil");
        view.lines = {QStringLiteral("Kalemi USB ile bağlayın.")};
    }
    return view;
}

PenPanelView penPanelView(PenSection section, const std::optional<DetectedZuvoDevice> &device,
                          const std::optional<PenLibraryResult> &library, bool loading, std::optional<qint64> freeBytes,
                          const TitleFor &titleFor, std::optional<qint64> totalBytes, const QSet<QString> &updates)
{
    PenPanelView view;
    view.refreshShown = device.has_value();
    // Follows `loading` alone, even without a pen, when the button is hidden anyway.
    view.refreshEnabled = !loading;
    // SetupFinishing shows in both sections, SetupNeeded only in "Kalem & İçerik"; "Kitap Yükle"
    // relies on its list card for the setup warning.
    if (setupFinishing(device, library))
        view.notice = PenNotice::SetupFinishing;
    else if (section == PenSection::PenContent && device && device->needsSetup())
        view.notice = PenNotice::SetupNeeded;
    if (section == PenSection::PenContent) {
        // The book count reaches the capacity text only after a successful read; otherwise the
        // line leaves out "kitap".
        const auto *loaded = library ? std::get_if<PenLibraryLoaded>(&*library) : nullptr;
        const std::optional<qsizetype> books = loaded ? std::optional(loaded->books.size()) : std::nullopt;
        view.status = penStatusCard(device, freeBytes, capacityView(freeBytes, totalBytes, books));
    }
    view.list = penListArea(section, device, library, loading, titleFor, updates);
    // Any card (no pen, loading, error, no books) keeps the count at zero; the count is of the ids
    // passed, not of rows that matched one.
    if (section == PenSection::PenBooks && std::holds_alternative<QList<PenRowView>>(view.list))
        view.updates = int(updates.size());
    return view;
}

} // namespace ui
