/*
 * Turns the controller's catalog snapshot into what the dashboard and catalog sections show: a
 * status card while the catalog loads or when it brought no books, otherwise book cards, each
 * marked with whether its id is on the pen, plus a note when the snapshot came from the cache.
 * Search folds both the text and the query twice, locale-independently and the Turkish way, and a
 * book matches when either fold of its title or id contains the same fold of the query. File names
 * of pen books are mapped back to catalog titles by id.
 */
#include "ui/pages/home_page_catalog_views.h"

#include "ui/pages/home_page_texts.h"

namespace ui {

namespace {

// Null unless a snapshot exists and its result is the loaded list; callers read null as nothing to
// list.
const QList<RemoteBook> *loadedBooks(const std::optional<CatalogSnapshot> &snapshot)
{
    if (!snapshot)
        return nullptr;
    const auto *loaded = std::get_if<BookListLoaded>(&snapshot->result);
    return loaded ? &loaded->books : nullptr;
}

} // namespace

std::optional<CatalogMessageModel> catalogStatus(const std::optional<CatalogSnapshot> &snapshot, bool loading,
                                                 const QString &supportEmail)
{
    CatalogMessageModel card;
    // A missing snapshot counts as loading, so the spinner shows before the first load ends.
    if (loading || !snapshot) {
        card.title = QStringLiteral("Kitaplar yükleniyor…");
        card.loading = true;
        return card;
    }
    return std::visit(
        [&](const auto &result) -> std::optional<CatalogMessageModel> {
            using Kind = std::decay_t<decltype(result)>;
            if constexpr (std::is_same_v<Kind, BookListLoaded>) {
                // No card: the caller shows the books instead.
                return std::nullopt;
            } else if constexpr (std::is_same_v<Kind, BookListEmpty>) {
                card.icon = IconKind::MenuBook;
                card.title = QStringLiteral("Henüz kitap yok");
                card.subtitle = QStringLiteral("Yeni kitaplar eklendiğinde burada görünecek.");
                card.action = MessageAction::Retry;
                card.actionLabel = QStringLiteral("Yenile");
                return card;
            } else if constexpr (std::is_same_v<Kind, BookListNetworkError>) {
                card.icon = IconKind::WifiOff;
                card.isError = true;
                card.title = QStringLiteral("Sunucuya ulaşılamadı");
                card.subtitle = QStringLiteral("İnternet bağlantını kontrol edip tekrar dene.");
                card.detail = result.message;
                card.action = MessageAction::Retry;
                return card;
            } else {
                card.icon = IconKind::Error;
                card.isError = true;
                card.title = QStringLiteral("Bir sorun oluştu");
                card.subtitle = texts::formatErrorSubtitle(supportEmail);
                card.detail = result.message;
                card.action = MessageAction::Retry;
                return card;
            }
        },
        snapshot->result);
}

namespace {

// Lower-cases `text` after mapping İ to i and, the Turkish way, I to ı. The
// locale-independent fold also drops combining dots above, which lower-casing
// leaves after an i and decomposed text carries after an I.
QString fold(const QString &text, bool turkish)
{
    // Each step copies only a text that it changes.
    QString folded = text;
    folded.replace(QChar(0x0130), u'i');
    if (turkish)
        folded.replace(u'I', QChar(0x0131));
    folded = std::move(folded).toLower();
    if (!turkish)
        folded.remove(QChar(0x0307));
    return folded;
}

bool foundIn(const QString &text, const SearchKey &key)
{
    if (fold(text, false).contains(key.plain))
        return true;
    // The Turkish fold differs only where a capital I stands, in the text or in the key.
    if (key.turkish == key.plain && !text.contains(u'I'))
        return false;
    // Example: text "KIRMIZI" and query "kır". The plain fold gives "kirmizi", which lacks "kır";
    // the text holds an I, so the Turkish fold "kırmızı" is tried and matches.
    return fold(text, true).contains(key.turkish);
}

} // namespace

SearchKey searchKey(const QString &text)
{
    // Trimming makes a query of spaces an empty key, which matches every book.
    const QString trimmed = text.trimmed();
    return {fold(trimmed, false), fold(trimmed, true)};
}

bool matchesSearch(const RemoteBook &book, const SearchKey &key)
{
    return key.plain.isEmpty() || foundIn(book.title, key) || foundIn(book.id, key);
}

QList<RemoteBook> filterBooks(const std::optional<CatalogSnapshot> &snapshot, const QString &search)
{
    const QList<RemoteBook> *books = loadedBooks(snapshot);
    if (!books)
        return {};
    const SearchKey key = searchKey(search);
    // An empty key returns the loaded list as is, with no per-book test.
    if (key.plain.isEmpty())
        return *books;
    QList<RemoteBook> passing;
    for (const RemoteBook &book : *books)
        if (matchesSearch(book, key))
            passing.append(book);
    return passing;
}

BookCardView dashboardCard(const RemoteBook &book)
{
    return {book.id, book.title, QString(), book.coverUrl};
}

BookCardView catalogCard(const RemoteBook &book)
{
    return {book.id, book.title, texts::catalogFacts(book.age, book.language, book.sizeMb), book.coverUrl};
}

std::optional<QString> offlineNote(const std::optional<CatalogSnapshot> &snapshot)
{
    if (!snapshot || !snapshot->fromCache)
        return std::nullopt;
    // A cached snapshot without a save time still gets a note, an empty one, rather than none.
    return snapshot->savedAt ? texts::savedAtNote(*snapshot->savedAt) : QString();
}

CatalogView dashboardView(const std::optional<CatalogSnapshot> &snapshot, bool loading, const QList<RemoteBook> &books,
                          const QString &supportEmail, const QSet<QString> &onPen)
{
    CatalogView view;
    view.offlineNote = offlineNote(snapshot);
    if (auto status = catalogStatus(snapshot, loading, supportEmail)) {
        view.body = *status;
    } else if (!books.isEmpty()) {
        QList<BookCardView> cards;
        cards.reserve(books.size());
        for (const RemoteBook &book : books) {
            cards.append(dashboardCard(book));
            cards.last().onPen = onPen.contains(book.id);
        }
        view.body = cards;
    } else {
        CatalogMessageModel none;
        none.icon = IconKind::SearchOff;
        none.title = QStringLiteral("Aramana uygun kitap yok");
        view.body = none;
    }
    return view;
}

CatalogView catalogView(const std::optional<CatalogSnapshot> &snapshot, bool loading, const QString &supportEmail,
                        const QSet<QString> &onPen)
{
    CatalogView view;
    view.offlineNote = offlineNote(snapshot);
    view.refreshEnabled = !loading;
    if (auto status = catalogStatus(snapshot, loading, supportEmail)) {
        view.body = *status;
    } else {
        QList<BookCardView> cards;
        // catalogStatus returns none only for a loaded list, so the pointer is not null here.
        const QList<RemoteBook> &books = *loadedBooks(snapshot);
        cards.reserve(books.size());
        for (const RemoteBook &book : books) {
            cards.append(catalogCard(book));
            cards.last().onPen = onPen.contains(book.id);
        }
        view.body = cards;
    }
    return view;
}

QString titleFor(const std::optional<CatalogSnapshot> &snapshot, const PenBook &book)
{
    // The extension is dropped case-insensitively: "ABC.BNF" gives the key "abc", which matches
    // the catalog id "Abc". With no match or no loaded catalog, the file's stem is shown.
    QString key = book.name;
    if (key.toLower().endsWith(QLatin1String(".bnf")))
        key.chop(4);
    const QString lowerKey = key.toLower();
    if (const QList<RemoteBook> *books = loadedBooks(snapshot)) {
        for (const RemoteBook &remote : *books)
            if (remote.id.toLower() == lowerKey)
                return remote.title;
    }
    return book.stem();
}

} // namespace ui
