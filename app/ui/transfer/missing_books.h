#pragma once

#include "catalog/book_api.h"

#include <QList>
#include <QSet>

namespace ui {

// The catalog books that "Eksik Kitapları Yükle" queues: those with a file that
// the pen is not known to hold (`onPen`, by the rule of the "Kalemde" marks). A
// copy under a name the marks cannot see is still found by the installer's own
// header test once the book is downloaded.
QList<RemoteBook> missingBooks(const QList<RemoteBook> &catalog, const QSet<QString> &onPen);

} // namespace ui
