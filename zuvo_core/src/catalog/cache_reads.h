#pragma once

#include "book_catalog.h"
#include "faq_api.h"

#include <QList>
#include <QString>

#include <optional>

// The blocking reads of the catalog's and the FAQ's cache files, for a file thread.
// A missing file or one of the wrong shape gives nothing without an error; an
// unreadable one (not strict UTF-8, not JSON, a read failure) gives the error's text.

struct CatalogCacheRead
{
    std::optional<CachedCatalog> cached;
    QString error;
};
CatalogCacheRead readCatalogCache(const QString &path);

struct FaqCacheRead
{
    std::optional<QList<FaqItem>> items;
    QString error;
};
FaqCacheRead readFaqCache(const QString &path);
