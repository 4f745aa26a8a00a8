#pragma once

#include "pen_builder.h"
#include "simulated_drives.h"

#include <QByteArray>
#include <QString>

// The data the in-process rows work on, made once per run.
namespace benchfixtures {

// Fills all 26 drives A to Z: pens on E (identity file), F (the pen's own book
// list) and G (freshly formatted), and 23 ordinary drives with a few entries.
void fillDrives(SimulatedDrives &drives);

// `count` small books in EBOOK, every one of them in the pen's own list.
void fillPen(PenBuilder &pen, int count);

// A catalog reply of `count` books with Turkish titles, ids "kitap-00001" on,
// and every field filled (the cover only with a `coverUrl`, in which "%1" stands
// for the book's id); `firstBookUrl`, when given, is the first book's file address.
QByteArray catalogJson(int count, const QString &coverUrl = QStringLiteral("https://zuvo.example.com/covers/%1.jpg"),
                       const QString &firstBookUrl = QString());

} // namespace benchfixtures
