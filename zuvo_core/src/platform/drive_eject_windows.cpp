/*
 * Ejects a real drive on Windows by tracing its mount point to the removable device that carries
 * it and asking Plug and Play to eject that device. ejectVolume resolves the root to a volume name
 * and reads the volume's disk number. It then finds the present disk interface with the same
 * number, climbs to the nearest removable ancestor node and requests its ejection, turning any
 * veto into a message. ejectSystemDrive runs all of this off the event loop, and unique_ptr
 * deleters close handles and device lists on every return.
 */
#include "drive_eject.h"

#include "off_loop.h"

#include <QDir>

#include <windows.h>

#include <cfgmgr32.h>
#include <initguid.h>
#include <setupapi.h>
#include <winioctl.h>

#include <memory>
#include <vector>

namespace platform {

// ejectVetoMessage casts the veto number straight to EjectVeto, so these assertions pin the enum's
// numbering to the Windows values at its start, in its middle and at its end.
static_assert(int(EjectVeto::Unknown) == PNP_VetoTypeUnknown);
static_assert(int(EjectVeto::OutstandingOpen) == PNP_VetoOutstandingOpen);
static_assert(int(EjectVeto::InsufficientRights) == PNP_VetoInsufficientRights);
static_assert(int(EjectVeto::AlreadyRemoved) == PNP_VetoAlreadyRemoved);

namespace {

struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct DeviceListDestroyer
{
    void operator()(HDEVINFO list) const { SetupDiDestroyDeviceInfoList(list); }
};
using DeviceList = std::unique_ptr<void, DeviceListDestroyer>;

// The disk number of the volume or disk opened at `path`.
std::optional<STORAGE_DEVICE_NUMBER> deviceNumber(const wchar_t *path)
{
    // No access rights: only the device's identity is asked, which never waits for the drive.
    const Handle device(CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so that is the value checked.
    if (device.get() == INVALID_HANDLE_VALUE)
        return std::nullopt;
    STORAGE_DEVICE_NUMBER number {};
    DWORD returned = 0;
    // The volume reports the number of the disk it lies on, which is what diskNode matches
    // against.
    if (!DeviceIoControl(device.get(), IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned,
                         nullptr))
        return std::nullopt;
    return number;
}

// The device node of the disk with the number `wanted`.
std::optional<DEVINST> diskNode(const STORAGE_DEVICE_NUMBER &wanted)
{
    const DeviceList disks(
        SetupDiGetClassDevsW(&GUID_DEVINTERFACE_DISK, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (disks.get() == INVALID_HANDLE_VALUE)
        return std::nullopt;
    SP_DEVICE_INTERFACE_DATA disk {};
    disk.cbSize = sizeof disk;
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(disks.get(), nullptr, &GUID_DEVINTERFACE_DISK, index, &disk);
         ++index) {
        DWORD size = 0;
        // This first call has no buffer and only learns the size the detail needs, so its failure
        // is expected.
        SetupDiGetDeviceInterfaceDetailW(disks.get(), &disk, nullptr, 0, &size, nullptr);
        // This guard ensures the buffer can hold the fixed part of the struct before its cbSize is
        // written.
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            continue;
        std::vector<char> buffer(size);
        auto *detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W *>(buffer.data());
        // cbSize must be the fixed struct's size, not the size of the whole buffer.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA node {};
        node.cbSize = sizeof node;
        if (!SetupDiGetDeviceInterfaceDetailW(disks.get(), &disk, detail, size, nullptr, &node))
            continue;
        const std::optional<STORAGE_DEVICE_NUMBER> number = deviceNumber(detail->DevicePath);
        // Only the type and the disk number are compared; the partition number is ignored.
        if (number && number->DeviceType == wanted.DeviceType && number->DeviceNumber == wanted.DeviceNumber)
            return node.DevInst;
    }
    return std::nullopt;
}

// The node itself or its nearest ancestor that the system may remove: the
// USB device that carries the disk.
std::optional<DEVINST> removableNode(DEVINST node)
{
    // Climbs until a node has the removable capability or has no parent left, which gives none.
    for (;;) {
        ULONG capabilities = 0;
        ULONG length = sizeof capabilities;
        if (CM_Get_DevNode_Registry_PropertyW(node, CM_DRP_CAPABILITIES, nullptr, &capabilities, &length, 0)
                == CR_SUCCESS
            && (capabilities & CM_DEVCAP_REMOVABLE))
            return node;
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS)
            return std::nullopt;
        node = parent;
    }
}

std::optional<QString> ejectVolume(const QString &root)
{
    // The mount point needs a trailing backslash, so "E:/" becomes "E:\".
    QString mountPoint = QDir::toNativeSeparators(root);
    if (!mountPoint.endsWith(QLatin1Char('\\')))
        mountPoint += QLatin1Char('\\');
    wchar_t volume[MAX_PATH] = {};
    if (!GetVolumeNameForVolumeMountPointW(reinterpret_cast<const wchar_t *>(mountPoint.utf16()), volume, MAX_PATH))
        return ejectFailure(QStringLiteral("sürücünün birimi bulunamadı (hata %1).").arg(GetLastError()));
    // "\\?\Volume{…}\" names the root folder; without its last backslash, the volume itself.
    std::wstring device(volume);
    if (!device.empty() && device.back() == L'\\')
        device.pop_back();

    const std::optional<STORAGE_DEVICE_NUMBER> number = deviceNumber(device.c_str());
    // A failure at any step leaves `removable` empty, and all such failures share one message.
    const std::optional<DEVINST> disk = number ? diskNode(*number) : std::nullopt;
    const std::optional<DEVINST> removable = disk ? removableNode(*disk) : std::nullopt;
    if (!removable)
        return ejectFailure(QStringLiteral("bu sürücü çıkarılabilir bir aygıtta değil."));

    PNP_VETO_TYPE veto = PNP_VetoTypeUnknown;
    wchar_t vetoName[MAX_PATH] = {};
    // A veto can arrive even with CR_SUCCESS, so both the result and the veto must be clear.
    const CONFIGRET result = CM_Request_Device_EjectW(*removable, &veto, vetoName, MAX_PATH, 0);
    if (result == CR_SUCCESS && veto == PNP_VetoTypeUnknown)
        return std::nullopt;
    // A failed request with an Unknown veto gives the Unknown message.
    return ejectVetoMessage(int(veto), QString::fromWCharArray(vetoName));
}

} // namespace

QCoro::Task<std::optional<QString>> ejectSystemDrive(QString root)
{
    // The root is captured by value for the work off the loop.
    co_return co_await runOffLoop([root] { return ejectVolume(root); });
}

} // namespace platform
