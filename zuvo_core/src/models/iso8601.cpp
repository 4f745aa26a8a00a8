/*
 * Converts between ISO 8601 text and Instant, a count of microseconds since the epoch.
 * parseIso8601 matches the whole text with one pattern and checks the ranges of date, time and
 * offset. It then builds a QDateTime for the whole seconds, in local time or at the given offset,
 * and adds the fraction separately. formatIso8601Utc splits an Instant into whole seconds and a
 * non-negative microsecond remainder, formats the seconds through QDateTime, and appends the
 * remainder.
 */
#include "iso8601.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtNumeric>

using namespace std::chrono;

Instant currentInstant()
{
    return time_point_cast<microseconds>(system_clock::now());
}

std::optional<Instant> parseIso8601(const QString &text)
{
    // The groups are: 1 year (signed, 4 to 6 digits), 2 month, 3 day, 4 to 6 hour, minute and
    // second, 7 fraction, 8 whole zone, 9 offset sign, 10 and 11 offset hours and minutes. Each
    // dash and colon is optional on its own, so mixed forms such as "2024-0301" also match.
    static const QRegularExpression pattern(QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                                                           R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                                                           R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    // An absent group captures an empty string whose toInt is 0, so "2024-03-01" is midnight.
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const int hour = number(4), minute = number(5), second = number(6);
    // A second of 60 is rejected, so leap seconds do not parse.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    // Digits past the sixth are below the precision we keep.
    const QString fraction = match.captured(7).left(6).leftJustified(6, QLatin1Char('0'));

    const QTime time(hour, minute, second);
    QDateTime moment;
    // An empty group 8 means no zone was given.
    if (match.captured(8).isEmpty()) {
        moment = QDateTime(date, time, Qt::LocalTime);
    } else {
        int offsetSeconds = 0;
        // "Z" fills group 8 but not the sign, so its offset stays 0.
        if (!match.captured(9).isEmpty()) {
            const int offsetHours = number(10), offsetMinutes = number(11);
            if (offsetHours > 23 || offsetMinutes > 59)
                return std::nullopt;
            offsetSeconds =
                (offsetHours * 3600 + offsetMinutes * 60) * (match.captured(9) == QLatin1String("-") ? -1 : 1);
        }
        moment = QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
    }
    if (!moment.isValid())
        return std::nullopt;
    // Six-digit years reach past the microsecond count's range (about 292,000 years
    // either side of 1970): such a date is as unreadable as a malformed one. Before
    // 1970 the fraction is counted from the next second, since the earliest instant
    // held lies inside a second that does not fit whole.
    qint64 seconds = moment.toSecsSinceEpoch();
    qint64 fractionMicros = fraction.toLongLong();
    // For example, 1969-12-31T23:59:59.25Z gives -1 s and 250000 µs. This becomes 0 s and -750000
    // µs, which is -750000 µs in total, the same instant.
    if (seconds < 0 && fractionMicros > 0) {
        seconds += 1;
        fractionMicros -= 1000000;
    }
    qint64 micros = 0;
    // Past the range the multiplication or addition overflows and the text counts as unreadable.
    if (qMulOverflow(seconds, qint64(1000000), &micros) || qAddOverflow(micros, fractionMicros, &micros))
        return std::nullopt;
    return Instant(microseconds(micros));
}

QString formatIso8601Utc(Instant instant)
{
    const auto sinceEpoch = instant.time_since_epoch();
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    auto micros = (sinceEpoch - seconds).count();
    // duration_cast truncates toward zero, so -750000 µs gives 0 s and -750000. This corrects it
    // to -1 s and 250000.
    if (micros < 0) {
        seconds -= std::chrono::seconds(1);
        micros += 1000000;
    }
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds.count(), Qt::UTC);
    // For example, 123000 µs prints "123" and 123456 prints "123456".
    const QString fraction = micros % 1000 == 0 ? QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'))
                                                : QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + fraction + QLatin1Char('Z');
}
