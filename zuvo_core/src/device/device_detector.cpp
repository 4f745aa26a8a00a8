#include "device_detector.h"

#include "pen_factory.h"
#include "platform/diagnostics.h"
#include "platform/drive_list.h"
#include "platform/drive_queries.h"
#include "platform/file_system.h"
#include "platform/off_loop.h"
#include "platform/paths.h"

#include <QHash>

#include <algorithm>
#include <exception>

using std::chrono::steady_clock;

namespace {

const QString component = QStringLiteral("DeviceDetector");

// What the file tests found on one drive; the facts query, if due, comes after.
enum class Finding { NoDrive, NotPen, Identity, PenList, SetupCandidate };

struct Probe
{
    Finding finding = Finding::NotPen;
    std::optional<DeviceInfo> identity;
    // Diagnostic texts, written on the event loop.
    QStringList diagnostics;
};

QString unreadable(const QString &path, const QString &error)
{
    return path + QStringLiteral(" okunamadi: ") + error;
}

// The whole file, or none when it is longer than `limit` (then it is not read).
std::optional<QByteArray> readUpTo(const QString &path, qint64 limit)
{
    const auto file = platform::NativeFile::open(path, platform::NativeFile::Mode::Read);
    if (file->length() > limit)
        return std::nullopt;
    // One byte more tells a file that grew since its length was taken.
    QByteArray content = file->read(limit + 1);
    file->close();
    if (content.size() > limit)
        return std::nullopt;
    return content;
}

bool isOidPenList(const QString &listFile, QStringList &diagnostics)
{
    try {
        if (!platform::fileExists(listFile))
            return false;
        const std::optional<QByteArray> content = readUpTo(listFile, DeviceDetector::listFileLimit);
        return content && DeviceDetector::isOidPenListBytes(*content);
    } catch (const std::exception &error) {
        diagnostics << unreadable(listFile, QString::fromUtf8(error.what()));
        return false;
    }
}

bool lstMissingOrEmpty(const QString &lst)
{
    if (!platform::directoryExists(lst))
        return true;
    try {
        return platform::listDirectory(lst).isEmpty();
    } catch (const platform::FileSystemError &) {
        return false;
    }
}

std::optional<QStringList> rootEntries(const QString &root)
{
    try {
        QStringList names;
        for (const platform::DirEntry &entry : platform::listDirectory(root))
            names << entry.name;
        return names;
    } catch (const platform::FileSystemError &) {
        return std::nullopt;
    }
}

struct ProbeRun
{
    QList<Probe> probes;
    // What ended the run early: an error that ends the whole scan.
    std::exception_ptr error;
};

struct CachedFacts
{
    std::optional<DriveFacts> facts;
    steady_clock::time_point at;
};

// Process-wide and touched only on the event loop.
QHash<QChar, CachedFacts> &factsCache()
{
    static QHash<QChar, CachedFacts> cache;
    return cache;
}

DeviceDetector::FactsQuery &installedFactsQuery()
{
    static DeviceDetector::FactsQuery query;
    return query;
}

DeviceDetector::Clock &installedClock()
{
    static DeviceDetector::Clock installed;
    return installed;
}

steady_clock::time_point now()
{
    return installedClock() ? installedClock()() : steady_clock::now();
}

} // namespace

struct DeviceDetector::DriveProbing
{
    // Every file test of one drive in one blocking step, so that a scan costs one
    // trip off the event loop per drive.
    static Probe probeDrive(const QString &root, bool askExists);
    // Probes the drives from `first` on, stopping after the first whose facts must
    // be asked (the facts query belongs to the event loop) or at a failing drive.
    static ProbeRun probeDrives(const QList<platform::DriveRoot> &drives, qsizetype first);
    // The pen's identity from a probe's finding, asking the drive's facts when due.
    static QCoro::Task<std::optional<DeviceInfo>> conclude(Probe probe, QString root, QChar letter);
};

Probe DeviceDetector::DriveProbing::probeDrive(const QString &root, bool askExists)
{
    Probe probe;
    if (askExists && !platform::directoryExists(root)) {
        probe.finding = Finding::NoDrive;
        return probe;
    }
    const QString identityFile = joinPath(joinPath(root, QStringLiteral("zuvo")), QStringLiteral("device.json"));
    if (platform::fileExists(identityFile)) {
        QString error;
        try {
            const std::optional<QByteArray> content = readUpTo(identityFile, identityFileLimit);
            if (!content) {
                error = QStringLiteral("%1 bayttan uzun").arg(identityFileLimit);
            } else {
                std::variant<DeviceInfo, DeviceInfoError> parsed = DeviceInfo::parse(*content);
                if (auto *info = std::get_if<DeviceInfo>(&parsed)) {
                    probe.finding = Finding::Identity;
                    probe.identity = std::move(*info);
                    return probe;
                }
                error = std::get<DeviceInfoError>(parsed).text;
            }
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        // A broken identity file makes the drive no pen: no fallback to the tests below.
        probe.diagnostics << unreadable(identityFile, error);
        return probe;
    }

    const QString lst = joinPath(root, QStringLiteral("LST"));
    if (isOidPenList(joinPath(lst, QStringLiteral("oprfiles.lst")), probe.diagnostics)) {
        probe.finding = Finding::PenList;
        return probe;
    }
    if (!lstMissingOrEmpty(lst))
        return probe;
    const std::optional<QStringList> entries = rootEntries(root);
    if (entries && PenFactory::looksLikeEmptyPen(*entries))
        probe.finding = Finding::SetupCandidate;
    return probe;
}

ProbeRun DeviceDetector::DriveProbing::probeDrives(const QList<platform::DriveRoot> &drives, qsizetype first)
{
    ProbeRun run;
    try {
        for (qsizetype i = first; i < drives.size(); ++i) {
            run.probes.append(probeDrive(drives[i].root, true));
            if (run.probes.last().finding == Finding::SetupCandidate)
                break;
        }
    } catch (...) {
        run.error = std::current_exception();
    }
    return run;
}

QCoro::Task<std::optional<DeviceInfo>> DeviceDetector::DriveProbing::conclude(Probe probe, QString root, QChar letter)
{
    for (const QString &line : std::as_const(probe.diagnostics))
        diagnostic(component, line);
    switch (probe.finding) {
    case Finding::Identity: co_return probe.identity;
    case Finding::PenList: co_return DeviceInfo::listedPen(letter, currentInstant());
    case Finding::SetupCandidate: {
        const std::optional<DriveFacts> facts = co_await cachedWindowsFacts(root, letter);
        if (facts && facts->removable && facts->fileSystem.toUpper() == QLatin1String("FAT32")
            && facts->freeBytes >= setupFreeBytes)
            co_return DeviceInfo::penNeedingSetup(currentInstant());
        co_return std::nullopt;
    }
    case Finding::NoDrive:
    case Finding::NotPen: break;
    }
    co_return std::nullopt;
}

QCoro::Task<QList<DetectedZuvoDevice>> DeviceDetector::scanDrives()
{
    QList<DetectedZuvoDevice> pens;
    const QList<platform::DriveRoot> drives = co_await platform::currentDrives();
    qsizetype next = 0;
    while (next < drives.size()) {
        // One trip off the loop covers the drives up to the next one whose facts
        // must be asked, so that a scan costs a couple of trips instead of 26,
        // and the drives are still examined strictly one after another.
        ProbeRun run =
            co_await platform::runOffLoop([drives, next] { return DriveProbing::probeDrives(drives, next); });
        for (Probe &probe : run.probes) {
            const platform::DriveRoot &drive = drives[next++];
            if (probe.finding == Finding::NoDrive)
                continue;
            if (std::optional<DeviceInfo> info =
                    co_await DriveProbing::conclude(std::move(probe), drive.root, drive.letter))
                pens.append(DetectedZuvoDevice {drive.root, std::move(*info)});
        }
        // The drives before the failing one have had their say (and their diagnostics).
        if (run.error)
            std::rethrow_exception(run.error);
    }
    co_return pens;
}

QCoro::Task<std::optional<DeviceInfo>> DeviceDetector::classify(QString root, QChar letter)
{
    Probe probe = co_await platform::runOffLoop([root] { return DriveProbing::probeDrive(root, false); });
    co_return co_await DriveProbing::conclude(std::move(probe), root, letter);
}

bool DeviceDetector::isOidPenListBytes(QByteArrayView content)
{
    if (content.size() >= 2 && quint8(content[0]) == 0x7A && quint8(content[1]) == 0x68)
        return true;
    return content.size() == 13 && quint8(content[12]) == 0xFF
        && std::all_of(content.begin(), content.begin() + 12, [](char byte) { return byte == 0; });
}

QCoro::Task<std::optional<DriveFacts>> DeviceDetector::windowsDriveFacts(QString path)
{
    try {
        if (const FactsQuery query = installedFactsQuery())
            co_return co_await query(path);
        co_return co_await platform::queryDriveFacts(path);
    } catch (const std::exception &) {
        // Unknown facts only mean that no pen is taken for a freshly formatted one.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<DriveFacts>> DeviceDetector::cachedWindowsFacts(QString path, QChar letter)
{
    const QChar key = letter.toUpper();
    const auto found = factsCache().constFind(key);
    if (found != factsCache().constEnd()
        && std::chrono::duration_cast<std::chrono::seconds>(now() - found->at) < factsLifetime)
        co_return found->facts;
    const std::optional<DriveFacts> facts = co_await windowsDriveFacts(path);
    factsCache().insert(key, CachedFacts {facts, now()});
    co_return facts;
}

void DeviceDetector::setFactsQuery(FactsQuery query)
{
    installedFactsQuery() = std::move(query);
}

void DeviceDetector::setClock(Clock clock)
{
    installedClock() = std::move(clock);
}
