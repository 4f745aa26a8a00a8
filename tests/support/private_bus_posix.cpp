/*
 * Runs a private dbus-daemon as a child process and connects to it under its own connection name,
 * and can start a python-dbusmock service there whose calls are read back from a log. The
 * constructor records a failure in m_error and stops early. The destructor disconnects first, then
 * stops the mock before the daemon.
 */
#include "private_bus_posix.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QUuid>

namespace {

// Generous: the limits only end a test that would otherwise hang.
constexpr int startLimitMs = 60000;

} // namespace

PrivateBus::PrivateBus()
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // --print-address makes the daemon write its bus address as the first line of standard output,
    // which the loop below waits for.
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    QDeadlineTimer limit(startLimitMs);
    // Waits in 100 ms steps until a whole line is readable, the limit passes or the daemon exits.
    while (!m_daemon.canReadLine() && !limit.hasExpired() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(m_daemon.readAllStandardError());
        return;
    }
    m_connectionName = QUuid::createUuid().toString(QUuid::Id128);
    QDBusConnection::connectToBus(m_address, m_connectionName);
}

PrivateBus::~PrivateBus()
{
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    // Each process that still runs gets terminate, then kill if it has not exited within the
    // limit.
    for (QProcess *process : {&m_mock, &m_daemon}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(startLimitMs))
            process->kill();
        process->waitForFinished(startLimitMs);
    }
}

QDBusConnection PrivateBus::connection() const
{
    return QDBusConnection(m_connectionName);
}

bool PrivateBus::startMock(const QString &templatePath, const QString &serviceName, const QByteArray &parameters)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The mock's environment gives the private daemon's address as the system bus.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    m_mock.setProcessEnvironment(environment);
    m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's Python, where python3-dbusmock is installed.
    m_mock.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), templatePath,
                  QStringLiteral("--parameters"), QString::fromUtf8(parameters), QStringLiteral("--logfile"),
                  m_folder.filePath(QStringLiteral("calls.log"))});
    if (!m_mock.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("the mock did not start: ") + m_mock.errorString();
        return false;
    }
    const QDBusConnectionInterface *bus = connection().interface();
    QDeadlineTimer limit(startLimitMs);
    // Polls every 50 ms while events keep running, and fails once the limit passes or the mock
    // exits.
    while (!bus->isServiceRegistered(serviceName)) {
        if (limit.hasExpired() || m_mock.state() != QProcess::Running) {
            m_error = QStringLiteral("the mock did not take its name %1").arg(serviceName);
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

QStringList PrivateBus::mockCalls() const
{
    QFile log(m_folder.filePath(QStringLiteral("calls.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // "<time> <method><arguments>", and "<time> <method> raised: <error>" after a failed one.
    QStringList calls;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // Keeps the second space-separated word. An empty line is dropped, and the "raised" line
        // after a failed call is skipped, so that call is listed once.
        if (words.size() >= 2 && !line.contains(" raised: "))
            calls << QString::fromUtf8(words.at(1));
    }
    return calls;
}
