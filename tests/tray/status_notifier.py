#!/usr/bin/python3
"""The desktop's side of a tray icon, for the tray's test, on the session bus
of DBUS_SESSION_BUS_ADDRESS:

  status_notifier.py watcher LOG        be the StatusNotifierWatcher (with a
                                        host, so that items register); writes
                                        "ready", then each item's service, to
                                        LOG; ends on SIGTERM
  status_notifier.py get SERVICE PROP   one property of the item: ToolTip (its
                                        title), Status, IconName, IconPixmap
                                        (a digest of the pictures)
  status_notifier.py menu SERVICE LABEL the menu entry LABEL: "enabled=0|1
                                        checked=0|1"
  status_notifier.py click SERVICE LABEL
                                        clicks the menu entry LABEL, as a host
                                        does (com.canonical.dbusmenu Event)
"""
import hashlib
import signal
import sys

from gi.repository import Gio, GLib

WATCHER = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>"""
ITEM_PATH = "/StatusNotifierItem"


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def watcher(log_path):
    items = []
    log = open(log_path, "w", buffering=1)
    connection = bus()

    def call(connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            service = parameters.unpack()[0]
            # An item may name its object path instead; its bus name is the sender.
            if service.startswith("/"):
                service = sender
            items.append(service)
            log.write(service + "\n")
            connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def get(connection, sender, path, interface, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]

    info = Gio.DBusNodeInfo.new_for_xml(WATCHER).interfaces[0]
    connection.register_object("/StatusNotifierWatcher", info, call, get, None)
    loop = GLib.MainLoop()

    owner = []

    def owned(*_):
        owner.append(True)
        log.write("ready\n")

    def refused(*_):
        # Also called as the bus goes away at the end, which is no fault.
        if not owner:
            sys.exit("could not own org.kde.StatusNotifierWatcher")
        loop.quit()

    Gio.bus_own_name_on_connection(connection, "org.kde.StatusNotifierWatcher",
                                   Gio.BusNameOwnerFlags.NONE, owned, refused)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


def item_property(service, name):
    reply = bus().call_sync(service, ITEM_PATH, "org.freedesktop.DBus.Properties", "Get",
                            GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)),
                            GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def menu_entry(service, label):
    menu = item_property(service, "Menu")
    reply = bus().call_sync(service, menu, "com.canonical.dbusmenu", "GetLayout",
                            GLib.Variant("(iias)", (0, -1, [])), None,
                            Gio.DBusCallFlags.NONE, 5000, None)
    pending = [reply.unpack()[1]]
    while pending:
        entry_id, properties, children = pending.pop()
        if properties.get("label", "").replace("_", "") == label:
            return menu, entry_id, properties
        pending.extend(children)
    sys.exit(f"no menu entry {label!r}")


def main():
    command = sys.argv[1]
    if command == "watcher":
        watcher(sys.argv[2])
    elif command == "get":
        value = item_property(sys.argv[2], sys.argv[3])
        if sys.argv[3] == "ToolTip":
            value = value[2]
        elif sys.argv[3] == "IconPixmap":
            value = hashlib.sha1(repr(value).encode()).hexdigest() if value else ""
        print(value)
    elif command == "menu":
        _, _, properties = menu_entry(sys.argv[2], sys.argv[3])
        print(f"enabled={int(properties.get('enabled', True))} "
              f"checked={int(properties.get('toggle-state', 0) == 1)}")
    elif command == "click":
        menu, entry_id, _ = menu_entry(sys.argv[2], sys.argv[3])
        bus().call_sync(sys.argv[2], menu, "com.canonical.dbusmenu", "Event",
                        GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)),
                        None, Gio.DBusCallFlags.NONE, 5000, None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
