#!/usr/bin/python3
"""Prints what the desktop's accessibility bus (AT-SPI) shows of one running program, for the GUI tests.

    atspi_tree.py APP [focus]

One line a shown object, depth first, fields apart by tabs:
DEPTH ROLE NAME STATES VALUE MIN MAX ACTIONS X,Y,W,H
STATES and ACTIONS are comma-separated; VALUE, MIN and MAX are "-" for an object without a value. With
"focus" only the focused objects are printed. Exit code 1 when no application of that name is on the bus.
"""
import sys

import pyatspi


def clean(text):
    return " ".join((text or "").split())


def value_of(obj):
    try:
        value = obj.queryValue()
    except NotImplementedError:
        return ["-", "-", "-"]
    return ["%g" % value.currentValue, "%g" % value.minimumValue, "%g" % value.maximumValue]


def actions_of(obj):
    try:
        action = obj.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def extents_of(obj):
    try:
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return "%d,%d,%d,%d" % (box.x, box.y, box.width, box.height)
    except NotImplementedError:
        return "-"


def walk(obj, depth, focus_only, out):
    states = obj.getState()
    if depth > 0 and not states.contains(pyatspi.STATE_SHOWING):
        return  # hidden, with everything under it
    names = sorted(pyatspi.stateToString(s) for s in states.getStates())
    if not focus_only or states.contains(pyatspi.STATE_FOCUSED):
        out.append("\t".join([str(depth), obj.getRoleName(), clean(obj.name), ",".join(names)] +
                             value_of(obj) + [",".join(actions_of(obj)), extents_of(obj)]))
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, focus_only, out)


def main():
    app_name = sys.argv[1]
    focus_only = len(sys.argv) > 2 and sys.argv[2] == "focus"
    desktop = pyatspi.Registry.getDesktop(0)
    out = []
    found = False
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == app_name:
            found = True
            for w in range(app.childCount):
                window = app.getChildAtIndex(w)
                if window is not None:
                    walk(window, 0, focus_only, out)
    print("\n".join(out))
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main())
