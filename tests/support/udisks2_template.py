'''A small UDisks2 for the drive-ejection tests (a python-dbusmock template).

One USB drive "Pen" with one partition mounted at the parameter
"mount_point", and a fixed disk with its partition mounted at "/". Parameters:
- mount_point: where the pen's file system is mounted
- can_power_off: the drive's CanPowerOff (default true)
- on_drive: false for a block device that belongs to no drive, as a loop
  device (default true)
- unmount_error, power_off_error: [D-Bus error name, message] that the call
  answers with instead of succeeding
'''

import dbus

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

BLOCK = 'org.freedesktop.UDisks2.Block'
FILESYSTEM = 'org.freedesktop.UDisks2.Filesystem'
DRIVE = 'org.freedesktop.UDisks2.Drive'


def byte_string(text):
    return dbus.ByteArray(text.encode('UTF-8') + b'\0')


def answer(error):
    if not error:
        return ''
    return f'raise dbus.exceptions.DBusException({error[1]!r}, name={error[0]!r})'


def add_drive(mock, name, removable, can_power_off, power_off_error):
    path = f'{MAIN_OBJ}/drives/{name}'
    mock.AddObject(path, DRIVE, {'CanPowerOff': dbus.Boolean(can_power_off), 'Removable': dbus.Boolean(removable)},
                   [('PowerOff', 'a{sv}', '', answer(power_off_error))])
    return path


def add_block(mock, name, drive, mount_point=None, unmount_error=None):
    path = f'{MAIN_OBJ}/block_devices/{name}'
    mock.AddObject(path, BLOCK, {'Device': byte_string('/dev/' + name), 'Drive': dbus.ObjectPath(drive)}, [])
    if mount_point is not None:
        block = mockobject.objects[path]
        block.AddProperties(FILESYSTEM, {'MountPoints': dbus.Array([byte_string(mount_point)], signature='ay')})
        block.AddMethods(FILESYSTEM, [('Unmount', 'a{sv}', '', answer(unmount_error))])


def load(mock, parameters):
    pen = add_drive(mock, 'Pen', True, parameters.get('can_power_off', True), parameters.get('power_off_error'))
    disk = add_drive(mock, 'Disk', False, False, None)
    add_block(mock, 'sda', disk)
    add_block(mock, 'sda1', disk, '/')
    add_block(mock, 'sdb', pen)
    add_block(mock, 'sdb1', pen if parameters.get('on_drive', True) else '/', parameters['mount_point'],
              parameters.get('unmount_error'))
