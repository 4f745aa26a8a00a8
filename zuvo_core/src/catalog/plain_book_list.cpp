/*
 * Reads a catalog reply, which is a JSON list, straight from its UTF-8 bytes into books, using
 * PlainReader as a single forward cursor. bookList walks the entries. entry matches an object's
 * keys against RemoteBookValues::keys, stores the values it knows through member pointers, and
 * lets RemoteBook::fromValues decide whether the object is a book. Values that no book takes are
 * still walked by value and container, so their syntax is checked. Any input the reader refuses
 * gives no list at all, never a partial one.
 */
#include "plain_book_list.h"

#include <QString>

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// Deeper than any catalog goes; a reply nested further is left to Qt's reader.
constexpr int deepest = 32;

// m_at only moves forward, and it points into the caller's bytes, which must outlive the reader.
class PlainReader
{
public:
    explicit PlainReader(QByteArrayView utf8)
        : m_at(utf8.data())
        , m_end(utf8.data() + utf8.size())
    {
    }

    // Accepts an opening bracket, comma-separated entries, the closing bracket, then nothing but
    // whitespace. For example, "[]" gives 0 entries and no books, and "[1,2]" gives 2 entries and
    // no books.
    std::optional<PlainBookList> bookList()
    {
        if (!take('['))
            return std::nullopt;
        PlainBookList list;
        if (!take(']')) {
            do {
                // Counted before the entry is read, so every entry counts whether or not it turns
                // out to be a book.
                ++list.entries;
                if (!entry(list.books))
                    return std::nullopt;
            } while (take(','));
            if (!take(']'))
                return std::nullopt;
        }
        skipSpace();
        // Bytes after the list, such as a second document, make the whole reply unreadable.
        if (m_at != m_end)
            return std::nullopt;
        return list;
    }

private:
    // One entry of the list; an object that is a book joins `books`.
    bool entry(QList<RemoteBook> &books)
    {
        // A non-object entry is read and skipped as a value: it counts as an entry but is never a
        // book.
        if (!take('{'))
            return value(1).has_value();
        RemoteBookValues values;
        // One bit per known key, so a known key given twice fails the reply, while unknown keys
        // may repeat.
        std::bitset<RemoteBookValues::keys.size()> seen;
        if (!take('}')) {
            do {
                const std::optional<QByteArrayView> key = plainKey();
                if (!key || !take(':'))
                    return false;
                const auto known = std::find_if(
                    RemoteBookValues::keys.begin(), RemoteBookValues::keys.end(),
                    [&](const auto &candidate) { return QLatin1String(key->data(), key->size()) == candidate.first; });
                // The value is read before the key is judged, so an unknown key's value is still
                // checked.
                std::optional<RemoteBookValues::Value> read = value(1);
                if (!read)
                    return false;
                // In a do-while, continue jumps to the take(',') condition, so the next member is
                // still read.
                if (known == RemoteBookValues::keys.end())
                    continue;
                // Which of two values counts is the document's rule.
                const size_t index = size_t(known - RemoteBookValues::keys.begin());
                if (seen.test(index))
                    return false;
                seen.set(index);
                // known->second is a pointer to a member of RemoteBookValues, and the value is
                // moved into that member.
                values.*(known->second) = std::move(*read);
            } while (take(','));
            if (!take('}'))
                return false;
        }
        // An object that fromValues refuses is still a valid entry: the function returns true
        // without adding a book.
        if (std::optional<RemoteBook> book = RemoteBook::fromValues(std::move(values)))
            books.append(std::move(*book));
        return true;
    }

    // Any value: a text or a number as read, anything else as none.
    std::optional<RemoteBookValues::Value> value(int depth)
    {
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
            // A container is refused once depth reaches deepest. Since entries start at 1, at most
            // 31 containers nest inside an entry.
            if (depth >= deepest || !container(depth + 1))
                return std::nullopt;
            // Containers, true, false and null all yield an empty Value; only texts and numbers
            // are kept.
            return RemoteBookValues::Value();
        case 't': return word("true") ? std::optional(RemoteBookValues::Value()) : std::nullopt;
        case 'f': return word("false") ? std::optional(RemoteBookValues::Value()) : std::nullopt;
        case 'n': return word("null") ? std::optional(RemoteBookValues::Value()) : std::nullopt;
        default:
            if (const std::optional<double> read = number())
                return RemoteBookValues::Value(*read);
            return std::nullopt;
        }
    }

    // A list or an object whose values no book takes; at its opening bracket.
    bool container(int depth)
    {
        // Consumes the opening bracket and picks the matching closer, so "[" must end with "]" and
        // "{" with "}".
        const char close = *m_at++ == '[' ? ']' : '}';
        if (take(close))
            return true;
        do {
            // In an object, each member needs a quoted key (escapes are allowed here, unlike in a
            // book's keys) and a colon.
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
        // Skips whitespace and consumes the opening quote itself.
        if (!take('"'))
            return std::nullopt;
        const char *start = m_at;
        while (m_at < m_end && *m_at != '"') {
            // A key with a backslash or control byte fails the reply, rather than being compared
            // as bytes that are not its text.
            if (*m_at == '\\' || static_cast<unsigned char>(*m_at) < 0x20)
                return std::nullopt;
            ++m_at;
        }
        if (m_at == m_end)
            return std::nullopt;
        return QByteArrayView(start, m_at++ - start);
    }

    // A string's text, after its opening quote.
    std::optional<QString> text()
    {
        const char *start = m_at;
        // Fast path: a run with no escape or control byte that ends at a quote is decoded without
        // an intermediate copy.
        while (m_at < m_end && *m_at != '"' && *m_at != '\\' && static_cast<unsigned char>(*m_at) >= 0x20)
            ++m_at;
        if (m_at < m_end && *m_at == '"')
            return QString::fromUtf8(start, m_at++ - start);
        // Otherwise the plain prefix is copied and the rest is built byte by byte, expanding
        // escapes; for example, a\"b yields a"b.
        QByteArray unescaped(start, m_at - start);
        while (m_at < m_end) {
            const char c = *m_at++;
            if (c == '"')
                return QString::fromUtf8(unescaped);
            if (static_cast<unsigned char>(c) < 0x20 || (c == '\\' && !escape(unescaped)))
                return std::nullopt;
            // The backslash itself is not kept, since escape has already appended its expansion.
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
        out += QString(QChar(char16_t(code))).toUtf8();
        return true;
    }

    // A number in JSON's form that a double holds exactly as Qt's reader makes it.
    std::optional<double> number()
    {
        // The grammar is walked first, so that from_chars, which also accepts words such as inf
        // and nan, only ever sees JSON's form.
        const char *start = m_at;
        if (m_at < m_end && *m_at == '-')
            ++m_at;
        // A leading zero stands alone: in "012" only "0" is read, and the '1' then fails the reply
        // at the next take.
        if (m_at < m_end && *m_at == '0') {
            // Qt's reader makes "-0" 0 and "-0.0" -0; left to it.
            if (m_at != start)
                return std::nullopt;
            ++m_at;
        } else if (!digits()) {
            return std::nullopt;
        }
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
        const auto [end, error] = std::from_chars(start, m_at, read);
        // The conversion must consume exactly the walked span. A value out of range, such as
        // 1e400, gives an error and fails.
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
        // Compares against the bytes that remain, so a word cut off at the end fails instead of
        // reading past the buffer.
        if (std::string_view(m_at, size_t(m_end - m_at)).substr(0, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    bool take(char expected)
    {
        // Whitespace is skipped before every expected byte. On a mismatch, only that whitespace
        // has been consumed.
        skipSpace();
        if (m_at == m_end || *m_at != expected)
            return false;
        ++m_at;
        return true;
    }

    const char *m_at;
    const char *const m_end;
};

} // namespace

std::optional<PlainBookList> readPlainBookList(QByteArrayView utf8)
{
    // Each call builds its own reader, so calls share no state.
    return PlainReader(utf8).bookList();
}
