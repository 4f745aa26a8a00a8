#pragma once

#include <QString>
#include <optional>

// The pen views' fixed texts and number formats.
// Plain functions, so that tests check every character without drawing anything.
namespace ui::texts {

QString setupBanner();
// The note over the books of a pen that finishes its setup by itself.
QString setupFinishingNote();
// "Tümünü Güncelle (2)": the button that brings the newer edition of each such book.
QString updateAllLabel(int count);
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

} // namespace ui::texts
