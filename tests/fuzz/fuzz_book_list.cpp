/*
 * Feeds arbitrary bytes to the book list reply parser. When the parser yields a loaded list, it
 * checks that the list is not empty and that each book comes back equal after a round trip through
 * its own JSON.
 */
#include "fuzz_input.h"

#include "catalog/book_api.h"

#include <QJsonDocument>
#include <QJsonObject>

// The body of the catalog's book list reply.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Standard output goes to /dev/null once per process, before any input runs.
    fuzz::silenceDiagnostics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const BookListResult result =
        BookApiClient::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (const auto *loaded = std::get_if<BookListLoaded>(&result)) {
        fuzz::require(!loaded->books.isEmpty(), "a loaded list is never empty");
        for (const RemoteBook &book : loaded->books) {
            const QJsonDocument written = QJsonDocument::fromJson(book.toJson());
            fuzz::require(RemoteBook::tryParse(written.object()) == book, "a book read back from its JSON is the same");
        }
    }
    return 0;
}
