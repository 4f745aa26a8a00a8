#include "device/device_detector.h"
#include "platform/drive_eject.h"
#include "platform/drive_list.h"
#include "simulated_drives.h"
#include "wait_for_task.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QThread>

using platform::EjectVeto;

namespace {

QStringList pensFound()
{
    QStringList roots;
    for (const DetectedZuvoDevice &pen : waitForTask(DeviceDetector::scanDrives()))
        roots << pen.root;
    return roots;
}

QStringList drivesListed()
{
    QStringList roots;
    for (const platform::DriveRoot &drive : waitForTask(platform::currentDrives()))
        roots << drive.root;
    return roots;
}

} // namespace

class DriveEjectTest : public QObject
{
    Q_OBJECT

private:
    // Before any scan: the setting is read once.
    SimulatedDrives m_drives;

private slots:
    void cleanup() { m_drives.clear(); }

    // An ejected simulated pen stays out of the scan until its folder is made
    // anew: seen gone by a scan in between, or not.
    void simulatedPenComesBackOnlyAsANewFolder_data()
    {
        QTest::addColumn<bool>("scanWhileGone");
        QTest::addRow("a scan sees the folder gone") << true;
        QTest::addRow("made anew between two scans") << false;
    }

    void simulatedPenComesBackOnlyAsANewFolder()
    {
        QFETCH(bool, scanWhileGone);
        const QString pen = m_drives.pen(QLatin1Char('E')).listed({}).root();
        // A stick with a file of its own, so that it is no pen to be set up.
        m_drives.file(QLatin1Char('D'), QStringLiteral("notlar.txt"), "merhaba");
        const QString stick = m_drives.root(QLatin1Char('D'));
        QCOMPARE(pensFound(), QStringList {pen});

        QCOMPARE(waitForTask(platform::ejectDrive(pen)), std::nullopt);
        QCOMPARE(pensFound(), QStringList());
        QVERIFY(drivesListed().contains(stick));
        QVERIFY(!drivesListed().contains(pen));
        // The pen's files are left as they were.
        QVERIFY(QFileInfo::exists(pen + QStringLiteral("LST/oprfiles.lst")));

        QVERIFY(QDir(pen).removeRecursively());
        if (scanWhileGone) {
            QCOMPARE(pensFound(), QStringList());
        } else if (!QFileInfo(stick).birthTime().isValid()) {
            QSKIP("this file system does not tell when a folder was made");
        } else {
            // A folder is told apart by when it was made, and file times tick
            // coarsely (up to 10 ms): a person never makes one anew within a tick.
            QThread::msleep(20);
        }
        m_drives.pen(QLatin1Char('E')).listed({});
        QCOMPARE(pensFound(), QStringList {pen});
    }

    void ejectingADriveThatIsGone()
    {
        const std::optional<QString> failure = waitForTask(platform::ejectDrive(m_drives.root(QLatin1Char('F'))));
        QVERIFY(failure);
        QVERIFY2(failure->startsWith(QStringLiteral("Kalem çıkarılamadı: ")), qPrintable(*failure));
    }

    // Windows' reasons for refusing to eject, as the user reads them.
    void vetoMessages_data()
    {
        QTest::addColumn<int>("veto");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");

        QTest::addRow("a program") << int(EjectVeto::WindowsApp) << "Word.exe"
                                   << "bir program kalemi kullanıyor (Word.exe)";
        QTest::addRow("a program without its name") << int(EjectVeto::WindowsApp) << ""
                                                    << "bir program kalemi kullanıyor. O programı";
        QTest::addRow("a service") << int(EjectVeto::WindowsService) << "WSearch"
                                   << "hizmeti kalemi kullanıyor (WSearch)";
        QTest::addRow("open files") << int(EjectVeto::OutstandingOpen) << ""
                                    << "açık dosyalar";
        QTest::addRow("no rights") << int(EjectVeto::InsufficientRights) << ""
                                   << "yetkisi yok";
        QTest::addRow("unknown") << int(EjectVeto::Unknown) << ""
                                 << "bilinmeyen bir nedenle";
        QTest::addRow("a number newer than the table") << 99 << ""
                                                       << "(neden 99)";
        QTest::addRow("a negative number") << -1 << ""
                                           << "(neden -1)";
    }

    void vetoMessages()
    {
        QFETCH(int, veto);
        QFETCH(QString, name);
        QFETCH(QString, says);
        const QString message = platform::ejectVetoMessage(veto, name);
        QVERIFY2(message.startsWith(QStringLiteral("Kalem çıkarılamadı: ")), qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
    }

    // Every reason reads differently, but for the two kinds of old driver.
    void everyVetoHasItsOwnMessage()
    {
        QSet<QString> messages;
        for (int veto = int(EjectVeto::Unknown); veto <= int(EjectVeto::AlreadyRemoved); ++veto)
            messages.insert(platform::ejectVetoMessage(veto, QString()));
        QCOMPARE(messages.size(), int(EjectVeto::AlreadyRemoved));
    }
};

QTEST_GUILESS_MAIN(DriveEjectTest)
#include "tst_drive_eject.moc"
