#pragma once

#include "models/iso8601.h"

#include <QString>
#include <QTimeZone>

#include <optional>

// The home page's fixed texts and number formats, as plain functions so that
// tests check every character without drawing anything.
namespace ui::texts {

QString appTitle();
QString bannerSubtitle();
QString greeting();
QString searchHint();

QString offlineNotice();
// "(dd.MM.yyyy HH:mm)" of `savedAt` in `zone`; the year without padding.
QString savedAtNote(Instant savedAt, const QTimeZone &zone = QTimeZone::systemTimeZone());
QString setupBanner();
// The note over the books of a pen that finishes its setup by itself.
QString setupFinishingNote();
// "Tümünü Güncelle (2)": the button that brings the newer edition of each such book.
QString updateAllLabel(int count);

// A catalog size in megabytes: whole numbers without decimals, otherwise one
// decimal rounded half away from zero as the number reads in decimal.
QString catalogMb(double sizeMb);
// The catalog card's facts: age + " yaş", language and size, joined by " • ".
QString catalogFacts(const QString &age, const QString &language, double sizeMb);

// The line under the title of the catalog section.
QString catalogSourceLine(const QString &websiteDomain);
// The subtitle of the card for an answer the catalog could not use.
QString formatErrorSubtitle(const QString &supportEmail);

// A pen book row's facts: file name, size and, when known, "No: " and the number.
QString penBookFacts(const QString &fileName, qint64 sizeBytes, std::optional<quint32> bookId);

// Free bytes as gigabytes with one decimal (halves away from zero) and " GB".
QString gbText(qint64 freeBytes);
// A size on the capacity line: `gbText` from 1 GB on, the program's megabytes
// (`formatMb`) below, where tenths of a gigabyte would read "0.0 GB".
QString capacitySize(qint64 bytes);
// `gbText`, or "bilinmiyor" when the free space is unknown.
QString freeSpaceText(std::optional<qint64> freeBytes);
// "label: value".
QString infoLine(const QString &label, const QString &value);

// The joiner of every list of facts.
QString factSeparator();

} // namespace ui::texts
