/*
 * Turns a catalog snapshot, a loading flag and the sets of book ids on the pen into what the
 * panels show. catalogStatus decides first: loading or no snapshot gives a spinner card, a loaded
 * list gives no card, and every other result gives a message card. dashboardView and catalogView
 * build cards only when catalogStatus returns none, and mark each card against the pen and update
 * sets. filterBooks narrows the loaded books by a folded search key, and titleFor maps pen file
 * names to catalog titles.
 */
#include "ui/catalog/catalog_views.h"

#include "ui/catalog/catalog_texts.h"

namespace ui {

namespace {

// The pointer points into the snapshot and stays valid only while the snapshot does; it is null
// when there is no snapshot or its result isn't a loaded list.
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
    // Loading wins even over an existing snapshot, so a reload shows the spinner instead of the
    // old list.
    if (loading || !snapshot) {
        card.title = QStringLiteral("Kitaplar yükleniyor…");
        card.loading = true;
        return card;
    }
    return std::visit(
        [&](const auto &result) -> std::optional<CatalogMessageModel> {
            using Kind = std::decay_t<decltype(result)>;
            if constexpr (std::is_same_v<Kind, BookListLoaded>) {
                // A loaded list needs no card; the grid shows instead.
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

// A combining dot above, which decomposed text carries after an I, goes too.
QString searchFold(const QString &text)
{
    // One pass and one copy: the filter folds every title at every keystroke.
    QString folded(text.size(), Qt::Uninitialized);
    // Each input character gives at most one output character, so the preallocated buffer is
    // always large enough. A dropped U+0307 makes the result shorter, hence the truncate at the
    // end.
    QChar *out = folded.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *out++ = u >= u'A' && u <= u'Z' ? QChar(u + (u'a' - u'A')) : c;
            continue;
        }
        switch (u) {
        case u'ç':
        case u'Ç': *out++ = u'c'; break;
        case u'ğ':
        case u'Ğ': *out++ = u'g'; break;
        case u'ı':
        case u'İ': *out++ = u'i'; break;
        case u'ö':
        case u'Ö': *out++ = u'o'; break;
        case u'ş':
        case u'Ş': *out++ = u's'; break;
        case u'ü':
        case u'Ü': *out++ = u'u'; break;
        case 0x0307: break;
        default: *out++ = c.toLower();
        }
    }
    folded.truncate(out - folded.constData());
    return folded;
}

} // namespace

QList<RemoteBook> filterBooks(const std::optional<CatalogSnapshot> &snapshot, const QString &search)
{
    const QList<RemoteBook> *books = loadedBooks(snapshot);
    if (!books)
        return {};
    // An empty key after trimming and folding returns every loaded book unchanged.
    const QString key = searchFold(search.trimmed());
    if (key.isEmpty())
        return *books;
    QList<RemoteBook> passing;
    for (const RemoteBook &book : *books)
        if (searchFold(book.title).contains(key) || searchFold(book.id).contains(key))
            passing.append(book);
    return passing;
}

BookCardView dashboardCard(const RemoteBook &book)
{
    // Dashboard cards carry no facts, only the title and cover.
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
    // A cached list without a saved time still gives a note, an empty string, so the notice shows
    // without a time.
    return snapshot->savedAt ? texts::savedAtNote(*snapshot->savedAt) : QString();
}

namespace {

void markCard(BookCardView &card, const QSet<QString> &onPen, const QSet<QString> &updates)
{
    card.onPen = onPen.contains(card.bookId);
    card.update = updates.contains(card.bookId);
}

} // namespace

CatalogView dashboardView(const std::optional<CatalogSnapshot> &snapshot, bool loading, const QList<RemoteBook> &books,
                          const QString &supportEmail, const QSet<QString> &onPen, const QSet<QString> &updates)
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
            markCard(cards.last(), onPen, updates);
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
                        const QSet<QString> &onPen, const QSet<QString> &updates)
{
    CatalogView view;
    view.offlineNote = offlineNote(snapshot);
    view.refreshEnabled = !loading;
    if (auto status = catalogStatus(snapshot, loading, supportEmail)) {
        view.body = *status;
    } else {
        QList<BookCardView> cards;
        // No status means a snapshot is present, nothing is loading and the result is a loaded
        // list, so loadedBooks is non-null here.
        const QList<RemoteBook> &books = *loadedBooks(snapshot);
        cards.reserve(books.size());
        for (const RemoteBook &book : books) {
            cards.append(catalogCard(book));
            markCard(cards.last(), onPen, updates);
        }
        view.body = cards;
    }
    return view;
}

QString titleFor(const std::optional<CatalogSnapshot> &snapshot, const PenBook &book)
{
    QString key = book.name;
    // The extension check ignores case, so "Kitap.BNF" gives the key "Kitap", which is compared to
    // ids in lower case.
    if (key.toLower().endsWith(QLatin1String(".bnf")))
        key.chop(4);
    const QString lowerKey = key.toLower();
    if (const QList<RemoteBook> *books = loadedBooks(snapshot)) {
        for (const RemoteBook &remote : *books)
            if (remote.id.toLower() == lowerKey)
                return remote.title;
    }
    // Falls back to the file's stem when no list is loaded or no id matches.
    return book.stem();
}

} // namespace ui
