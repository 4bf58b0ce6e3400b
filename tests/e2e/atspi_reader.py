#!/usr/bin/python3
"""Reads the running program as a screen reader does, over AT-SPI.

  atspi_reader.py slider NAME     prints the role and the value of the
                                  accessible named NAME: "slider 60"
  atspi_reader.py report TITLE    checks that the text of the box titled TITLE
                                  shows each of its lines on one line of the
                                  box; prints the number of lines and the
                                  longest, or the lines that wrap (exit 1)
"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

PROGRAM = "ZiroviVizur"
# A message box reads as an alert, other boxes as dialogs or frames.
BOX_ROLES = (Atspi.Role.ALERT, Atspi.Role.DIALOG, Atspi.Role.FRAME)


def program(seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == PROGRAM:
                return app
        time.sleep(0.2)
    sys.exit(f"{PROGRAM} did not appear on the accessibility bus")


def find(node, wanted):
    if wanted(node):
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = find(child, wanted) if child is not None else None
        if found is not None:
            return found
    return None


def find_within(seconds, root, wanted):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find(root, wanted)
        if found is not None:
            return found
        time.sleep(0.2)
    return None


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
    whole = Atspi.Text.get_text(view, 0, Atspi.Text.get_character_count(view))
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


if __name__ == "__main__":
    command, argument = sys.argv[1], sys.argv[2]
    {"slider": slider, "report": report}[command](argument)
