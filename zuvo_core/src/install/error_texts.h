#pragma once

#include "install/book_downloader.h"
#include "install/pen_installer.h"
#include "install/pen_ops.h"

#include <QString>

// What the parent reads when getting a book onto the pen fails: one table for
// each error kind, so that the dialogs, the queue and the factory reset all say
// the same thing about the same failure.

// A failure in the two lengths the program shows it: the dialogs' sentence,
// which says what to do next, and the short line that the factory reset lists
// under a book's title.
struct ErrorText
{
    QString sentence;
    QString brief;
};

// A failed download; `supportEmail` is named where writing to support is the way on.
ErrorText downloadErrorText(DownloadError error, const QString &detail, const QString &supportEmail);
// A failed copy onto the pen.
ErrorText penInstallErrorText(PenInstallError error, const QString &detail);
// A failed deletion from the pen, as the page and the factory reset say it.
QString deleteErrorText(DeleteError error, const QString &detail);
