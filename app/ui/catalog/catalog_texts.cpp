/*
 * Produces the catalog's fixed Turkish texts and number formats as plain strings. catalogFacts
 * builds a card's fact line from age, language and size, and sends the size through catalogMb.
 * catalogMb keeps whole numbers integral and rounds the rest through oneDecimalOfNumeral, which
 * works on decimal digits instead of the binary double. savedAtNote renders a saved instant in a
 * given time zone.
 */
#include "ui/catalog/catalog_texts.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace ui::texts {

namespace {

// Rounds a plain decimal numeral ("7.25", "12", "0.05") to one decimal, halves
// away from zero. Working on the digits keeps 0.35 a half (in binary it is a
// hair below one).
QString oneDecimalOfNumeral(const QString &numeral)
{
    // Example "9.96": whole "9", fraction "96", tenths 9; the second digit 6 rounds up, tenths
    // becomes 10, then 0 with a carry, giving "10.0". Only the second decimal is read, so "0.349"
    // gives "0.3".
    const bool negative = numeral.startsWith(QLatin1Char('-'));
    QString digits = negative ? numeral.mid(1) : numeral;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? digits : digits.left(point);
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    // Pads missing decimals, so "12" gets "00" and "7.5" gets "50" before the digits are read.
    fraction = fraction.leftJustified(2, QLatin1Char('0'));
    int tenths = fraction.at(0).digitValue();
    const bool roundUp = fraction.at(1).digitValue() >= 5;
    QString result;
    if (roundUp && ++tenths == 10) {
        tenths = 0;
        // Carry into the whole part, digit by digit.
        int i = static_cast<int>(whole.size()) - 1;
        for (; i >= 0; --i) {
            const int d = whole.at(i).digitValue();
            if (d < 9) {
                whole[i] = QChar(u'0' + d + 1);
                break;
            }
            whole[i] = QLatin1Char('0');
        }
        // Every digit was 9, as in "99.96", which leaves "00"; a leading 1 makes "100.0".
        if (i < 0)
            whole.prepend(QLatin1Char('1'));
    }
    result = whole + QLatin1Char('.') + QString::number(tenths);
    // "-0.04" rounds to "0.0", and its sign is dropped so the text never reads "-0.0".
    return negative && result != QStringLiteral("0.0") ? QLatin1Char('-') + result : result;
}

} // namespace

QString offlineNotice()
{
    return QStringLiteral("Çevrimdışısın — liste son güncellemeden.");
}

QString savedAtNote(Instant savedAt, const QTimeZone &zone)
{
    const auto msecs = std::chrono::duration_cast<std::chrono::milliseconds>(savedAt.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs, zone);
    const QDate date = local.date();
    const QTime time = local.time();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("(%1.%2.%3 %4:%5)")
        .arg(two(date.day()), two(date.month()), QString::number(date.year()), two(time.hour()), two(time.minute()));
}

QString catalogMb(double sizeMb)
{
    if (!std::isfinite(sizeMb))
        return QString();
    // Whole values such as 12.0 print as "12"; the 1e15 bound keeps the qint64 cast in range.
    if (sizeMb == std::floor(sizeMb) && std::abs(sizeMb) < 1e15)
        return QString::number(static_cast<qint64>(sizeMb));
    // The shortest C-locale numeral gives the digits as the number reads, e.g. 0.35 gives "0.35".
    // An exponent form falls back to six fixed decimals, because the helper reads only plain
    // numerals.
    const QString numeral = QLocale::c().toString(sizeMb, 'f', QLocale::FloatingPointShortest);
    return oneDecimalOfNumeral(numeral.contains(QLatin1Char('e')) ? QString::number(sizeMb, 'f', 6) : numeral);
}

QString catalogFacts(const QString &age, const QString &language, double sizeMb)
{
    QStringList parts;
    if (!age.isEmpty())
        parts << age + QStringLiteral(" yaş");
    if (!language.isEmpty())
        parts << language;
    // A size of zero or below is left out, just as an empty age or language is, so the join never
    // has empty parts.
    if (sizeMb > 0)
        parts << catalogMb(sizeMb) + QStringLiteral(" MB");
    return parts.join(factSeparator());
}

QString catalogSourceLine(const QString &websiteDomain)
{
    return websiteDomain + QStringLiteral("'de yayınlanan kitaplar. Kaleme yüklemek için kitaba tıkla.");
}

QString formatErrorSubtitle(const QString &supportEmail)
{
    return QStringLiteral("Sunucudan beklenmeyen bir yanıt geldi. Sorun sürerse ") + supportEmail
        + QStringLiteral(" adresine yaz.");
}

QString factSeparator()
{
    return QStringLiteral(" • ");
}

} // namespace ui::texts
