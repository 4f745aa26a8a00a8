#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

// Strict text and JSON decoding shared by the catalog, its cache and the FAQ, and
// a writer for JSON whose keys must keep their order (QJsonObject sorts them).

// The text of strictly valid UTF-8 (no overlong forms, surrogates or truncated
// sequences), or a message naming the first bad byte.
struct Utf8Error
{
    QString message;
};
std::variant<QString, Utf8Error> decodeUtf8Strictly(QByteArrayView bytes);
// The same check alone, for bytes read as they are.
std::optional<Utf8Error> utf8Error(QByteArrayView bytes);

// Any JSON value at the top level, scalars included (Qt alone accepts only arrays
// and objects), or the decoder's message.
struct JsonError
{
    QString message;
};
std::variant<QJsonValue, JsonError> decodeJson(const QByteArray &utf8);

// The name of a decoded value's kind, for messages ("nesne", "metin", ...).
QString jsonKindName(const QJsonValue &value);

// Compact JSON fragments.
QByteArray jsonString(const QString &text);
// Non-finite numbers have no JSON form and are written as 0.
QByteArray jsonNumber(double number);
