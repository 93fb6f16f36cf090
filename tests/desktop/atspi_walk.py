#!/usr/bin/env python3
"""Walks the reader's window the way a screen reader does.

Starts a private X server, a private D-Bus session bus with the
accessibility bus on it, and the real reader on its book; then, through
AT-SPI, finds the contents tree, its three section nodes by name, expands one
through its action, reads its children, and follows the focus as the arrow
keys move through the tree; then opens the find bar with Ctrl+F and hears
its count as the box's description. Everything it starts it stops again.

    atspi_walk.py READER

READER is the reader's executable, its book beside it. Exit code 0 when all
checks pass, 1 on a failure, 77 when a tool is missing (the test is then
skipped).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
SECTIONS = ("1-基础 知识篇", "2-进阶 理解篇", "3-高级 实践篇")
CONTENTS_FILE = "多媒体目录.TXT"
XK_DOWN = 0xFF54
CONTROL_MASK = 1 << 2
XK_F = 0x66
XK_F3 = 0xFFC0
BUS_LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


def skip(reason):
    print(f"atspi_walk: skipped: {reason}")
    sys.exit(SKIP)


def fail(reason):
    print(f"atspi_walk: FAIL: {reason}")
    sys.exit(1)


def log(text):
    print(f"atspi_walk: {text}", flush=True)


def bus_launcher():
    return next((p for p in BUS_LAUNCHERS if os.access(p, os.X_OK)), None)


def expected_tree(reader):
    """Top-level node texts and the children of each, from the book itself."""
    # The book lies beside the program, wherever a link to it stands.
    path = os.path.join(os.path.dirname(os.path.realpath(reader)), CONTENTS_FILE)
    with open(path, "rb") as f:
        text = f.read().split(b"\0", 1)[0].decode("gbk")
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    top, children, current = [], {}, None
    for line in lines:
        level = len(line) - len(line.lstrip("\t "))
        name = line[level:]
        if level == 0 or current is None:
            top.append(name)
            current = name
            children.setdefault(name, [])
        elif level == 1:
            children[current].append(name)
    return top, children


# ----------------------------------------------------------------- outer ---

def outer(reader):
    for tool in ("Xvfb", "dbus-run-session"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    if bus_launcher() is None:
        skip("at-spi-bus-launcher (at-spi2-core) is not installed")
    try:
        import pyatspi  # noqa: F401
    except Exception as e:  # a missing or broken binding
        skip(f"python3-pyatspi cannot be imported: {e}")
    if not os.access(reader, os.X_OK):
        fail(f"no reader at {reader}")
    # dbus-run-session gives the walk a session bus of its own and stops it
    # when the walk ends.
    cmd = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inner", reader]
    env = dict(os.environ)
    for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    try:
        return subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, timeout=240).returncode
    except subprocess.TimeoutExpired:
        fail("the walk did not end within 240 s")


# ----------------------------------------------------------------- inner ---

class Started:
    """The processes this walk started, stopped in reverse order."""

    def __init__(self):
        self.procs = []

    def start(self, name, cmd, **kw):
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, start_new_session=True, **kw)
        self.procs.append((name, proc))
        return proc

    def stop_all(self):
        for name, proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()


def start_xvfb(started):
    # Xvfb picks a free display itself and writes its number to the pipe.
    read_fd, write_fd = os.pipe()
    started.start("Xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                           "-nolisten", "tcp", "-noreset"],
                  pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    deadline = time.monotonic() + 30
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        fail("Xvfb did not start")
    return ":" + number.strip().decode()


def wait_for(what, probe, timeout=30.0, pump=None):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        if pump:
            pump()
        time.sleep(0.1)
    fail(f"timed out waiting for {what}")


def find(node, predicate, depth=0):
    """Depth-first search below node, skipping tree items (a big tree is not walked)."""
    if node is None or depth > 40:
        return None
    if predicate(node):
        return node
    if node.getRole() in item_roles():
        return None
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), predicate, depth + 1)
        if found is not None:
            return found
    return None


def item_roles():
    # Qt 6.4's bridge reports tree items as table cells, as for its own views.
    return (pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_TABLE_CELL)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def do_action(node, name):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if name not in names:
        fail(f"'{node.name}' has no action '{name}' (it has {names})")
    action.doAction(names.index(name))


def bus_has_owner(name):
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", GLib.Variant("(s)", (name,)), None,
                          Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def inner(reader):
    global pyatspi
    from gi.repository import GLib

    started = Started()
    runtime = tempfile.mkdtemp(prefix="qm-atspi-")
    os.chmod(runtime, 0o700)
    try:
        display = start_xvfb(started)
        os.environ["DISPLAY"] = display
        log(f"X server on {display}, session bus {os.environ.get('DBUS_SESSION_BUS_ADDRESS', '?')}")
        started.start("at-spi-bus-launcher", [bus_launcher(), "--launch-immediately"],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Only now may the accessibility library look for the bus: asked
        # earlier, the session bus would start a launcher of its own.
        wait_for("the accessibility bus", lambda: bus_has_owner("org.a11y.Bus"))
        import pyatspi

        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8")
        env.pop("QT_ACCESSIBILITY", None)
        # Its messages go to a file: a pipe nobody reads could fill and stall it.
        reader_log = open(os.path.join(runtime, "reader.log"), "w+b")
        reader_proc = started.start("reader", [os.path.abspath(reader)], env=env,
                                    stdout=reader_log, stderr=subprocess.STDOUT)

        context = GLib.MainContext.default()

        def pump():
            while context.iteration(False):
                pass

        def reader_app():
            if reader_proc.poll() is not None:
                reader_log.seek(0)
                fail(f"the reader ended with {reader_proc.returncode}: "
                     f"{reader_log.read().decode(errors='replace')[-2000:]}")
            try:
                desktop = pyatspi.Registry.getDesktop(0)
                for app in children(desktop):
                    if app is not None and app.get_process_id() == reader_proc.pid:
                        return app
            except Exception:
                return None
            return None

        app = wait_for("the reader on the accessibility bus", reader_app, timeout=60)
        log(f"application '{app.name}', {app.childCount} window(s)")
        frame = wait_for("the main window",
                         lambda: next((w for w in children(app) if w.name == "QuillmereV3.0"),
                                      None), timeout=30)
        if frame.getRole() != pyatspi.ROLE_FRAME:
            fail(f"the main window is a {frame.getRoleName()}, not a frame")
        tree = wait_for("the contents tree",
                        lambda: find(frame, lambda n: n.getRole() == pyatspi.ROLE_TREE), timeout=30)
        log(f"window '{frame.name}' ({frame.getRoleName()}), tree '{tree.name}' with {tree.childCount} top-level nodes")

        top, expected_children = expected_tree(reader)
        items = children(tree)
        names = [item.name for item in items]
        if names != top:
            fail(f"top-level nodes {names}, the book has {top}")
        for item in items:
            if item.getRole() not in item_roles():
                fail(f"'{item.name}' has role {item.getRoleName()}")
        sections = {}
        for section in SECTIONS:
            found = [item for item in items if item.name == section]
            if len(found) != 1:
                fail(f"section node '{section}' found {len(found)} times in {names}")
            sections[section] = found[0]
        log("section nodes: " + ", ".join(f"'{s}'" for s in sections))

        section = sections[SECTIONS[1]]
        states = section.getState()
        if not states.contains(pyatspi.STATE_EXPANDABLE) or states.contains(pyatspi.STATE_EXPANDED):
            fail(f"'{section.name}' is not a closed branch")
        if section.childCount != 0:
            fail(f"closed '{section.name}' lists {section.childCount} children")
        do_action(section, "expand")
        wait_for(f"'{section.name}' to open",
                 lambda: section.getState().contains(pyatspi.STATE_EXPANDED), pump=pump)
        child_names = [child.name for child in children(section)]
        log(f"expanded '{section.name}': {child_names}")
        if child_names != expected_children[section.name]:
            fail(f"children {child_names}, the book has {expected_children[section.name]}")
        for child in children(section):
            if child.parent != section:
                fail(f"'{child.name}' does not name '{section.name}' as its parent")
            if child.description != "第 2 级":
                fail(f"'{child.name}' tells its level as '{child.description}'")

        # The focus follows the arrow keys: activate the section, press Down,
        # and the first chapter must get the focus, with an event telling so.
        focused = []

        def on_focus(event):
            if event.detail1 == 1 and event.source is not None:
                focused.append(event.source.name)

        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        do_action(section, "activate")
        wait_for(f"'{section.name}' to have the focus",
                 lambda: section.getState().contains(pyatspi.STATE_FOCUSED), pump=pump)
        first_child = section.getChildAtIndex(0)
        pyatspi.Registry.generateKeyboardEvent(XK_DOWN, None, pyatspi.KEY_SYM)
        wait_for(f"'{first_child.name}' to have the focus",
                 lambda: first_child.getState().contains(pyatspi.STATE_FOCUSED), pump=pump)
        wait_for("a focus event", lambda: first_child.name in focused, pump=pump)
        if not first_child.getState().contains(pyatspi.STATE_SELECTED):
            fail(f"'{first_child.name}' has the focus but is not selected")
        log(f"Down moved the focus to '{first_child.name}'; focus events: {focused}")
        # The chapter's page is shown, and the caption above it is heard
        # with the chapter's title.
        wait_for(f"a caption named '{first_child.name}'",
                 lambda: find(frame, lambda n: n.getRole() == pyatspi.ROLE_LABEL
                              and n.name == first_child.name), pump=pump)
        log(f"the page caption reads '{first_child.name}'")
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")

        # Ctrl+F opens the find bar with the focus in its box; what the box
        # finds is told as its description, and again at each step.
        told = []

        def on_description(event):
            if event.source is not None and event.source.getRole() == pyatspi.ROLE_TEXT:
                told.append(event.source.description)

        pyatspi.Registry.registerEventListener(
            on_description, "object:property-change:accessible-description")
        pyatspi.Registry.generateKeyboardEvent(CONTROL_MASK, None, pyatspi.KEY_LOCKMODIFIERS)
        pyatspi.Registry.generateKeyboardEvent(XK_F, None, pyatspi.KEY_SYM)
        pyatspi.Registry.generateKeyboardEvent(CONTROL_MASK, None, pyatspi.KEY_UNLOCKMODIFIERS)
        box = wait_for("the find box with the focus",
                       lambda: find(frame, lambda n: n.getRole() == pyatspi.ROLE_TEXT
                                    and n.name == "查找"
                                    and n.getState().contains(pyatspi.STATE_FOCUSED)),
                       pump=pump)
        # The text goes in through the box's accessible text, as an assistive
        # tool would put it there.
        box.queryEditableText().setTextContents("章")
        wait_for("the count told", lambda: any(t.startswith("1 / ") for t in told), pump=pump)
        pyatspi.Registry.generateKeyboardEvent(XK_F3, None, pyatspi.KEY_SYM)
        wait_for("the next count told", lambda: told[-1].startswith("2 / "), pump=pump)
        log(f"the find box told: {told}")
        pyatspi.Registry.deregisterEventListener(
            on_description, "object:property-change:accessible-description")

        if reader_proc.poll() is not None:
            fail(f"the reader ended early with {reader_proc.returncode}")
        log("PASS")
        return 0
    finally:
        started.stop_all()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        sys.exit(inner(sys.argv[2]))
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(outer(sys.argv[1]))
