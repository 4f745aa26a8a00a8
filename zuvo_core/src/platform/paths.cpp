#include "platform/paths.h"

#include "platform/file_system.h"
#include "platform/off_loop.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>

QString joinPath(const QString &base, const QString &name)
{
    return joinPath(base, name, platform::nativeSeparator());
}

QString joinPath(const QString &base, const QString &name, QChar separator)
{
    if (!base.isEmpty() && (base.back() == separator || base.back() == QLatin1Char('/')))
        return base + name;
    return base + separator + name;
}

QString safeFileName(const QString &raw)
{
    QString name = raw.trimmed();
    for (QChar &unit : name) {
        const char16_t c = unit.unicode();
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'_' || c == u'-';
        if (!kept)
            unit = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("kitap") : name;
}

bool isWindowsDeviceName(const QString &name)
{
    static const QStringList devices = [] {
        QStringList names {QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"), QStringLiteral("nul")};
        for (char digit = '1'; digit <= '9'; ++digit)
            names << QStringLiteral("com") + QLatin1Char(digit) << QStringLiteral("lpt") + QLatin1Char(digit);
        return names;
    }();
    // Windows also ignores blanks before the extension: "CON .txt" is the console.
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toLower();
    return devices.contains(base);
}

namespace {

// A mark is "--" and 8 hex digits: a pair of dashes, which no identifier in
// use has, keeps ids such as "tuq-12345678" clear of looking marked.
const QString markStart = QStringLiteral("--");
constexpr qsizetype markDigits = 8;

bool endsWithMark(const QString &stem)
{
    const qsizetype digitsAt = stem.size() - markDigits;
    if (digitsAt < markStart.size()
        || QStringView(stem).sliced(digitsAt - markStart.size(), markStart.size()) != markStart)
        return false;
    const QStringView digits = QStringView(stem).sliced(digitsAt);
    return std::all_of(digits.begin(), digits.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

} // namespace

QString bookFileStem(const QString &bookId)
{
    QString safe = safeFileName(bookId);
    // A kept name never ends like a marked one, so the two kinds cannot meet.
    if (safe == bookId && safe == safe.toLower() && !isWindowsDeviceName(safe) && !endsWithMark(safe))
        return safe;
    const QByteArray digest = QCryptographicHash::hash(bookId.toUtf8(), QCryptographicHash::Sha256);
    return safe + markStart + QString::fromLatin1(digest.left(markDigits / 2).toHex());
}

QCoro::Task<void> deleteQuietly(QString path)
{
    try {
        if (co_await platform::runOffLoop([path] { return platform::fileExists(path); }))
            co_await platform::runOffLoop([path] { platform::removeFile(path); });
    } catch (const platform::FileSystemError &) {
        // Clean-up of a file that is gone, locked or never made: nothing to report.
    }
}
