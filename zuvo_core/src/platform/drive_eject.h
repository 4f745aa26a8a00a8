#pragma once

#include "drive_list.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// Makes the drive whose root is `root` safe to pull out: none when it is, or
// else a Turkish message with the reason, and then nothing has changed. A
// simulated drive leaves the drive list until its folder is made anew; a real
// one is unmounted and, where the system can, powered off.
QCoro::Task<std::optional<QString>> ejectDrive(QString root);
// The system's own ejection of a real drive, as ejectDrive.
QCoro::Task<std::optional<QString>> ejectSystemDrive(QString root);

// The message for a failed ejection, from its reason.
QString ejectFailure(const QString &reason);

// Why Windows refused to eject a device (PNP_VETO_TYPE, numbered as there).
enum class EjectVeto {
    Unknown,
    LegacyDevice,
    PendingClose,
    WindowsApp,
    WindowsService,
    OutstandingOpen,
    Device,
    Driver,
    IllegalDeviceRequest,
    InsufficientPower,
    NonDisableable,
    LegacyDriver,
    InsufficientRights,
    AlreadyRemoved,
};

// The message for a refusal with the veto's type number and the name Windows
// gave with it (a program, a service or a device; may be empty).
QString ejectVetoMessage(int vetoType, const QString &vetoName);

// The simulated drives that were ejected: each is left out of the drive list
// until its folder is gone or made anew. Lives on the event loop; the checks of
// the folders run off it.
class SimulatedEjects
{
public:
    // Records the drive at `root` as ejected; false when its folder is missing.
    static QCoro::Task<bool> eject(QString root);
    // `drives` less the ejected ones.
    static QCoro::Task<QList<DriveRoot>> present(QList<DriveRoot> drives);

private:
    // When the folder was made, as far as the file system tells (invalid when it
    // cannot); none when the folder is missing.
    static std::optional<QDateTime> folderBirth(const QString &root);
    static QHash<QString, QDateTime> &ejected();
};

} // namespace platform
