#!/usr/bin/python3
"""Reads the running program as a screen reader does, over AT-SPI.

  atspi_reader.py slider NAME     prints the role and the value of the
                                  accessible named NAME: "slider 60"
  atspi_reader.py report TITLE    checks that the text of the box titled TITLE
                                  shows each of its lines on one line of the
                                  box; prints the number of lines and the
                                  longest, or the lines that wrap (exit 1)
  atspi_reader.py texts PID DIR   writes texts of the program PID into files of
                                  DIR, as UTF-8 without a line end:
                                    caption.txt  the sampling-rate caption of
                                                 the Settings menu
                                    status.txt   the status line
                                    report.txt   the report of "Read Equalizer
                                                 Values", which it presses and
                                                 closes with the box's OK

Needs the program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on a
session bus whose accessibility bus was up before the program started.
"""
import os
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

PROGRAM = "ZiroviVizur"
# A message box reads as an alert, other boxes as dialogs or frames.
BOX_ROLES = (Atspi.Role.ALERT, Atspi.Role.DIALOG, Atspi.Role.FRAME)


def is_message_box(node):
    return node.get_role() in (Atspi.Role.ALERT, Atspi.Role.DIALOG)


def within(seconds, look):
    """What look() finds within the time, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = look()
        if found is not None:
            return found
        time.sleep(0.2)
    return None


def program(seconds=20, wanted=lambda app: app.get_name() == PROGRAM):
    def look():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and wanted(app):
                    return app
            except GLib.Error:  # a program that has just ended
                continue
        return None
    app = within(seconds, look)
    if app is None:
        sys.exit(f"{PROGRAM} did not appear on the accessibility bus")
    return app


def find(node, wanted):
    """The first accessible below node (node first) that is wanted. A node
    that goes away while the tree is walked (a closing box) is left out."""
    stack = [node]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        try:
            if wanted(node):
                return node
            children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
        except GLib.Error:
            continue
        stack.extend(reversed(children))
    return None


def find_within(seconds, root, wanted):
    return within(seconds, lambda: find(root, wanted))


def has_role(role, name_test=lambda name: True):
    return lambda node: node.get_role() == role and name_test(node.get_name())


def whole_text(node):
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def slider(name):
    node = find_within(10, program(), lambda n: n.get_name() == name)
    if node is None:
        sys.exit(f"no accessible named {name!r}")
    value = Atspi.Value.get_current_value(node)
    print(node.get_role_name(), int(value) if value == int(value) else value)


def report(title):
    box = find_within(10, program(), lambda n: n.get_name() == title
                      and n.get_role() in BOX_ROLES)
    if box is None:
        sys.exit(f"no box titled {title!r}")
    view = find(box, lambda n: "Text" in n.get_interfaces())
    if view is None:
        sys.exit("the box holds no text")
    whole = whole_text(view)
    wrapped = []
    offset = 0
    lines = whole.split("\n")
    for line in lines:
        # Qt answers the older of the two line requests only.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            shown = Atspi.Text.get_text_at_offset(view, offset, Atspi.TextBoundaryType.LINE_START)
        if shown.content.rstrip("\n") != line:
            wrapped.append(f"{line!r} shows as {shown.content!r}")
        offset += len(line) + 1
    if wrapped:
        print("lines that wrap:", *wrapped, sep="\n  ")
        sys.exit(1)
    longest = max(lines, key=len)
    print(f"{len(lines)} lines, each on one line; the longest: {longest!r}")


def press(node):
    for i in range(Atspi.Action.get_n_actions(node)):
        if Atspi.Action.get_action_name(node, i) == "Press":
            Atspi.Action.do_action(node, i)
            return
    sys.exit(f"{node.get_name()!r} cannot be pressed")


def texts(pid, folder):
    def write(name, text):
        with open(os.path.join(folder, name), "wb") as file:
            file.write(text.encode("utf-8"))

    def wait_for(what, root, wanted):
        found = find_within(30, root, wanted)
        if found is None:
            sys.exit(f"no {what} within 30 s")
        return found

    app = program(30, lambda app: app.get_process_id() == int(pid))
    caption = wait_for("sampling-rate caption", app, has_role(
        Atspi.Role.MENU_ITEM, lambda name: name.startswith("Sampling Rate:")))
    write("caption.txt", caption.get_name())
    status = wait_for("status line", app, has_role(
        Atspi.Role.LABEL, lambda name: name.startswith("DSP Programmed...")))
    write("status.txt", status.get_name())

    press(wait_for("button", app, has_role(
        Atspi.Role.PUSH_BUTTON, lambda name: name == "Read Equalizer Values")))
    box = wait_for("report box", app, is_message_box)
    view = wait_for("report text", box,
                    lambda n: n.get_role() == Atspi.Role.TEXT and whole_text(n))
    write("report.txt", whole_text(view))
    press(wait_for("OK", box, has_role(Atspi.Role.PUSH_BUTTON, lambda name: name == "OK")))
    if within(30, lambda: None if find(app, is_message_box) else True) is None:
        sys.exit("the report box did not close within 30 s")


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    {"slider": slider, "report": report, "texts": texts}[command](*arguments)
