/*
 * Parses arbitrary bytes as the FAQ reply. For a usable list, it checks that the list has an item
 * and that each item comes back equal from its own JSON.
 */
#include "fuzz_input.h"

#include "catalog/reply_bodies.h"

#include <QJsonArray>
#include <QJsonDocument>

// The body of the FAQ reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto result = faqFromBody(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (const auto *items = std::get_if<QList<FaqItem>>(&result)) {
        fuzz::require(!items->isEmpty(), "a usable document has an item");
        for (const FaqItem &item : *items) {
            // The item's JSON is wrapped in brackets so that it parses as a one-element array
            // whose first element is the item read back.
            const QJsonDocument written = QJsonDocument::fromJson('[' + item.toJson() + ']');
            fuzz::require(FaqItem::tryParse(written.array().first()) == item,
                          "an item read back from its JSON is the same");
        }
    }
    return 0;
}
