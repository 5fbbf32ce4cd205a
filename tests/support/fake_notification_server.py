#!/usr/bin/env python3
"""A small desktop notification server for the tests, on the bus that DBUS_SESSION_BUS_ADDRESS names.

It owns org.freedesktop.Notifications and writes every call it gets as one JSON line to the record file:
  {"call": "GetCapabilities"}
  {"call": "Notify", "id": 1, "app_name": ..., "replaces_id": ..., "app_icon": ..., "summary": ..., "body": ...,
   "actions": [...], "hints": {...}, "expire_timeout": ...}
  {"call": "CloseNotification", "id": 1}
Once it owns the name it prints "ready" on its standard output.

The test drives it through org.tickwell.FakeNotifications on the same object:
  InvokeAction(id, key) emits ActionInvoked(id, key); Close(id, reason) emits NotificationClosed(id, reason).

  fake_notification_server.py RECORD [--capabilities body,actions,...] [--close-at-once]
--close-at-once: every notification is closed by the server right after Notify (reason 1, expired), as a
server that shows a notification only for a moment does.
"""
import argparse
import json

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
CONTROL = "org.tickwell.FakeNotifications"


def plain(value):
    """A D-Bus value as JSON: bytes and numbers as numbers, booleans as booleans."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.UInt16, dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64)):
        return int(value)
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    return str(value)


class Server(dbus.service.Object):
    def __init__(self, bus, record, capabilities, close_at_once):
        super().__init__(bus, PATH)
        self.record = record
        self.capabilities = capabilities
        self.close_at_once = close_at_once
        self.next_id = 1

    def write(self, entry):
        with open(self.record, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        self.write({"call": "GetCapabilities"})
        return self.capabilities

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        if replaces_id:
            nid = int(replaces_id)
        else:
            nid = self.next_id
            self.next_id += 1
        self.write({"call": "Notify", "id": nid, "app_name": str(app_name), "replaces_id": int(replaces_id),
                    "app_icon": str(app_icon), "summary": str(summary), "body": str(body),
                    "actions": plain(actions), "hints": plain(hints), "hint_types": {
                        str(k): type(v).__name__ for k, v in hints.items()}, "expire_timeout": int(expire_timeout)})
        if self.close_at_once:
            GLib.idle_add(lambda: self.NotificationClosed(dbus.UInt32(nid), dbus.UInt32(1)) and False)
        return dbus.UInt32(nid)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.write({"call": "CloseNotification", "id": int(nid)})
        self.NotificationClosed(nid, dbus.UInt32(3))

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("tickwell-test-server", "tickwell", "1", "1.2")

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    @dbus.service.method(CONTROL, in_signature="us", out_signature="")
    def InvokeAction(self, nid, key):
        self.ActionInvoked(nid, key)

    @dbus.service.method(CONTROL, in_signature="uu", out_signature="")
    def Close(self, nid, reason):
        self.NotificationClosed(nid, reason)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("record")
    parser.add_argument("--capabilities", default="body,actions")
    parser.add_argument("--close-at-once", action="store_true")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    capabilities = [c for c in args.capabilities.split(",") if c]
    server = Server(bus, args.record, capabilities, args.close_at_once)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    # The test ends the server by a signal; a vanished bus ends it too.
    bus.call_on_disconnection(lambda _: loop.quit())
    loop.run()
    del name


if __name__ == "__main__":
    main()
