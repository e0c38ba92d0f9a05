#!/usr/bin/python3
"""Prints what a screen reader reads of a running program through AT-SPI.

    read_accessible_tree.py <application name> [timeout seconds]

Waits until the application with that name is on the accessibility bus and has a window,
then prints its tree, one object a line, indented by depth:

    role "name" [description] {states}

A table prints its size, its column headers and, for each of its first rows, the row header
and the cells' texts with their descriptions and states instead of its children; so does a list of many
children (only the first ones). The last line names the deepest object in the focused state,
which is what a reader speaks (a table is focused while its editor has the focus):

    focus: role "name"

Run it in the session bus of the program (DBUS_SESSION_BUS_ADDRESS); the program must have
its accessibility bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). Exits with 1 and a message
on stderr when the application does not show up in time.
"""

import sys
import time

import pyatspi

TABLE_ROWS = 6      # the table rows printed
MAX_CHILDREN = 40   # children printed of any other object
INTERESTING_STATES = (
    pyatspi.STATE_FOCUSED,
    pyatspi.STATE_SELECTED,
    pyatspi.STATE_EDITABLE,
    pyatspi.STATE_SHOWING,
)


def states_of(obj):
    state_set = obj.getState()
    names = []
    for state in INTERESTING_STATES:
        if state_set.contains(state):
            names.append(pyatspi.stateToString(state))
    return names


def describe(obj):
    role = obj.getRoleName()
    line = '%s "%s"' % (role, obj.name or "")
    if obj.description:
        line += " [%s]" % obj.description
    states = states_of(obj)
    if states:
        line += " {%s}" % ",".join(states)
    return line


def text_of(obj):
    try:
        text = obj.queryText()
        return text.getText(0, -1)
    except NotImplementedError:
        return None


def print_table(obj, table, indent, out):
    pad = "  " * indent
    out.append("%stable rows=%d columns=%d" % (pad, table.nRows, table.nColumns))
    headers = []
    for col in range(table.nColumns):
        header = table.getColumnHeader(col)
        headers.append(header.name if header else "<none>")
    out.append("%scolumn headers: %s" % (pad, " | ".join(headers)))
    for row in range(min(table.nRows, TABLE_ROWS)):
        header = table.getRowHeader(row)
        cells = []
        for col in range(table.nColumns):
            cell = table.getAccessibleAt(row, col)
            if cell is None:
                cells.append("<none>")
                continue
            states = states_of(cell)
            described = " [%s]" % cell.description if cell.description else ""
            cells.append('"%s"%s%s' % (cell.name, described,
                                       " {%s}" % ",".join(states) if states else ""))
        out.append("%srow %d [%s]: %s" % (pad, row, header.name if header else "<none>", " | ".join(cells)))
    out.append("%schildren in view: %d" % (pad, obj.childCount))


def print_tree(obj, indent, out):
    out.append("  " * indent + describe(obj))
    try:
        table = obj.queryTable()
    except NotImplementedError:
        table = None
    if table is not None:
        print_table(obj, table, indent + 1, out)
        return
    text = text_of(obj)
    if text is not None and obj.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
        out.append("  " * (indent + 1) + 'text: "%s"' % text)
    count = obj.childCount
    for i in range(min(count, MAX_CHILDREN)):
        child = obj.getChildAtIndex(i)
        if child is not None:
            print_tree(child, indent + 1, out)
    if count > MAX_CHILDREN:
        out.append("  " * (indent + 1) + "... %d more" % (count - MAX_CHILDREN))


def find_focus(obj):
    # The deepest object in the focused state: a table has it while its editor has the focus.
    # Depth-first, without recursion, past a table's cells (the editor, when open, is its last
    # child).
    found, found_depth = None, -1
    stack = [(obj, 0)]
    while stack:
        node, depth = stack.pop()
        if node is None:
            continue
        if node.getState().contains(pyatspi.STATE_FOCUSED) and depth > found_depth:
            found, found_depth = node, depth
        count = node.childCount
        try:
            node.queryTable()
            if count > 0:
                stack.append((node.getChildAtIndex(count - 1), depth + 1))
            continue
        except NotImplementedError:
            pass
        for i in range(min(count, MAX_CHILDREN) - 1, -1, -1):
            stack.append((node.getChildAtIndex(i), depth + 1))
    return found


def find_application(name, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    name = sys.argv[1]
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    app = find_application(name, timeout)
    if app is None:
        print("no application named %r on the accessibility bus" % name, file=sys.stderr)
        return 1
    out = []
    print_tree(app, 0, out)
    focus = find_focus(app)
    out.append("focus: " + (describe(focus) if focus is not None else "<none>"))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
