#pragma once

#include "catalog/book_api.h"

#include <QByteArray>

// The readers measured beside the program's own (Qt's JSON document) for the one
// JSON reader of the catalog, each with the strict UTF-8 rule and RemoteBook's
// rules: the plain reader the program had until then (a reply it does not read
// goes to the document, as it did), and simdjson.
BookListResult parseWithPlainReader(const QByteArray &body);
BookListResult parseWithSimdjson(const QByteArray &body);
// Qt's JSON document, its books' values read in place rather than copied out first.
BookListResult parseWithDocumentInPlace(const QByteArray &body);
