'''Additions to dbusmock's bluez5 template: a device's battery
(org.bluez.Battery1) coming, changing and going as BlueZ announces it, and
any property of a device set to any value, as a misbehaving service may.
Load it into a running bluez5 mock with AddTemplate on "/".
'''

import dbus

from dbusmock import OBJECT_MANAGER_IFACE, mockobject

MOCK_IFACE = 'org.bluez.Mock'
BATTERY_IFACE = 'org.bluez.Battery1'


def load(_mock, _parameters):
    pass


def _changed(device, interface, name, value):
    device.props[interface][name] = value
    device.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as',
                      [interface, dbus.Dictionary({name: value}, signature='sv'), dbus.Array([], signature='s')])


@dbus.service.method(MOCK_IFACE, in_signature='sv', out_signature='')
def SetBattery(_self, device_path, percentage):
    '''Gives the device a battery with this percentage, or sets it anew.'''
    device = mockobject.objects[device_path]
    if BATTERY_IFACE in device.props:
        _changed(device, BATTERY_IFACE, 'Percentage', percentage)
        return
    device.props[BATTERY_IFACE] = {'Percentage': percentage}
    mockobject.objects['/'].EmitSignal(
        OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
        [dbus.ObjectPath(device_path),
         dbus.Dictionary({BATTERY_IFACE: dbus.Dictionary({'Percentage': percentage}, signature='sv')},
                         signature='sa{sv}')])


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def RemoveBattery(_self, device_path):
    '''The device's battery leaves.'''
    device = mockobject.objects[device_path]
    device.props.pop(BATTERY_IFACE, None)
    mockobject.objects['/'].EmitSignal(
        OBJECT_MANAGER_IFACE, 'InterfacesRemoved', 'oas',
        [dbus.ObjectPath(device_path), dbus.Array([BATTERY_IFACE], signature='s')])


@dbus.service.method(MOCK_IFACE, in_signature='sssv', out_signature='')
def SetObjectProperty(_self, path, interface, name, value):
    '''Sets any property of an object to any value and announces it.'''
    _changed(mockobject.objects[path], interface, name, value)
