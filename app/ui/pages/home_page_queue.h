#pragma once

#include "catalog/book_api.h"

#include <QList>

namespace ui {

// The catalog books that "Eksik Kitapları Yükle" queues: those the pen may still
// lack. For now that is every book with a file, since the installer itself
// finds a book already on the pen by its header once it is downloaded.
QList<RemoteBook> missingBooks(const QList<RemoteBook> &catalog);

} // namespace ui
