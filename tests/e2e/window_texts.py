#!/usr/bin/python3
"""Reads the texts of the running program through its accessibility tree
(AT-SPI) and writes each into a file of OUT_DIR, as UTF-8 without a line end:

  caption.txt  the sampling-rate caption of the Settings menu
  status.txt   the status line
  report.txt   the message of "Read Equalizer Values", which it presses and
               closes again with the box's OK button

  window_texts.py OUT_DIR

Needs the program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on a
session bus whose accessibility bus was up before the program started.
"""
import os
import sys
import time

import pyatspi

TIMEOUT_S = 30


def nodes(root):
    """Every accessible below root, root first."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        try:
            stack.extend(reversed([node.getChildAtIndex(i) for i in range(node.childCount)]))
        except Exception:  # a node that went away while we walked
            continue


def wait_for(find, what):
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    sys.exit(f"window_texts: no {what} within {TIMEOUT_S} s")


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "ZiroviVizur":
            return app
    return None


def first(root, role, test):
    for node in nodes(root):
        if node.getRole() == role and test(node.name):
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
    for node in nodes(app):
        if node.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
            return node
    return None


def report_label(box):
    """The box's one label that holds text: its message."""
    for node in nodes(box):
        if node.getRole() == pyatspi.ROLE_LABEL and node.name:
            return node
    return None


def write(out_dir, name, text):
    with open(os.path.join(out_dir, name), "wb") as file:
        file.write(text.encode("utf-8"))


def main():
    out_dir = sys.argv[1]
    app = wait_for(program, "program on the accessibility bus")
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
    write(out_dir, "report.txt", wait_for(lambda: report_label(box), "report text").name)
    press(first(box, pyatspi.ROLE_PUSH_BUTTON, lambda n: n == "OK"))
    wait_for(lambda: None if message_box(app) else True, "closing of the report box")


if __name__ == "__main__":
    main()
