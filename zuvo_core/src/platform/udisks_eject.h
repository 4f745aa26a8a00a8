#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <optional>

namespace platform {

// Ejects the volume mounted at `root` through UDisks2 on `bus` (the system bus
// in the program, a private one in tests): unmounts its file system, then powers
// its drive off when the drive allows it. None on success, else the message.
QCoro::Task<std::optional<QString>> ejectWithUDisks(QDBusConnection bus, QString root);

} // namespace platform
