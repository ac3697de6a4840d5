"""What a screen reader hears of the palette, through AT-SPI.

Run inside a D-Bus session on an X display, with the host program and its
arguments after the script: it starts the host, opens the palette with its
key, checks that the entry and the list sit in a combo box named "Ir a
procedimiento", types "arch", presses Down and checks that the row then
highlighted was announced as focused, though the keyboard stays in the
entry. It prints each difference and exits 1 if there is any.
"""

import pyatspi
from gi.repository import GLib

from atspi_host import focus_menu, run, wait_for, walk, window, xdotool

HIGHLIGHTED = "De Archivos del Sistema, en Politicas › Registro"


def check():
    wait_for("the menu window", lambda: window("frame", "Politicas"))
    focus_menu()
    xdotool("key", "ctrl+shift+p")
    palette = wait_for("the palette", lambda: window("dialog", "Ir a procedimiento"))
    problems = []
    combo = next((n for _, n in walk(palette) if n.getRoleName() == "combo box"), None)
    if combo is None or combo.name != "Ir a procedimiento":
        problems.append(f"no combo box 'Ir a procedimiento': {combo and combo.name}")
    else:
        inside = [(n.getRoleName(), n.name) for d, n in walk(combo) if d == 1]
        for want in (("text", "Ir a procedimiento"), ("list", "Procedimientos")):
            if want not in inside:
                problems.append(f"the combo box lacks {want}: it holds {inside}")

    focused = []

    def heard(event):
        try:
            if event.detail1 == 1 and event.source is not None:
                focused.append((event.source.getRoleName(), event.source.name))
        except GLib.Error:
            pass  # a row of an earlier list, gone since

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")

    rows = next((n for _, n in walk(palette) if n.getRoleName() == "list"), None)

    def act():
        xdotool("type", "--delay", "30", "arch")
        # The rows come from the store first.
        wait_for("the rows", lambda: True if rows is None or sum(
            1 for d, n in walk(rows) if d == 1 and n.getRoleName() == "list item") >= 2
            else None)
        xdotool("key", "Down")
        GLib.timeout_add(1000, lambda: pyatspi.Registry.stop())
        return False

    GLib.timeout_add(100, act)
    pyatspi.Registry.start()
    if not any(name == HIGHLIGHTED for _, name in focused):
        problems.append(f"the highlighted row was not announced; heard {focused}")
    return problems


run(check)
