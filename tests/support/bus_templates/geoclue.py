'''A GeoClue2 service for tests: the manager hands out clients; a client
that gives its desktop id and starts hears each position the test sets, as
LocationUpdated with a new Location object. The test allows or refuses
access (a refusal answers Start with AccessDenied, as GeoClue does when the
user or its agent says no).

Parameters: {"allowed": false} refuses from the start; {"position": [52.5,
13.4]} is where the machine is from the start.
'''

import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.GeoClue2'
MAIN_OBJ = '/org/freedesktop/GeoClue2/Manager'
MAIN_IFACE = 'org.freedesktop.GeoClue2.Manager'
SYSTEM_BUS = True

CLIENT_IFACE = 'org.freedesktop.GeoClue2.Client'
LOCATION_IFACE = 'org.freedesktop.GeoClue2.Location'

state = {'allowed': True, 'clients': 0, 'locations': 0, 'position': None, 'starts': 0}


def load(mock, parameters):
    state['allowed'] = bool(parameters.get('allowed', True))
    if 'position' in parameters:
        state['position'] = tuple(dbus.Double(v) for v in parameters['position'])
    mock.AddProperties(MAIN_IFACE, {'InUse': False, 'AvailableAccuracyLevel': dbus.UInt32(8)})
    mock.AddMethods(MAIN_IFACE, [
        ('GetClient', '', 'o', 'ret = self.NewClient()'),
        ('CreateClient', '', 'o', 'ret = self.NewClient()'),
        ('DeleteClient', 'o', '', ''),
    ])


def _active_clients():
    return [o for path, o in mockobject.objects.items()
            if path.startswith('/org/freedesktop/GeoClue2/Client/') and o.props[CLIENT_IFACE]['Active']]


def _deliver(client):
    if state['position'] is None:
        return
    state['locations'] += 1
    latitude, longitude = state['position']
    path = f'/org/freedesktop/GeoClue2/Location/{state["locations"]}'
    manager = mockobject.objects[MAIN_OBJ]
    manager.AddObject(path, LOCATION_IFACE, {
        'Latitude': latitude, 'Longitude': longitude, 'Accuracy': dbus.Double(1000.0),
        'Altitude': dbus.Double(-1.7976931348623157e308), 'Speed': dbus.Double(-1.0),
        'Heading': dbus.Double(-1.0), 'Description': '',
        'Timestamp': dbus.Struct((dbus.UInt64(0), dbus.UInt64(0)), signature='tt')}, [])
    old = client.props[CLIENT_IFACE]['Location']
    client.props[CLIENT_IFACE]['Location'] = dbus.ObjectPath(path)
    client.EmitSignal(CLIENT_IFACE, 'LocationUpdated', 'oo', [old, dbus.ObjectPath(path)])


def _start(client):
    if not client.props[CLIENT_IFACE]['DesktopId']:
        raise dbus.exceptions.DBusException('no desktop id', name='org.freedesktop.DBus.Error.AccessDenied')
    if not state['allowed']:
        raise dbus.exceptions.DBusException('refused', name='org.freedesktop.DBus.Error.AccessDenied')
    state['starts'] += 1
    client.props[CLIENT_IFACE]['Active'] = True
    _deliver(client)


def _stop(client):
    client.props[CLIENT_IFACE]['Active'] = False


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='o')
def NewClient(self):
    state['clients'] += 1
    path = f'/org/freedesktop/GeoClue2/Client/{state["clients"]}'
    self.AddObject(path, CLIENT_IFACE, {
        'Location': dbus.ObjectPath('/'), 'DistanceThreshold': dbus.UInt32(0), 'TimeThreshold': dbus.UInt32(0),
        'DesktopId': '', 'RequestedAccuracyLevel': dbus.UInt32(0), 'Active': False}, [
        ('Start', '', '', lambda client: _start(client)),
        ('Stop', '', '', lambda client: _stop(client)),
    ])
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='vv', out_signature='')
def SetPosition(_self, latitude, longitude):
    '''The machine is here now: every started client hears it.'''
    state['position'] = (latitude, longitude)
    for client in _active_clients():
        _deliver(client)


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetAllowed(_self, allowed):
    state['allowed'] = bool(allowed)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a{sv}')
def GetReport(_self):
    '''How often clients started, which are running, and the desktop ids they gave.'''
    clients = [o for path, o in mockobject.objects.items() if path.startswith('/org/freedesktop/GeoClue2/Client/')]
    return {'starts': dbus.Int32(state['starts']), 'active': dbus.Int32(len(_active_clients())),
            'desktopIds': dbus.Array([c.props[CLIENT_IFACE]['DesktopId'] for c in clients], signature='s')}
