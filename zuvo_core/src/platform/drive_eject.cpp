/*
 * Ejects a drive in one of two ways and words any failure in Turkish. When a simulated drives
 * folder is set, ejectDrive only marks that folder in SimulatedEjects, keyed by root and recording
 * the folder's creation time. present later hides marked roots from drive lists and drops the
 * marks whose folder has vanished or been recreated. Otherwise ejectDrive hands over to the
 * platform's ejectSystemDrive. ejectVetoMessage maps a Windows veto number to a reason that
 * ejectFailure turns into the message.
 */
#include "drive_eject.h"

#include "off_loop.h"

#include <QFileInfo>
#include <QSet>

namespace platform {

QCoro::Task<std::optional<QString>> ejectDrive(QString root)
{
    // simulatedDrivesDir is read once per run, so the mode cannot change while the program runs.
    if (!simulatedDrivesDir())
        co_return co_await ejectSystemDrive(std::move(root));
    // eject fails only when the drive's folder is missing.
    if (co_await SimulatedEjects::eject(root))
        co_return std::nullopt;
    co_return ejectFailure(QStringLiteral("kalem artık takılı değil."));
}

QString ejectFailure(const QString &reason)
{
    return QStringLiteral("Kalem çıkarılamadı: ") + reason;
}

QString ejectVetoMessage(int vetoType, const QString &vetoName)
{
    const QString named = vetoName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(vetoName);
    // A number outside the named values matches no case and falls through to the generic message,
    // which shows the raw number.
    switch (EjectVeto(vetoType)) {
    case EjectVeto::Unknown: return ejectFailure(QStringLiteral("Windows bilinmeyen bir nedenle izin vermedi."));
    case EjectVeto::LegacyDevice:
    case EjectVeto::LegacyDriver:
        return ejectFailure(QStringLiteral("kalemin sürücüsü güvenle çıkarmayı desteklemiyor."));
    case EjectVeto::PendingClose:
        return ejectFailure(QStringLiteral("kalemdeki dosyalar hâlâ kapatılıyor. Biraz bekleyip yeniden dene."));
    case EjectVeto::WindowsApp:
        return ejectFailure(
            QStringLiteral("bir program kalemi kullanıyor%1. O programı kapatıp yeniden dene.").arg(named));
    case EjectVeto::WindowsService:
        return ejectFailure(
            QStringLiteral("bir Windows hizmeti kalemi kullanıyor%1. Biraz bekleyip yeniden dene.").arg(named));
    case EjectVeto::OutstandingOpen:
        return ejectFailure(
            QStringLiteral("kalemde açık dosyalar var. Onları kullanan programları kapatıp yeniden dene."));
    case EjectVeto::Device:
        return ejectFailure(QStringLiteral("kalemle birlikte çıkarılacak bir aygıt izin vermedi%1.").arg(named));
    case EjectVeto::Driver: return ejectFailure(QStringLiteral("bir sürücü izin vermedi%1.").arg(named));
    case EjectVeto::IllegalDeviceRequest:
        return ejectFailure(QStringLiteral("Windows bu aygıt için çıkarma isteğini kabul etmedi."));
    case EjectVeto::InsufficientPower: return ejectFailure(QStringLiteral("aygıtın gücü çıkarmaya yetmiyor."));
    case EjectVeto::NonDisableable: return ejectFailure(QStringLiteral("bu aygıt Windows'ta kapatılamıyor."));
    case EjectVeto::InsufficientRights:
        return ejectFailure(QStringLiteral("bu kullanıcının kalemi çıkarma yetkisi yok."));
    case EjectVeto::AlreadyRemoved: return ejectFailure(QStringLiteral("kalem zaten çıkarılmış."));
    }
    return ejectFailure(QStringLiteral("Windows izin vermedi (neden %1).").arg(vetoType));
}

QHash<QString, QDateTime> &SimulatedEjects::ejected()
{
    // A function-local static, so every call shares this one map.
    static QHash<QString, QDateTime> roots;
    return roots;
}

std::optional<QDateTime> SimulatedEjects::folderBirth(const QString &root)
{
    const QFileInfo folder(root);
    if (!folder.isDir())
        return std::nullopt;
    return folder.birthTime();
}

QCoro::Task<bool> SimulatedEjects::eject(QString root)
{
    const std::optional<QDateTime> birth = co_await runOffLoop([root] { return folderBirth(root); });
    if (!birth)
        co_return false;
    // insert replaces an earlier mark for the same root with the current creation time.
    ejected().insert(root, *birth);
    co_return true;
}

QCoro::Task<QList<DriveRoot>> SimulatedEjects::present(QList<DriveRoot> drives)
{
    if (ejected().isEmpty())
        co_return drives;
    // A copy, so the off-loop check works on a snapshot while ejected() may change on the loop
    // during the await.
    const QHash<QString, QDateTime> marks = ejected();
    // The folders that are still the ones ejected; the others have their marks taken away.
    const QSet<QString> still = co_await runOffLoop([marks] {
        QSet<QString> roots;
        for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
            const std::optional<QDateTime> birth = folderBirth(it.key());
            // A folder seen missing once has been taken away, whatever follows.
            if (birth && *birth == it.value())
                roots.insert(it.key());
        }
        return roots;
    });
    // For example, root X is marked at creation time T1 and found missing, but is ejected again
    // meanwhile with T2. Its stored value T2 differs from T1, so the new mark stays.
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        // Only marks checked above: a drive ejected meanwhile keeps its own.
        if (!still.contains(it.key()) && ejected().value(it.key()) == it.value())
            ejected().remove(it.key());
    }
    // Roots are compared as exact strings.
    drives.removeIf([](const DriveRoot &drive) { return ejected().contains(drive.root); });
    co_return drives;
}

} // namespace platform
