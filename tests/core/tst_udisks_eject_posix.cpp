/*
 * Checks platform::ejectWithUDisks against a mock UDisks2 service started on a private D-Bus bus.
 * Each row gives the pen's volume, the calls the mock must see in order, and the words the failure
 * must contain, if any. The eject looks up the managed objects, unmounts the volume mounted at the
 * pen root, and powers off its drive when that is allowed. A refused unmount becomes a message,
 * while a refused power-off does not.
 */
#include "platform/udisks_eject.h"
#include "private_bus_posix.h"
#include "wait_for_task.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

const QString service = QStringLiteral("org.freedesktop.UDisks2");
// With a blank, as the desktop's automounter names a volume after its label.
const QString penRoot = QStringLiteral("/media/ayse/ZUVO PEN/");

// An error for the mock to return: a D-Bus error name and its message.
QJsonArray error(const char *name, const char *message)
{
    return {QLatin1String(name), QLatin1String(message)};
}

} // namespace

class UDisksEjectTest : public QObject
{
    Q_OBJECT

private slots:
    // The pen's volume on a mock UDisks2 (none: no UDisks2 on the bus), the
    // calls that UDisks2 sees, and the outcome: none, or words of the message.
    void eject_data()
    {
        QTest::addColumn<std::optional<QJsonObject>>("udisks");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("failure");

        // The mock's mount point is the root without its trailing slash, so the eject must match
        // the two despite it.
        const QString mounted = penRoot.chopped(1);
        const QStringList unmountOnly {"GetManagedObjects", "Unmount"};
        const QStringList everything {"GetManagedObjects", "Unmount", "PowerOff"};
        QTest::addRow("unmounted, then powered off")
            << std::optional(QJsonObject {{"mount_point", mounted}}) << everything << QString();
        // A drive that reports it cannot power off gets no PowerOff call, and no failure.
        QTest::addRow("a drive that cannot power off is only unmounted")
            << std::optional(QJsonObject {{"mount_point", mounted}, {"can_power_off", false}}) << unmountOnly
            << QString();
        QTest::addRow("a volume on no drive is only unmounted")
            << std::optional(QJsonObject {{"mount_point", mounted}, {"on_drive", false}}) << unmountOnly << QString();
        // Unmounted is safe to pull out, whatever the power-off says.
        QTest::addRow("power-off refused") << std::optional(QJsonObject {
            {"mount_point", mounted},
            {"power_off_error", error("org.freedesktop.UDisks2.Error.Failed", "Error powering off drive")}})
                                           << everything << QString();
        // A busy error is shown with a fixed message rather than the service's text.
        QTest::addRow("target is busy") << std::optional(QJsonObject {
            {"mount_point", mounted},
            {"unmount_error",
             error("org.freedesktop.UDisks2.Error.DeviceBusy", "Error unmounting /dev/sdb1: target is busy")}})
                                        << unmountOnly
                                        << QStringLiteral("bir program kalemdeki dosyaları hâlâ kullanıyor");
        // Older UDisks2 tell a busy target only in the message.
        QTest::addRow("target is busy, as a plain failure")
            << std::optional(QJsonObject {
                   {"mount_point", mounted},
                   {"unmount_error",
                    error("org.freedesktop.UDisks2.Error.Failed", "Error unmounting /dev/sdb1: target is busy")}})
            << unmountOnly << QStringLiteral("bir program kalemdeki dosyaları hâlâ kullanıyor");
        // A refused authorisation also gets its own fixed message.
        QTest::addRow("not authorised") << std::optional(QJsonObject {
            {"mount_point", mounted},
            {"unmount_error",
             error("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "Not authorized to perform operation")}})
                                        << unmountOnly << QStringLiteral("çıkarma izni verilmedi");
        // An error that is not recognised passes its message through unchanged.
        QTest::addRow("another failure keeps its text") << std::optional(QJsonObject {
            {"mount_point", mounted}, {"unmount_error", error("org.freedesktop.UDisks2.Error.Failed", "I/O error")}})
                                                        << unmountOnly << QStringLiteral("I/O error");
        // No managed object is mounted at the pen root, so only the lookup is made and the failure
        // says so.
        QTest::addRow("mounted by hand, not through UDisks2")
            << std::optional(QJsonObject {{"mount_point", "/media/ayse/ZUVO"}}) << QStringList {"GetManagedObjects"}
            << QStringLiteral("elle bağlanmış");
        // Without the mock nothing answers on the bus, so no calls are recorded and the outcome
        // names the missing service.
        QTest::addRow("no UDisks2 on the bus")
            << std::optional<QJsonObject>() << QStringList() << QStringLiteral("UDisks2) çalışmıyor");
    }

    void eject()
    {
        QFETCH(std::optional<QJsonObject>, udisks);
        QFETCH(QStringList, calls);
        QFETCH(QString, failure);

        PrivateBus bus;
        QVERIFY2(bus.started(), qPrintable(bus.error()));
        // In rows without a volume, the bus is left with no UDisks2 at all.
        if (udisks)
            QVERIFY2(bus.startMock(ZUVO_UDISKS2_TEMPLATE, service, QJsonDocument(*udisks).toJson()),
                     qPrintable(bus.error()));

        // nullopt means the eject succeeded; any other value is the message to show.
        const std::optional<QString> outcome = waitForTask(platform::ejectWithUDisks(bus.connection(), penRoot));
        if (failure.isEmpty()) {
            QCOMPARE(outcome, std::nullopt);
        } else {
            QVERIFY(outcome);
            // Every failure message starts with the same prefix and must contain the row's words.
            QVERIFY2(outcome->startsWith(QStringLiteral("Kalem çıkarılamadı: ")), qPrintable(*outcome));
            QVERIFY2(outcome->contains(failure), qPrintable(*outcome));
        }
        // Calls are compared in order, so an extra or missing call fails the row.
        QCOMPARE(bus.mockCalls(), calls);
    }

    void noBus()
    {
        // A connection by a name that was never opened reaches no bus, and the outcome must
        // mention D-Bus.
        const std::optional<QString> outcome =
            waitForTask(platform::ejectWithUDisks(QDBusConnection(QStringLiteral("never connected")), penRoot));
        QVERIFY(outcome);
        QVERIFY2(outcome->contains(QStringLiteral("D-Bus")), qPrintable(*outcome));
    }
};

QTEST_GUILESS_MAIN(UDisksEjectTest)
#include "tst_udisks_eject_posix.moc"
