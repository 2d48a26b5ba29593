"""Drives the open settings form of a running dawnlet over AT-SPI.

Checks that the controls carry their names and roles, that the ones a
keyboard user needs can take the focus, and that actions taken as an
assistive technology takes them change what is stored: "Toggle" on a
radio button stores its choice, "Add Schedule" (met once) adds a row, a
row's "Enabled" switch toggles, and "Move Down" moves a schedule, the
list's children following the order shown with the plus row last. The
settings file is $SETTINGS.
"""

import os
import sys
import time

import pyatspi

TIMEOUT = 90


def wait_for(what, find):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # the tree changes under us while rows come and go
            found = None
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def descendants(root, predicate):
    return pyatspi.findAllDescendants(root, predicate)


def form_window():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name.lower() != "dawnlet":
            continue
        for window in app:
            if window is not None and window.name == "Dawnlet" and window.getRole() == pyatspi.ROLE_FRAME:
                return window
    return None


def named(root, name, role=None):
    found = descendants(root, lambda a: a.name == name and (role is None or a.getRole() == role))
    return found


def do_action(accessible, name):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if name not in names:
        sys.exit("%s offers %s, not %r" % (accessible.name, names, name))
    action.doAction(names.index(name))


def stored_settings():
    try:
        with open(os.environ["SETTINGS"], encoding="utf-8") as settings:
            return settings.read()
    except FileNotFoundError:
        return ""


def checked(accessible):
    return accessible.getState().contains(pyatspi.STATE_CHECKED)


def main():
    window = wait_for("the settings window", form_window)
    add = wait_for("Add Schedule", lambda: named(window, "Add Schedule", pyatspi.ROLE_PUSH_BUTTON))[0]
    assert add.getState().contains(pyatspi.STATE_FOCUSABLE), "Add Schedule cannot take the focus"

    for name, role in [("Always", pyatspi.ROLE_RADIO_BUTTON),
                       ("When Counting Down (Re-launch for Settings)", pyatspi.ROLE_RADIO_BUTTON),
                       ("Countdown Start", None), ("Countdown End", None)]:
        assert named(window, name, role), "no control named %r" % name
    group = named(window, "Show Menu Item")
    assert any(len(named(g, "Always", pyatspi.ROLE_RADIO_BUTTON)) == 1 for g in group), \
        "the radio buttons are not in a container named Show Menu Item"
    assert len(named(window, "Add Schedule")) == 1, "a screen reader meets Add Schedule more than once"

    # What a screen reader calls on a radio button stores the choice.
    counting = named(window, "When Counting Down (Re-launch for Settings)", pyatspi.ROLE_RADIO_BUTTON)[0]
    do_action(counting, "Toggle")
    wait_for("the Toggle action to store the choice", lambda: "showMenu=counting" in stored_settings())

    def rows_when(count):
        found = descendants(window, lambda a: a.getRole() == pyatspi.ROLE_LIST_ITEM)
        return found if len(found) == count else None

    # A press is a short animated click; the next one waits for its row.
    do_action(add, "Press")
    wait_for("the first schedule row", lambda: rows_when(1))
    do_action(add, "Press")
    rows = wait_for("two schedule rows", lambda: rows_when(2))
    wait_for("the two schedules to be stored", lambda: stored_settings().count("selectedFrequency") == 2)

    switches = [named(row, "Enabled", pyatspi.ROLE_CHECK_BOX)[0] for row in rows]
    assert all(checked(s) for s in switches), "a new schedule is not enabled"
    assert all(s.getState().contains(pyatspi.STATE_FOCUSABLE) for s in switches)
    do_action(switches[0], "Toggle")
    wait_for("the first schedule switched off", lambda: 'isChecked\\":false' in stored_settings())

    menu = named(rows[0], "Daily", pyatspi.ROLE_PUSH_BUTTON)
    assert menu, "the frequency menu does not read Daily"
    assert menu[0].getState().contains(pyatspi.STATE_FOCUSABLE)

    do_action(rows[0], "Move Down")

    def order_swapped():
        current = descendants(window, lambda a: a.getRole() == pyatspi.ROLE_LIST_ITEM)
        if len(current) != 2:
            return False
        # Top to bottom as drawn, once the row has settled.
        current.sort(key=lambda row: row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y)
        first = named(current[0], "Enabled", pyatspi.ROLE_CHECK_BOX)[0]
        second = named(current[1], "Enabled", pyatspi.ROLE_CHECK_BOX)[0]
        return checked(first) and not checked(second)

    wait_for("the switched-off schedule to move down", order_swapped)

    def children_as_shown():
        rows_now = descendants(window, lambda a: a.getRole() == pyatspi.ROLE_LIST_ITEM)
        if len(rows_now) != 2:
            return False
        parent = rows_now[0].parent
        kids = [parent.getChildAtIndex(i) for i in range(parent.childCount)]
        items = [k for k in kids if k is not None and k.getRole() == pyatspi.ROLE_LIST_ITEM]
        # The list's children in the order shown, the plus row last.
        return (len(items) == 2 and checked(named(items[0], "Enabled", pyatspi.ROLE_CHECK_BOX)[0])
                and not checked(named(items[1], "Enabled", pyatspi.ROLE_CHECK_BOX)[0])
                and named(kids[-1], "Add Schedule"))

    wait_for("the list's children to follow the move, the plus row last", children_as_shown)
    settings = stored_settings()
    assert settings.index('isChecked\\":true') < settings.index('isChecked\\":false'), \
        "the stored order did not follow the move"
    print("form checked over AT-SPI: names, roles, focus, radio, add, toggle, move, order")


def dump(accessible, depth=0):
    try:
        print("%s%s %r" % ("  " * depth, accessible.getRoleName(), accessible.name))
        for child in accessible:
            if child is not None:
                dump(child, depth + 1)
    except Exception as error:  # a part that went away while printing
        print("%s(%s)" % ("  " * depth, error))


if __name__ == "__main__":
    try:
        main()
    except AssertionError:
        window = form_window()
        if window is not None:
            print("--- what the form shows ---")
            dump(window)
        raise
