#pragma once

#include "iso8601.h"

#include <QByteArrayView>
#include <QChar>
#include <QJsonObject>
#include <QString>

#include <variant>

struct DeviceInfoError;

// The identity of a pen: from its identity file "zuvo/device.json", or made up
// by the scan for a pen that has none.
struct DeviceInfo
{
    static constexpr QLatin1String formatPenId {"FORMAT-PEN"};
    // A listed pen's id is its drive letter followed by this.
    static constexpr QLatin1String listedPenSuffix {"-ZUVO-PEN"};

    QString deviceId;
    QString model;
    QString fwVersion;
    Instant createdAt;

    friend bool operator==(const DeviceInfo &, const DeviceInfo &) = default;

    // The four members must be JSON strings; the three texts are trimmed.
    static std::variant<DeviceInfo, DeviceInfoError> fromJson(const QJsonObject &json);
    // The identity file's bytes: strict UTF-8 holding one JSON object for fromJson.
    static std::variant<DeviceInfo, DeviceInfoError> parse(QByteArrayView content);
    // "createdAt" in UTC with three (or six) fraction digits.
    QJsonObject toJson() const;

    // A pen known by its own book list on drive `letter`.
    static DeviceInfo listedPen(QChar letter, Instant detectedAt);
    // A freshly formatted pen that still needs its folders and books.
    static DeviceInfo penNeedingSetup(Instant detectedAt);
    // Whether the id is one of the two the scan makes up for a pen without an
    // identity file, which tell such pens apart by nothing but their drive.
    bool madeUpByScan() const;
};

// Why an identity could not be read; the text goes into a diagnostic line.
struct DeviceInfoError
{
    QString text;
};

// One pen found by a scan: its drive's root folder and its identity.
struct DetectedZuvoDevice
{
    QString root;
    DeviceInfo info;

    bool needsSetup() const { return info.deviceId == DeviceInfo::formatPenId; }
    // Whether `other`, found by a later scan, is this pen again: the same id,
    // wherever it is now mounted; for an id the scan made up, at the same root.
    bool isSamePen(const DetectedZuvoDevice &other) const;
};
