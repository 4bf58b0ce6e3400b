#!/usr/bin/python3
"""Reads the texts of the running program PID through its accessibility tree
(AT-SPI) and writes each into a file of OUT_DIR, as UTF-8 without a line end:

  caption.txt  the sampling-rate caption of the Settings menu
  status.txt   the status line
  report.txt   the report of "Read Equalizer Values", which it presses and
               closes again with the box's OK button

  window_texts.py PID OUT_DIR

Needs the program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on a
session bus whose accessibility bus was up before the program started.
"""
import os
import sys
import time

import pyatspi
from gi.repository import GLib

TIMEOUT_S = 30


def nodes(root):
    """(node, role, name) of every accessible below root, root first. A node
    that goes away while the tree is walked (a closing box) is left out."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        try:
            role, name = node.getRole(), node.name
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except GLib.GError:
            continue
        yield node, role, name
        stack.extend(reversed(children))


def wait_for(find, what):
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    sys.exit(f"window_texts: no {what} within {TIMEOUT_S} s")


def program(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.GError:  # a program that has just ended
            continue
    return None


def first(root, role, test):
    for node, node_role, name in nodes(root):
        if node_role == role and test(name):
            return node
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            action.doAction(i)
            return
    sys.exit(f"window_texts: {node.name!r} cannot be pressed")


def message_box(app):
    for node, role, _ in nodes(app):
        if role in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
            return node
    return None


def report_text(box):
    """The whole text of the box's read-only text view: the report."""
    for node, role, _ in nodes(box):
        if role == pyatspi.ROLE_TEXT:
            text = node.queryText()
            return text.getText(0, text.characterCount) or None
    return None


def write(out_dir, name, text):
    with open(os.path.join(out_dir, name), "wb") as file:
        file.write(text.encode("utf-8"))


def main():
    pid, out_dir = int(sys.argv[1]), sys.argv[2]
    app = wait_for(lambda: program(pid), "program on the accessibility bus")
    caption = wait_for(
        lambda: first(app, pyatspi.ROLE_MENU_ITEM, lambda n: n.startswith("Sampling Rate:")),
        "sampling-rate caption")
    write(out_dir, "caption.txt", caption.name)
    status = wait_for(
        lambda: first(app, pyatspi.ROLE_LABEL, lambda n: n.startswith("DSP Programmed...")),
        "status line")
    write(out_dir, "status.txt", status.name)

    press(first(app, pyatspi.ROLE_PUSH_BUTTON, lambda n: n == "Read Equalizer Values"))
    box = wait_for(lambda: message_box(app), "report box")
    write(out_dir, "report.txt", wait_for(lambda: report_text(box), "report text"))
    press(first(box, pyatspi.ROLE_PUSH_BUTTON, lambda n: n == "OK"))
    wait_for(lambda: None if message_box(app) else True, "closing of the report box")


if __name__ == "__main__":
    main()
