#!/usr/bin/python3
"""Drives Frameloom through the AT-SPI accessibility tree, as a screen reader
would, and prints what the tree holds.

    atspi_tree.py PROGRAM FILE...

Starts PROGRAM with FILE... on the current display, waits for its window in
the tree, unticks "Include" of the last file, presses "Go", waits for the
first file's "Retry" button, and prints one JSON object per element of the
window: role, name, description, states and, for elements with a value, the
value. Exits
with 2 when the accessibility bus cannot be reached, 1 when the program does
not show up or does not get that far.
"""

import json
import os
import subprocess
import sys
import time

try:
    import pyatspi
except ImportError:
    sys.exit(2)


def wait_for(find, seconds=30.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    return None


def frameloom_window():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != "Frameloom":
            continue
        for window in app:
            if window is not None and window.getRoleName() == "frame":
                return window
    return None


def elements(root):
    stack = [root]
    while stack:
        element = stack.pop()
        if element is None:
            continue
        yield element
        stack.extend(reversed([child for child in element]))


def shown(root, role, name):
    """The element of this role and name that is on the screen, or None."""
    for element in elements(root):
        if (element.getRoleName() == role and element.name == name
                and element.getState().contains(pyatspi.STATE_SHOWING)):
            return element
    return None


def press(element):
    element.queryAction().doAction(0)


def describe(element):
    states = element.getState()
    described = {
        "role": element.getRoleName(),
        "name": element.name,
        "description": element.description,
        "states": sorted(pyatspi.stateToString(state) for state in states.getStates()),
    }
    try:
        described["value"] = element.queryValue().currentValue
    except NotImplementedError:
        pass
    return described


def main():
    program, files = sys.argv[1], sys.argv[2:]
    try:
        pyatspi.Registry.getDesktop(0).childCount
    except Exception:
        return 2
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    frameloom = subprocess.Popen([program] + files, env=environment)
    try:
        window = wait_for(frameloom_window)
        if window is None:
            return 1
        last = os.path.basename(files[-1])
        include = wait_for(lambda: shown(window, "check box", "Include " + last))
        if include is None:
            return 1
        press(include)
        if wait_for(lambda: None if include.getState().contains(pyatspi.STATE_CHECKED) else include) is None:
            return 1
        go = wait_for(lambda: shown(window, "push button", "Go"))
        if go is None:
            return 1
        press(go)
        first = os.path.basename(files[0])
        if wait_for(lambda: shown(window, "push button", "Retry " + first)) is None:
            return 1
        for element in elements(window):
            print(json.dumps(describe(element)))
        return 0
    finally:
        frameloom.terminate()
        frameloom.wait(10)


if __name__ == "__main__":
    sys.exit(main())
