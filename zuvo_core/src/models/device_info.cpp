/*
 * Converts a pen's identity between its JSON file and DeviceInfo, and builds the identities the
 * scan makes up for pens that have no such file. parse requires strict UTF-8 holding one JSON
 * object and passes it to fromJson, which reads the four string members and the date. toJson
 * writes the same four keys back. madeUpByScan recognises the ids produced by listedPen and
 * penNeedingSetup, and isSamePen relies on it to decide whether the roots must match as well.
 */
#include "device_info.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringDecoder>

namespace {

// The firmware text that both made-up identities carry.
const QLatin1String firmware("OID-V2.05");

} // namespace

std::variant<DeviceInfo, DeviceInfoError> DeviceInfo::fromJson(const QJsonObject &json)
{
    QString texts[4];
    const char *const keys[4] = {"deviceId", "model", "fwVersion", "createdAt"};
    // Keys are checked in array order and the first fault returns, so a missing "model" is
    // reported even when "createdAt" is also bad.
    for (int i = 0; i < 4; ++i) {
        const QString key = QLatin1String(keys[i]);
        const auto found = json.constFind(key);
        if (found == json.constEnd())
            return DeviceInfoError {QStringLiteral("\"%1\" eksik").arg(key)};
        if (!found->isString())
            return DeviceInfoError {QStringLiteral("\"%1\" metin değil").arg(key)};
        texts[i] = found->toString();
    }
    // createdAt is not trimmed, and the pattern is anchored at both ends, so a leading or trailing
    // blank makes it fail here.
    const std::optional<Instant> createdAt = parseIso8601(texts[3]);
    if (!createdAt)
        return DeviceInfoError {QStringLiteral("\"createdAt\" tarih değil: %1").arg(texts[3])};
    return DeviceInfo {texts[0].trimmed(), texts[1].trimmed(), texts[2].trimmed(), *createdAt};
}

std::variant<DeviceInfo, DeviceInfoError> DeviceInfo::parse(QByteArrayView content)
{
    // A stateless decoder with hasError makes any invalid byte an error instead of a silent
    // replacement.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(content);
    if (utf8.hasError())
        return DeviceInfoError {QStringLiteral("UTF-8 değil")};
    QJsonParseError error {};
    // The offset in a parse error counts bytes of this re-encoded text.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return DeviceInfoError {QStringLiteral("JSON değil: %1 (konum %2)").arg(error.errorString()).arg(error.offset)};
    if (!document.isObject())
        return DeviceInfoError {QStringLiteral("JSON nesnesi değil")};
    return fromJson(document.object());
}

QJsonObject DeviceInfo::toJson() const
{
    return QJsonObject {
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("model"), model},
        {QStringLiteral("fwVersion"), fwVersion},
        {QStringLiteral("createdAt"), formatIso8601Utc(createdAt)},
    };
}

DeviceInfo DeviceInfo::listedPen(QChar letter, Instant detectedAt)
{
    return DeviceInfo {QString(letter) + listedPenSuffix, QStringLiteral("ZUVO OID Kalem"), firmware, detectedAt};
}

DeviceInfo DeviceInfo::penNeedingSetup(Instant detectedAt)
{
    return DeviceInfo {formatPenId, QStringLiteral("ZUVO OID Kalem (Kurulum Gerekli)"), firmware, detectedAt};
}

bool DeviceInfo::madeUpByScan() const
{
    // For example, "E-ZUVO-PEN" has 9 + 1 characters and starts with a letter, so it matches,
    // while "EE-ZUVO-PEN" does not. isLetter accepts any Unicode letter.
    return deviceId == formatPenId
        || (deviceId.size() == listedPenSuffix.size() + 1 && deviceId.front().isLetter()
            && deviceId.endsWith(listedPenSuffix));
}

bool DetectedZuvoDevice::isSamePen(const DetectedZuvoDevice &other) const
{
    // For example, two pens that both carry FORMAT-PEN count as the same pen only at one root.
    return info.deviceId == other.info.deviceId && (!info.madeUpByScan() || root == other.root);
}
