/*
 * Turns a catalog reply into a BookListResult in three ways, for comparison: Qt's document reader,
 * a hand-written one-pass reader that hands any reply it cannot read exactly as Qt does to
 * BookApiClient::parse, and simdjson. All three check the UTF-8 first and require a top-level
 * list. All three skip entries that are not objects or that lack an id or title, then let
 * bookListOf choose between empty, loaded and format error. The plain and simdjson paths collect
 * values into RemoteBookValues through its key table and share fromValues; the Qt path applies the
 * same rules straight to a QJsonObject.
 */
#include "json_candidates.h"

#include "catalog/json_text.h"
#include "platform/diagnostics.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1String>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace {

// Diagnostics of all three parsers are logged under this one name.
const QString component = QStringLiteral("BookApiClient");

// An entry's values as read, before the rules of RemoteBook apply: each a text,
// a number, or anything else (absent, null, a list...).
struct RemoteBookValues
{
    using Value = std::variant<std::monostate, QString, double>;
    // Each starts as monostate, so a key the entry lacks reads like null: empty text or 0.
    Value id, title, age, language, bnfUrl, coverUrl, sizeMb;
    // The catalog's keys and the value each one fills.
    static const std::array<std::pair<QLatin1String, Value RemoteBookValues::*>, 7> keys;
};

// An entry's position in this table is its bit in PlainReader's seen set.
const std::array<std::pair<QLatin1String, RemoteBookValues::Value RemoteBookValues::*>, 7> RemoteBookValues::keys {{
    {QLatin1String("id"), &RemoteBookValues::id},
    {QLatin1String("title"), &RemoteBookValues::title},
    {QLatin1String("age"), &RemoteBookValues::age},
    {QLatin1String("language"), &RemoteBookValues::language},
    {QLatin1String("bnf_url"), &RemoteBookValues::bnfUrl},
    {QLatin1String("cover_url"), &RemoteBookValues::coverUrl},
    {QLatin1String("size_mb"), &RemoteBookValues::sizeMb},
}};

// Only a text counts; it is moved out, then trimmed. An id given as the number 5 reads empty,
// which drops the entry.
QString textOf(RemoteBookValues::Value &&value)
{
    auto *text = std::get_if<QString>(&value);
    return text ? std::move(*text).trimmed() : QString();
}

// Numbers are taken as given, texts are parsed after trimming: " 12.5 " is 12.5, "abc" is 0, and
// any non-finite result is 0.
double numberOf(const RemoteBookValues::Value &value)
{
    double number = 0;
    if (const auto *given = std::get_if<double>(&value)) {
        number = *given;
    } else if (const auto *text = std::get_if<QString>(&value)) {
        bool ok = false;
        number = text->trimmed().toDouble(&ok);
        if (!ok)
            number = 0;
    }
    return std::isfinite(number) ? number : 0;
}

// Only id and title, trimmed, must be non-empty. The other texts may be empty, and an empty cover
// becomes none.
std::optional<RemoteBook> fromValues(RemoteBookValues values)
{
    QString id = textOf(std::move(values.id));
    QString title = textOf(std::move(values.title));
    if (id.isEmpty() || title.isEmpty())
        return std::nullopt;
    QString cover = textOf(std::move(values.coverUrl));
    return RemoteBook {
        std::move(id),
        std::move(title),
        textOf(std::move(values.age)),
        textOf(std::move(values.language)),
        textOf(std::move(values.bnfUrl)),
        cover.isEmpty() ? std::nullopt : std::optional(std::move(cover)),
        numberOf(values.sizeMb),
    };
}

// entries counts every list entry, objects or not. With 10 entries and 7 books, 3 are logged as
// skipped and the 7 load. 0 entries give BookListEmpty with no log; entries without a single book
// give a format error naming their count.
BookListResult bookListOf(QList<RemoteBook> books, qsizetype entries)
{
    if (entries == 0)
        return BookListEmpty {};
    if (books.size() < entries)
        diagnostic(component, QStringLiteral("%1 kayıt geçersiz, atlandı").arg(entries - books.size()));
    if (!books.isEmpty())
        return BookListLoaded {std::move(books)};
    return BookListFormatError {QStringLiteral("%1 kaydın hiçbiri geçerli değil").arg(entries)};
}

struct PlainBookList
{
    QList<RemoteBook> books;
    qsizetype entries = 0;
};

// Deeper than any catalog goes; a reply nested further is left to Qt's reader.
constexpr int deepest = 32;

// Reads the reply in one forward pass of m_at, without building a document. Any false or nullopt
// ends the whole read, after which the caller falls back to BookApiClient::parse. So it declines
// whatever it would not read exactly as Qt's reader: escaped keys, surrogate escapes, a known key
// given twice, numbers starting with "-0", or nesting past deepest.
class PlainReader
{
public:
    // Only pointers are kept, so the bytes must outlive the reader.
    explicit PlainReader(QByteArrayView utf8)
        : m_at(utf8.data())
        , m_end(utf8.data() + utf8.size())
    {
    }

    // Needs a top-level list followed by nothing but whitespace; "[1, 2]" reads as two entries and
    // no books.
    std::optional<PlainBookList> bookList()
    {
        if (!take('['))
            return std::nullopt;
        PlainBookList list;
        if (!take(']')) {
            do {
                // Counted before reading, so entries that are not objects count too.
                ++list.entries;
                if (!entry(list.books))
                    return std::nullopt;
            } while (take(','));
            if (!take(']'))
                return std::nullopt;
        }
        skipSpace();
        if (m_at != m_end)
            return std::nullopt;
        return list;
    }

private:
    // One entry of the list; an object that is a book joins `books`.
    bool entry(QList<RemoteBook> &books)
    {
        // A non-object entry is read through and dropped; it fails the read only if it is not
        // valid JSON.
        if (!take('{'))
            return value(1).has_value();
        RemoteBookValues values;
        std::bitset<RemoteBookValues::keys.size()> seen;
        if (!take('}')) {
            do {
                const std::optional<QByteArrayView> key = plainKey();
                if (!key || !take(':'))
                    return false;
                // A byte-for-byte, case-sensitive match against the seven keys.
                const auto known = std::find_if(
                    RemoteBookValues::keys.begin(), RemoteBookValues::keys.end(),
                    [&](const auto &candidate) { return QLatin1String(key->data(), key->size()) == candidate.first; });
                // Read even for an unknown key, to move past it.
                std::optional<RemoteBookValues::Value> read = value(1);
                if (!read)
                    return false;
                if (known == RemoteBookValues::keys.end())
                    continue;
                // Which of two values counts is the document's rule.
                const size_t index = size_t(known - RemoteBookValues::keys.begin());
                // A known key seen twice, as in {"id":"a","id":"b"}, declines the whole reply.
                if (seen.test(index))
                    return false;
                seen.set(index);
                values.*(known->second) = std::move(*read);
            } while (take(','));
            if (!take('}'))
                return false;
        }
        // The finished object becomes a book only if fromValues accepts it.
        if (std::optional<RemoteBook> book = fromValues(std::move(values)))
            books.append(std::move(*book));
        return true;
    }

    // Any value: a text or a number as read, anything else as none.
    std::optional<RemoteBookValues::Value> value(int depth)
    {
        // The first byte picks the kind. depth grows by one per nested list or object, and at
        // deepest a further bracket declines.
        skipSpace();
        if (m_at == m_end)
            return std::nullopt;
        switch (*m_at) {
        case '"':
            ++m_at;
            if (std::optional<QString> read = text())
                return RemoteBookValues::Value(std::move(*read));
            return std::nullopt;
        case '[':
        case '{':
            if (depth >= deepest || !container(depth + 1))
                return std::nullopt;
            return RemoteBookValues::Value();
        // true, false and null all read as monostate, like an absent key, so "title": null drops
        // the entry.
        case 't': return word("true") ? std::optional(RemoteBookValues::Value()) : std::nullopt;
        case 'f': return word("false") ? std::optional(RemoteBookValues::Value()) : std::nullopt;
        case 'n': return word("null") ? std::optional(RemoteBookValues::Value()) : std::nullopt;
        default:
            // Any other first byte is tried as a number, which fails on anything that is not a
            // digit or '-'.
            if (const std::optional<double> read = number())
                return RemoteBookValues::Value(*read);
            return std::nullopt;
        }
    }

    // A list or an object whose values no book takes; at its opening bracket.
    bool container(int depth)
    {
        // Consumes the opening bracket and picks the matching close; "[]" and "{}" are accepted at
        // once.
        const char close = *m_at++ == '[' ? ']' : '}';
        if (take(close))
            return true;
        do {
            // An object member needs a quoted key, escapes allowed since the key is dropped, and
            // then a colon.
            if (close == '}' && !(take('"') && text() && take(':')))
                return false;
            if (!value(depth))
                return false;
        } while (take(','));
        return take(close);
    }

    // A key without escapes, after its opening quote.
    std::optional<QByteArrayView> plainKey()
    {
        if (!take('"'))
            return std::nullopt;
        const char *start = m_at;
        while (m_at < m_end && *m_at != '"') {
            // A backslash or a control byte declines, which leaves escaped keys to the fallback
            // reader.
            if (*m_at == '\\' || static_cast<unsigned char>(*m_at) < 0x20)
                return std::nullopt;
            ++m_at;
        }
        if (m_at == m_end)
            return std::nullopt;
        // The view excludes both quotes; m_at moves past the closing one.
        return QByteArrayView(start, m_at++ - start);
    }

    // A string's text, after its opening quote.
    std::optional<QString> text()
    {
        const char *start = m_at;
        // Fast path: a run with no escape or control byte is decoded in one step. The body's UTF-8
        // was checked before the reader ran.
        while (m_at < m_end && *m_at != '"' && *m_at != '\\' && static_cast<unsigned char>(*m_at) >= 0x20)
            ++m_at;
        if (m_at < m_end && *m_at == '"')
            return QString::fromUtf8(start, m_at++ - start);
        // Otherwise the scanned part is copied and the rest is unescaped byte by byte; an
        // unterminated string returns none.
        QByteArray unescaped(start, m_at - start);
        while (m_at < m_end) {
            const char c = *m_at++;
            if (c == '"')
                return QString::fromUtf8(unescaped);
            if (static_cast<unsigned char>(c) < 0x20 || (c == '\\' && !escape(unescaped)))
                return std::nullopt;
            // A backslash is not copied, because escape has already added what it stands for.
            if (c != '\\')
                unescaped += c;
        }
        return std::nullopt;
    }

    // The character after a backslash, added to `out`.
    bool escape(QByteArray &out)
    {
        if (m_at == m_end)
            return false;
        switch (*m_at++) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        unsigned code = 0;
        if (m_end - m_at < 4 || std::from_chars(m_at, m_at + 4, code, 16).ptr != m_at + 4)
            return false;
        m_at += 4;
        // A surrogate, paired or not, is left to the document's reading.
        if (QChar::isSurrogate(code))
            return false;
        // Appended as UTF-8, so unescaped holds UTF-8 throughout; 0xE9 adds two bytes.
        out += QString(QChar(char16_t(code))).toUtf8();
        return true;
    }

    // A number in JSON's form that a double holds exactly as Qt's reader makes it.
    std::optional<double> number()
    {
        const char *start = m_at;
        if (m_at < m_end && *m_at == '-')
            ++m_at;
        // JSON allows no leading zero: "012" reads 0 and stops at '1', which then fails the next
        // take. A '-' followed by 0 declines, so -0.5 also goes to the fallback.
        if (m_at < m_end && *m_at == '0') {
            // Qt's reader makes "-0" 0 and "-0.0" -0; left to it.
            if (m_at != start)
                return std::nullopt;
            ++m_at;
        } else if (!digits()) {
            return std::nullopt;
        }
        // A fraction and an exponent each need at least one digit, so "1." and "1e" decline.
        if (m_at < m_end && *m_at == '.') {
            ++m_at;
            if (!digits())
                return std::nullopt;
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at < m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (!digits())
                return std::nullopt;
        }
        double read = 0;
        // from_chars parses exactly the span just checked; 1e999 is out of range and declines.
        const auto [end, error] = std::from_chars(start, m_at, read);
        if (error != std::errc() || end != m_at || !std::isfinite(read))
            return std::nullopt;
        return read;
    }

    bool digits()
    {
        const char *start = m_at;
        while (m_at < m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at != start;
    }

    bool word(std::string_view expected)
    {
        // A prefix test: "nul" at the end of the bytes fails because substr returns fewer bytes.
        if (std::string_view(m_at, size_t(m_end - m_at)).substr(0, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

    void skipSpace()
    {
        // Only JSON's four whitespace bytes count.
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    bool take(char expected)
    {
        // Every structural test skips whitespace first, so space may stand before any bracket,
        // comma or colon.
        skipSpace();
        if (m_at == m_end || *m_at != expected)
            return false;
        ++m_at;
        return true;
    }

    const char *m_at;
    const char *const m_end;
};

// Integers become doubles, so one beyond 2^53 rounds. Booleans, null, lists and objects read as
// monostate.
RemoteBookValues::Value valueOf(simdjson::dom::element element)
{
    switch (element.type()) {
    case simdjson::dom::element_type::STRING: {
        const std::string_view text = element.get_string().value_unsafe();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    case simdjson::dom::element_type::INT64: return double(element.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64: return double(element.get_uint64().value_unsafe());
    case simdjson::dom::element_type::DOUBLE: return element.get_double().value_unsafe();
    default: return {};
    }
}

// Every kind of number falls to the default.
QString kindName(simdjson::dom::element element)
{
    switch (element.type()) {
    case simdjson::dom::element_type::OBJECT: return QStringLiteral("nesne");
    case simdjson::dom::element_type::ARRAY: return QStringLiteral("liste");
    case simdjson::dom::element_type::STRING: return QStringLiteral("metin");
    case simdjson::dom::element_type::BOOL: return QStringLiteral("doğruluk değeri");
    case simdjson::dom::element_type::NULL_VALUE: return QStringLiteral("null");
    default: return QStringLiteral("sayı");
    }
}

// A text, trimmed; anything else reads as empty.
QString textIn(const QJsonObject &object, QLatin1String key)
{
    const auto found = object.constFind(key);
    return found != object.constEnd() && found->isString() ? found->toString().trimmed() : QString();
}

double numberIn(const QJsonObject &object, QLatin1String key)
{
    // Same rules as numberOf, on a QJsonObject: an absent, non-number or unparsable value is 0.
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        return 0;
    double number = 0;
    if (found->isDouble()) {
        number = found->toDouble();
    } else if (found->isString()) {
        bool ok = false;
        number = found->toString().trimmed().toDouble(&ok);
        if (!ok)
            number = 0;
    }
    return std::isfinite(number) ? number : 0;
}

// Applies the rules of fromValues, read straight from the object by key.
std::optional<RemoteBook> bookIn(const QJsonObject &object)
{
    QString id = textIn(object, QLatin1String("id"));
    QString title = textIn(object, QLatin1String("title"));
    if (id.isEmpty() || title.isEmpty())
        return std::nullopt;
    QString cover = textIn(object, QLatin1String("cover_url"));
    return RemoteBook {
        std::move(id),
        std::move(title),
        textIn(object, QLatin1String("age")),
        textIn(object, QLatin1String("language")),
        textIn(object, QLatin1String("bnf_url")),
        cover.isEmpty() ? std::nullopt : std::optional(std::move(cover)),
        numberIn(object, QLatin1String("size_mb")),
    };
}

} // namespace

BookListResult parseWithDocumentInPlace(const QByteArray &body)
{
    // The UTF-8 check comes first, so its error can name the byte.
    if (const std::optional<Utf8Error> error = utf8Error(body))
        return BookListFormatError {error->message};
    const std::variant<QJsonValue, JsonError> decoded = decodeJson(body);
    if (const auto *error = std::get_if<JsonError>(&decoded)) {
        diagnostic(component, QStringLiteral("JSON ayrıştırılamadı: ") + error->message);
        return BookListFormatError {error->message};
    }
    const QJsonValue &value = std::get<QJsonValue>(decoded);
    // A reply that is valid JSON but not a list names what came instead.
    if (!value.isArray())
        return BookListFormatError {QStringLiteral("Liste bekleniyordu, ") + jsonKindName(value)
                                    + QStringLiteral(" geldi")};
    const QJsonArray entries = value.toArray();
    QList<RemoteBook> books;
    books.reserve(entries.size());
    // Non-objects are skipped but still counted through entries.size().
    for (const auto entry : entries) {
        if (!entry.isObject())
            continue;
        if (std::optional<RemoteBook> book = bookIn(entry.toObject()))
            books.append(std::move(*book));
    }
    return bookListOf(std::move(books), entries.size());
}

BookListResult parseWithPlainReader(const QByteArray &body)
{
    if (const std::optional<Utf8Error> error = utf8Error(body))
        return BookListFormatError {error->message};
    // The reader's result stands when it reads to the end. Otherwise the full parser decides, and
    // its errors are the ones returned.
    if (std::optional<PlainBookList> plain = PlainReader(body).bookList())
        return bookListOf(std::move(plain->books), plain->entries);
    return BookApiClient::parse(body);
}

BookListResult parseWithSimdjson(const QByteArray &body)
{
    // Each thread keeps one parser and reuses its buffers. root and entries live in it, valid only
    // until that thread's next parse.
    static thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    // simdjson checks the UTF-8 itself; our check only finds the byte to name.
    if (const simdjson::error_code error = parser.parse(body.constData(), size_t(body.size())).get(root)) {
        if (error == simdjson::UTF8_ERROR)
            return BookListFormatError {utf8Error(body)->message};
        const QString message = QString::fromUtf8(simdjson::error_message(error));
        diagnostic(component, QStringLiteral("JSON ayrıştırılamadı: ") + message);
        return BookListFormatError {message};
    }
    simdjson::dom::array entries;
    // get returns a non-zero error code when the root is not a list.
    if (root.get_array().get(entries))
        return BookListFormatError {QStringLiteral("Liste bekleniyordu, ") + kindName(root) + QStringLiteral(" geldi")};
    QList<RemoteBook> books;
    books.reserve(qsizetype(entries.size()));
    qsizetype count = 0;
    for (const simdjson::dom::element entry : entries) {
        // Counted before the object test, as in the other readers.
        ++count;
        simdjson::dom::object object;
        if (entry.get_object().get(object))
            continue;
        RemoteBookValues values;
        for (const simdjson::dom::key_value_pair field : object) {
            const auto known =
                std::find_if(RemoteBookValues::keys.begin(), RemoteBookValues::keys.end(), [&](const auto &candidate) {
                    return QLatin1String(field.key.data(), qsizetype(field.key.size())) == candidate.first;
                });
            // Unlike PlainReader, a key given twice is not refused: each occurrence overwrites, so
            // the last one counts.
            if (known != RemoteBookValues::keys.end())
                values.*(known->second) = valueOf(field.value);
        }
        if (std::optional<RemoteBook> book = fromValues(std::move(values)))
            books.append(std::move(*book));
    }
    return bookListOf(std::move(books), count);
}
