"""What a screen reader reads of the real host, through AT-SPI.

Run inside a D-Bus session on an X display, with the host program and its
arguments after the script: it starts the host, reads the accessibility
tree of the menu window and of the security definition, and compares every
control's role and name, and the tree rows' captions and states, with what
a person must hear. It prints each difference and exits 1 if there is any;
with --show it prints the tree instead.
"""

import sys

import pyatspi

from atspi_host import focus_menu, run, wait_for, walk, window, xdotool

# (depth below the window, role, name), in the order a reader walks them.
MENU = [
    (0, "frame", "Politicas"),
    (1, "tree", "Nombre del Procedimiento"),
    (2, "table column header", "Nombre del Procedimiento"),
    (1, "filler", "Búsqueda"),
    (3, "filler", "Buscar"),
    (4, "combo box", "Lista de procedimientos"),
    (4, "check box", "Exactamente"),
    (4, "text", "Buscar"),
    (4, "push button", "Expandir Todo"),
    (4, "push button", "Contraer Todo"),
    (4, "push button", "Ocultar menú"),
    (3, "page tab", "Buscar"),
    (1, "push button", "Definidos Por Usuario"),
]

DEFINITION = [
    (0, "dialog", "Seguridad de Tezra:TreeApp"),
    (1, "label", "Procedimiento: Tezra:TreeApp   Aplicación: TEZRA"),
    (1, "check box", "Seguridad definida para el procedimiento"),
    (1, "label", "Grupos de usuarios"),
    (1, "tree", "Grupos de usuarios"),
    (1, "label", "Controles del grupo"),
    (1, "tree", "Controles del grupo"),
    (1, "label", "Seguridad del control elegido"),
    (1, "combo box", "Sin restricción"),
    (1, "push button", "Guardar"),
    (1, "push button", "Cancelar"),
]

# The tree's rows after "Expandir Todo": caption and state.
EXPANDED_ROWS = [
    ("Politicas", "expanded"),
    ("Transacciones", "expanded"),
    ("Definicion de Politicas", "leaf"),
    ("Grabación de Tablas Genéricas", "leaf"),
    ("Informes", "expanded"),
    ("Estructuras de Archivos", "leaf"),
    ("Registro", "expanded"),
    ("De Archivos del Sistema", "leaf"),
]


def state_of(node):
    states = node.getState()
    if states.contains(pyatspi.STATE_EXPANDED):
        return "expanded"
    if states.contains(pyatspi.STATE_EXPANDABLE):
        return "collapsed"
    return "leaf"


def expected_in(root, expected):
    """The expected (depth, role, name) that the tree lacks, in order."""
    seen = [(d, n.getRoleName(), n.name) for d, n in walk(root)]
    missing, at = [], 0
    for want in expected:
        while at < len(seen) and seen[at] != want:
            at += 1
        if at == len(seen):
            missing.append(want)
            at = 0
        else:
            at += 1
    return missing


def rows(tree):
    return [(n.name, state_of(n)) for _, n in walk(tree) if n.getRoleName() == "table cell"]


def named(root, role, name):
    for _, n in walk(root):
        if n.getRoleName() == role and n.name == name:
            return n
    return None


def check():
    menu = wait_for("the menu window", lambda: window("frame", "Politicas"))
    if show:
        for d, n in walk(menu):
            print("  " * d + f"{n.getRoleName()} '{n.name}' {state_of(n)}")
    problems = [f"menu lacks {m}" for m in expected_in(menu, MENU)]
    tree = named(menu, "tree", "Nombre del Procedimiento")
    if tree is None:
        problems.append("no tree")
    else:
        if rows(tree) != [("Politicas", "collapsed")]:
            problems.append(f"rows at first: {rows(tree)}")
        named(menu, "push button", "Expandir Todo").queryAction().doAction(0)
        got = wait_for("the tree to expand",
                       lambda: rows(tree) if len(rows(tree)) >= len(EXPANDED_ROWS) else None)
        if got[: len(EXPANDED_ROWS)] != EXPANDED_ROWS:
            problems.append(f"rows expanded: {got}")

    # Alt+F12 on the menu and "Sí": the security definition.
    focus_menu()
    xdotool("key", "alt+F12")
    wait_for("the question", lambda: window("dialog", "TEZRA VERSION 1") or window(
        "alert", "TEZRA VERSION 1"))
    xdotool("key", "alt+s")
    definition = wait_for("the security definition",
                          lambda: window("dialog", "Seguridad de Tezra:TreeApp"))
    if show:
        for d, n in walk(definition):
            print("  " * d + f"{n.getRoleName()} '{n.name}' {state_of(n)}")
    problems += [f"definition lacks {m}" for m in expected_in(definition, DEFINITION)]
    setting = named(definition, "combo box", "Sin restricción")
    if setting is not None:
        labels = [t.name for r in setting.getRelationSet()
                  if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for t in (r.getTarget(i) for i in range(r.getNTargets()))]
        if labels != ["Seguridad del control elegido"]:
            problems.append(f"the setting's list is labelled by {labels}")
    return problems


show = sys.argv[1] == "--show"
run(check, skip=1 if show else 0)
