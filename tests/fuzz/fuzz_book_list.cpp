#include "fuzz_input.h"

#include "catalog/book_api.h"
#include "catalog/json_text.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A result's kind, then its message or each book as the cache writes it.
QByteArray everything(const BookListResult &result)
{
    QByteArray text = QByteArray::number(qsizetype(result.index()));
    if (const auto *loaded = std::get_if<BookListLoaded>(&result)) {
        for (const RemoteBook &book : loaded->books)
            text += book.toJson();
    } else if (const auto *format = std::get_if<BookListFormatError>(&result)) {
        text += format->message.toUtf8();
    }
    return text;
}

} // namespace

// The body of the catalog's book list reply.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::silenceDiagnostics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const BookListResult result = BookApiClient::parse(body);
    if (const auto *loaded = std::get_if<BookListLoaded>(&result)) {
        fuzz::require(!loaded->books.isEmpty(), "a loaded list is never empty");
        for (const RemoteBook &book : loaded->books) {
            const QJsonDocument written = QJsonDocument::fromJson(book.toJson());
            fuzz::require(RemoteBook::tryParse(written.object()) == book, "a book read back from its JSON is the same");
        }
    }
    // Read straight from its bytes or through the document, a valid text gives one result.
    if (!utf8Error(body))
        fuzz::require(everything(result) == everything(BookApiClient::parseDocument(body)),
                      "the plain reading and the document's agree");
    return 0;
}
