#pragma once

#include <QString>

#include <chrono>
#include <optional>

// An instant with the microsecond precision the stored texts carry (QDateTime
// stops at milliseconds).
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

Instant currentInstant();

// Reads an ISO 8601 date or date-time: "2024-03-01", "2024-03-01T10:00:00Z",
// a blank instead of the T, a fraction after "." or ",", the basic form without
// dashes and colons, "Z"/"z" or an offset such as +03, +0300 or +03:00. Without
// a zone the time is the computer's local time. None when the text is not such
// a date, names a day or time that does not exist, or lies beyond what an Instant
// holds.
std::optional<Instant> parseIso8601(const QString &text);

// UTC in the extended form with a trailing Z: three fraction digits, six when
// the microseconds are not zero ("2024-05-01T10:20:30.123Z").
QString formatIso8601Utc(Instant instant);
