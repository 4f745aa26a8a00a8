/*
 * Ejects the pen mounted at a given root through UDisks2 over D-Bus. It lists UDisks2's managed
 * objects, finds the file system whose mount points include the root, unmounts it and, when its
 * drive can power off, powers the drive off. Each step is an awaited asynchronous D-Bus call. An
 * error reply at the listing or unmount stops the eject and becomes a user message through
 * ejectFailure. A failed power-off is only logged, because the writes have already reached the
 * pen. The task yields nullopt on success and the failure text otherwise.
 */
#include "udisks_eject.h"

#include "diagnostics.h"
#include "drive_eject.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QFile>
#include <QMap>
#include <QVariantMap>

#include <algorithm>

namespace platform {

namespace {

// Tag passed to diagnostic() for messages from this file.
const QString component = QStringLiteral("DriveEject");
const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
// Long enough for the user to answer a password prompt of the system.
constexpr int answerTimeoutMs = 5 * 60 * 1000;

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// The file system and the drive under one mount point.
struct Volume
{
    // Object path of the block device that carries the Filesystem interface; the Unmount call is
    // sent to it.
    QString block;
    // Object path of the drive, or empty when the block device has none among the managed objects.
    QString drive;
    // Taken from the drive's CanPowerOff property; stays false without a drive, so PowerOff is
    // then skipped.
    bool canPowerOff = false;
};

template <typename T>
T unpack(const QVariant &value)
{
    // Compound reply values such as maps, lists and object paths can still be wrapped as
    // QDBusArgument and are demarshalled with qdbus_cast. Values already converted by Qt are read
    // directly.
    return value.canConvert<QDBusArgument>() ? qdbus_cast<T>(value.value<QDBusArgument>()) : value.value<T>();
}

QByteArray withoutTrailingSlash(const QString &root)
{
    // Encoded in the local file-name encoding so it compares byte for byte with UDisks2's
    // byte-string mount points.
    QByteArray path = QFile::encodeName(root);
    // Keeps a lone "/": "/media/pen//" becomes "/media/pen", while "/" stays "/".
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

std::optional<Volume> findVolume(const ManagedObjects &objects, const QString &root)
{
    const QByteArray wanted = withoutTrailingSlash(root);
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        // Only objects with a Filesystem interface can have mount points; plain drives and
        // partitions without one are skipped.
        const auto filesystem = object->constFind(filesystemInterface);
        if (filesystem == object->cend())
            continue;
        // Mount points come as byte strings with their terminating zero.
        const QByteArrayList mountPoints = unpack<QByteArrayList>(filesystem->value(QStringLiteral("MountPoints")));
        const bool here = std::any_of(mountPoints.cbegin(), mountPoints.cend(), [&](QByteArray point) {
            // `point` is a copy, so chopping the zeros leaves the reply untouched; "/media/pen\0"
            // compares equal to "/media/pen".
            while (point.endsWith('\0'))
                point.chop(1);
            return point == wanted;
        });
        if (!here)
            continue;
        // The match is the first in the map's object-path order; the drive fields stay empty and
        // false until the drive is found below.
        Volume volume {object.key().path(), QString(), false};
        // "/" when the block device has no drive; never one of the managed objects.
        const auto drive =
            objects.constFind(unpack<QDBusObjectPath>(object->value(blockInterface).value(QStringLiteral("Drive"))));
        if (drive != objects.cend()) {
            volume.drive = drive.key().path();
            // A missing property gives an invalid QVariant, which toBool reads as false.
            volume.canPowerOff = drive->value(driveInterface).value(QStringLiteral("CanPowerOff")).toBool();
        }
        return volume;
    }
    // No UDisks2 file system is mounted at the root.
    return std::nullopt;
}

// The message for an error reply of UDisks2 or of the bus.
QString failureText(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    // Busy is recognised by its error name or by the "target is busy" text, so either form gets
    // the same advice to close the program using the files.
    if (name == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy")
        || reply.errorMessage().contains(QLatin1String("target is busy")))
        return ejectFailure(
            QStringLiteral("bir program kalemdeki dosyaları hâlâ kullanıyor. O programı kapatıp yeniden dene."));
    // startsWith accepts the plain name and any longer name that begins with it.
    if (name.startsWith(QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorized")))
        return ejectFailure(QStringLiteral("bu bilgisayarda kalemi çıkarma izni verilmedi."));
    // Both names mean no process owns the UDisks2 bus name.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return ejectFailure(QStringLiteral(
            "sürücüleri çıkaran sistem hizmeti (UDisks2) çalışmıyor. Kalemi dosya yöneticisinden çıkarabilirsin."));
    // Falls back to the bare error name when the reply carries no message.
    return ejectFailure(reply.errorMessage().isEmpty() ? name : reply.errorMessage());
}

// Parameters are taken by value so the coroutine frame owns them across the suspension. The
// awaited message is either the reply or an error message, which callers tell apart by type(). A
// timeout of -1 uses the bus's default.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QString path, QString interface, QString method,
                               QVariantList arguments, int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusPendingCall pending = bus.asyncCall(message, timeoutMs);
    co_return co_await pending;
}

} // namespace

QCoro::Task<std::optional<QString>> ejectWithUDisks(QDBusConnection bus, QString root)
{
    if (!bus.isConnected())
        co_return ejectFailure(QStringLiteral("sistemin ileti yoluna (D-Bus) bağlanılamadı."));

    // GetManagedObjects on UDisks2's root object returns every block, file system and drive object
    // with its interfaces and properties.
    const QDBusMessage listed = co_await call(bus, QStringLiteral("/org/freedesktop/UDisks2"),
                                              QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                              QStringLiteral("GetManagedObjects"), {}, -1);
    if (listed.type() != QDBusMessage::ReplyMessage)
        co_return failureText(listed);
    // Without an argument there is no object map to unpack.
    if (listed.arguments().isEmpty())
        co_return ejectFailure(QStringLiteral("UDisks2 sürücü listesini vermedi."));
    // The first argument is the object path → interface → property map (a{oa{sa{sv}}}).
    const std::optional<Volume> volume = findVolume(unpack<ManagedObjects>(listed.arguments().constFirst()), root);
    if (!volume)
        co_return ejectFailure(QStringLiteral("kalem sistemin sürücü hizmetince bağlanmamış (elle bağlanmış olabilir). "
                                              "Onu bağladığın yoldan ayır."));

    // Unmount takes an options dictionary; an empty one asks for defaults, and the long timeout
    // leaves time for an authorization prompt.
    const QDBusMessage unmounted = co_await call(bus, volume->block, filesystemInterface, QStringLiteral("Unmount"),
                                                 {QVariantMap()}, answerTimeoutMs);
    // The drive is not powered off when the unmount fails.
    if (unmounted.type() != QDBusMessage::ReplyMessage)
        co_return failureText(unmounted);

    // Once unmounted, every write has reached the pen: it may be pulled out even
    // when its drive does not power off.
    if (volume->canPowerOff) {
        const QDBusMessage poweredOff = co_await call(bus, volume->drive, driveInterface, QStringLiteral("PowerOff"),
                                                      {QVariantMap()}, answerTimeoutMs);
        // Failure is only logged, and the eject still reports success.
        if (poweredOff.type() != QDBusMessage::ReplyMessage)
            diagnostic(component, QStringLiteral("%1 kapatılamadı: %2").arg(volume->drive, poweredOff.errorMessage()));
    }
    // nullopt stands for success.
    co_return std::nullopt;
}

} // namespace platform
