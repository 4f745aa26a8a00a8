#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A D-Bus daemon of the test's own, so that no test touches the machine's buses,
// with mock services on it from python-dbusmock templates. Everything stops
// when it goes.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Whether the daemon runs; otherwise why not.
    bool started() const { return !m_address.isEmpty(); }
    const QString &error() const { return m_error; }
    // A connection of the test to the bus.
    QDBusConnection connection() const;

    // Starts the template (a system-bus template, its bus being this one) with
    // its parameters as JSON, and waits until its name is on the bus. Its calls
    // are logged; false, with error() set, when it does not come up.
    bool startMock(const QString &templatePath, const QString &serviceName, const QByteArray &parameters);
    // The methods called on the mock so far, in order.
    QStringList mockCalls() const;

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QProcess m_mock;
    QString m_address;
    QString m_connectionName;
    QString m_error;
};
