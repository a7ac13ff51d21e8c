#!/usr/bin/python3
# A media player on the session bus for tests, speaking MPRIS
# (org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player) and nothing more.
#
#   mpris_player.py NAME    owns org.mpris.MediaPlayer2.NAME
#
# It prints "ready" once it owns its name, then one JSON line per call a
# client makes of it: ["Play"], ["SetPosition", "/track/1", 12500000],
# ["Set", "Rate", 1.5]. It reads one JSON object per line on standard input:
#
#   {"root": {PROPERTY: [SIGNATURE, VALUE], ...}}     sets the root interface's
#   {"player": {PROPERTY: [SIGNATURE, VALUE], ...}}   or the player's properties
#                                                     and announces the change
#   {"quiet": true, "player": {...}}                  sets them without a word
#   {"seeked": MICROSECONDS}                          sets Position, signals Seeked
#
# A value of signature "a{sv}" is an object of [SIGNATURE, VALUE] pairs; "as"
# a list of texts. It ends at the end of its input.

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ROOT = 'org.mpris.MediaPlayer2'
PLAYER = 'org.mpris.MediaPlayer2.Player'
PROPERTIES = 'org.freedesktop.DBus.Properties'
SCALARS = {
    's': dbus.String, 'o': dbus.ObjectPath, 'b': dbus.Boolean, 'd': dbus.Double,
    'x': dbus.Int64, 't': dbus.UInt64, 'i': dbus.Int32, 'u': dbus.UInt32, 'y': dbus.Byte,
}


def typed(pair):
    signature, value = pair
    if signature == 'a{sv}':
        return dbus.Dictionary({key: typed(item) for key, item in value.items()}, signature='sv')
    if signature == 'as':
        return dbus.Array([dbus.String(item) for item in value], signature='s')
    return SCALARS[signature](value)


def plain(value):
    if isinstance(value, (dbus.Int64, dbus.UInt64, dbus.Int32, dbus.UInt32, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


def report(*call):
    print(json.dumps([plain(part) for part in call]), flush=True)


class Player(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, '/org/mpris/MediaPlayer2')
        self.properties = {ROOT: {}, PLAYER: {}}

    @dbus.service.method(PROPERTIES, in_signature='ss', out_signature='v')
    def Get(self, interface, name):
        if name not in self.properties.get(interface, {}):
            raise dbus.exceptions.DBusException('no property ' + name,
                                                name='org.freedesktop.DBus.Error.UnknownProperty')
        return self.properties[interface][name]

    @dbus.service.method(PROPERTIES, in_signature='s', out_signature='a{sv}')
    def GetAll(self, interface):
        return dbus.Dictionary(self.properties.get(interface, {}), signature='sv')

    @dbus.service.method(PROPERTIES, in_signature='ssv')
    def Set(self, interface, name, value):
        report('Set', name, value)

    @dbus.service.signal(PROPERTIES, signature='sa{sv}as')
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.signal(PLAYER, signature='x')
    def Seeked(self, position):
        pass

    @dbus.service.method(PLAYER)
    def Play(self):
        report('Play')

    @dbus.service.method(PLAYER)
    def Pause(self):
        report('Pause')

    @dbus.service.method(PLAYER)
    def PlayPause(self):
        report('PlayPause')

    @dbus.service.method(PLAYER)
    def Next(self):
        report('Next')

    @dbus.service.method(PLAYER)
    def Previous(self):
        report('Previous')

    @dbus.service.method(PLAYER, in_signature='x')
    def Seek(self, offset):
        report('Seek', offset)

    @dbus.service.method(PLAYER, in_signature='ox')
    def SetPosition(self, track, position):
        report('SetPosition', track, position)

    def change(self, order):
        if 'seeked' in order:
            self.properties[PLAYER]['Position'] = dbus.Int64(order['seeked'])
            self.Seeked(dbus.Int64(order['seeked']))
        for key, interface in (('root', ROOT), ('player', PLAYER)):
            if key not in order:
                continue
            changed = {name: typed(pair) for name, pair in order[key].items()}
            self.properties[interface].update(changed)
            if not order.get('quiet'):
                self.PropertiesChanged(interface, dbus.Dictionary(changed, signature='sv'),
                                       dbus.Array([], signature='s'))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    player = Player(bus)
    name = dbus.service.BusName('org.mpris.MediaPlayer2.' + sys.argv[1], bus)
    loop = GLib.MainLoop()

    def read(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        if line.strip():
            player.change(json.loads(line))
            print('done', flush=True)
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, read)
    print('ready', flush=True)
    loop.run()
    del name


if __name__ == '__main__':
    main()
