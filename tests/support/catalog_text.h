#pragma once

#include "catalog/book_catalog.h"
#include "catalog/faq_api.h"

#include <QByteArray>
#include <QString>

// Results of the catalog and FAQ services as one line each, so that a table row can
// state kind, message and origin together.
QString describe(const BookListResult &result);
// The result, then "cache" or "fresh", then the saved time when there is one.
QString describe(const CatalogSnapshot &snapshot);
// "loaded 3", "offline cache 2", "offline built-in 3" or "error: <message>".
QString describe(const FaqResult &result);

// JSON written with single quotes, which keeps test data readable (and raw string
// literals, which confuse moc, out of test classes).
QByteArray json(const char *text);
