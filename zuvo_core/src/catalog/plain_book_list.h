#pragma once

#include "book_api.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

// A catalog reply read straight from its bytes, without building Qt's JSON
// document first: a few times faster for a list of ten thousand books.
struct PlainBookList
{
    QList<RemoteBook> books;
    // Every entry of the list, the ones that are not books included.
    qsizetype entries = 0;
};

// The books of a reply that is a plain JSON list, read by the same rules as
// RemoteBook::tryParse. Anything this reader leaves to Qt's (a syntax error,
// nesting deeper than a catalog goes, a number Qt may read otherwise, a
// surrogate escape, a key of the entry twice or escaped) gives none, and the
// reply is read through the document: on what both read, the two agree.
// The bytes are strict UTF-8.
std::optional<PlainBookList> readPlainBookList(QByteArrayView utf8);
