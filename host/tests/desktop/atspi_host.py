"""What the screen-reader checks share: the host started and always ended,
a deadline for the whole check, and the AT-SPI tree walked and waited on.

A check imports it, then calls run(check): the host program and its
arguments are the script's (after `skip` leading ones of its own), and
check() returns the problems it found, printed one a line; the script's
exit status is 1 when there is any.
"""

import signal
import subprocess
import sys
import time

import pyatspi

DEADLINE = 60  # seconds for the whole check, whatever happens
started = time.time()


def walk(node, depth=0):
    yield depth, node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def wait_for(what, find):
    while time.time() < started + DEADLINE:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    raise SystemExit(f"gave up waiting for {what}")


def window(role, name):
    """The host's top-level window with this role and name, if it is there."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "tezra-host":
            continue
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and w.getRoleName() == role and w.name == name:
                return w
    return None


def xdotool(*args):
    subprocess.run(["/usr/bin/xdotool", *args], check=True, capture_output=True, timeout=20)


def focus_menu():
    """Gives the keyboard to the menu window, as a person clicking it does."""
    menu_id = subprocess.run(["/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                              "^Politicas$"], capture_output=True, text=True).stdout.split()[0]
    xdotool("windowfocus", "--sync", menu_id)


def run(check, skip=0):
    signal.alarm(DEADLINE + 10)
    host = subprocess.Popen(sys.argv[1 + skip:])
    try:
        problems = check()
    finally:
        host.terminate()
        try:
            host.wait(10)
        except subprocess.TimeoutExpired:
            host.kill()
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)
