#pragma once

#include "demo_books.h"

#include <QByteArray>
#include <QImage>

// Our own cover pictures for the demo's books: a gradient, a landscape and an open
// book, with the title; painted, not drawn from any outside artwork.
namespace demo {

QImage paintCover(const Book &book);
QByteArray coverPng(const Book &book);

} // namespace demo
