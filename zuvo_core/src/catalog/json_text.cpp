/*
 * Shared strict UTF-8 and JSON helpers for the catalog, the FAQ and their caches. firstInvalidUtf8
 * walks the bytes once to find where the first malformed sequence starts. utf8Error and
 * decodeUtf8Strictly wrap that position in a message. decodeJson extends Qt's parser to top-level
 * scalars. jsonString and jsonNumber write compact fragments that callers join into documents
 * whose key order must be kept.
 */
#include "json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

std::optional<qsizetype> firstInvalidUtf8(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size) {
        // Plain ASCII, most of any reply, goes eight bytes at a time.
        if (size - at >= 8) {
            quint64 word = 0;
            std::memcpy(&word, data + at, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char lead = data[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // length comes from the lead byte's pattern and code from its payload bits. smallest is
        // the lowest code point that needs this length, which catches overlong forms: C0 80
        // decodes to 0, which is below 0x80, so it is rejected.
        int length;
        char32_t code;
        char32_t smallest;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, smallest = 0x10000;
        } else {
            // A continuation byte (0x80–0xBF) in lead position, or 0xF8–0xFF, cannot start a
            // sequence.
            return at;
        }
        // A sequence cut off by the end of the input is reported at its lead byte.
        if (size - at < length)
            return at;
        for (int i = 1; i < length; ++i) {
            if ((data[at + i] & 0xC0) != 0x80)
                return at;
            code = (code << 6) | (data[at + i] & 0x3F);
        }
        // F4 90 80 80 decodes to 0x110000 and is above the Unicode range; ED A0 80 decodes to
        // 0xD800, a surrogate. Either one reports the offset of the lead byte, even when a later
        // byte is the bad one.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return at;
        at += length;
    }
    return std::nullopt;
}

QString parseMessage(const QJsonParseError &error)
{
    return QStringLiteral("%1 (konum %2)").arg(error.errorString()).arg(error.offset);
}

} // namespace

std::optional<Utf8Error> utf8Error(QByteArrayView bytes)
{
    if (const std::optional<qsizetype> bad = firstInvalidUtf8(bytes))
        return Utf8Error {QStringLiteral("Geçersiz UTF-8 verisi (bayt %1)").arg(*bad)};
    return std::nullopt;
}

std::variant<QString, Utf8Error> decodeUtf8Strictly(QByteArrayView bytes)
{
    if (std::optional<Utf8Error> error = utf8Error(bytes))
        return std::move(*error);
    return QString::fromUtf8(bytes);
}

std::variant<QJsonValue, JsonError> decodeJson(const QByteArray &utf8)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    // A successful Qt parse is always an array or an object, so these two branches cover it.
    if (error.error == QJsonParseError::NoError)
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    // A scalar is one element of a one-element array; anything else keeps its first error.
    QJsonParseError wrappedError;
    // For example, "42" fails the first parse, but "[42]" gives one element, the number 42. The
    // size check refuses input such as "1,2", which wraps into two elements, and an empty input,
    // which wraps into none. The message keeps the unwrapped text's error and offset.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + utf8 + ']', &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().first();
    return JsonError {parseMessage(error)};
}

QString jsonKindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: return QStringLiteral("nesne");
    case QJsonValue::Array: return QStringLiteral("liste");
    case QJsonValue::String: return QStringLiteral("metin");
    case QJsonValue::Double: return QStringLiteral("sayı");
    case QJsonValue::Bool: return QStringLiteral("doğruluk değeri");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("tanımsız");
}

QByteArray jsonString(const QString &text)
{
    QByteArray out;
    // This is only a lower bound; non-ASCII characters and escapes make the output longer.
    out.reserve(text.size() + 2);
    out += '"';
    // Runs of characters that need no escape are converted to UTF-8 at once.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A valid surrogate pair stays in the run as one unit and later becomes one 4-byte UTF-8
        // sequence.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (unit >= 0x20 && unit != '"' && unit != '\\' && !QChar::isSurrogate(unit))
            continue;
        // The pending run is flushed before the escape so the output keeps the input's order.
        out += QStringView(text).sliced(runStart, i - runStart).toUtf8();
        runStart = i + 1;
        switch (unit) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Other control characters, and a lone surrogate, which has no UTF-8 form
            // but is kept by the escape (as Qt's reader kept it).
            out += "\\u" + QByteArray::number(unit, 16).rightJustified(4, '0');
        }
    }
    out += QStringView(text).sliced(runStart).toUtf8();
    out += '"';
    return out;
}

QByteArray jsonNumber(double number)
{
    if (!std::isfinite(number))
        return "0";
    // The shortest form that reads back to the same double, e.g. 1.5 gives "1.5".
    return QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
}
