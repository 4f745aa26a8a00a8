#include "fuzz_input.h"

#include "catalog/json_text.h"

#include <QStringDecoder>

// The strict UTF-8 decoding of the catalog's and the FAQ's bodies and caches,
// against Qt's own decoder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input = fuzz::bytes(data, size);
    const std::variant<QString, Utf8Error> decoded = decodeUtf8Strictly(input);
    QStringDecoder qt(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString qtText = qt.decode(input);
    fuzz::require(std::holds_alternative<QString>(decoded) == !qt.hasError(), "valid exactly when Qt finds no error");
    if (const auto *text = std::get_if<QString>(&decoded)) {
        fuzz::require(*text == qtText, "the text is Qt's");
        // Like Qt's decoder, the decoding drops a byte order mark at the start.
        const QByteArrayView withoutMark = input.startsWith("\xEF\xBB\xBF") ? input.sliced(3) : input;
        fuzz::require(text->toUtf8() == withoutMark, "valid text encodes back to the same bytes");
    }
    return 0;
}
