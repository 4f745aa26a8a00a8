#!/usr/bin/python3
"""End-to-end test of the program in a real window.

Runs the program as its own process under Xvfb, with a window manager that
draws title bars (openbox), against the demo site and the demo's simulated
drives, and drives it as a user does, with the mouse and the keyboard
(xdotool): a double click on a card opens its book without installing it;
Return straight after the book dialog opens installs the book; three books
ticked on the catalog's cards keep their ticks and the grid its place while the
pen's EBOOK folder changes from outside, and go onto the pen in one queue; one
of the two files that carry one book number is deleted; a factory reset runs;
and, at the end of the walk, the ejection is found in the pen box's menu by
keyboard and the pen ejected. With the keyboard alone it walks every section by
Tab (every control it stops at must have a name), searches "ilk" and "sekil",
opens the book it finds with Enter and closes it with Escape, and deletes a pen
book with Tab and Enter after Return straight on the question kept it. After
each step it checks the simulated pen's files and takes a screenshot. Against a
slow site it then stops a queue halfway, and closes the window while a book
downloads: "Vazgeç" keeps the download going, "Çık" ends the program with no
partial file on the pen. Widgets are found by what the accessibility interface
(AT-SPI) says of them: their role, their name and where they are on the screen;
the focus, by the focus events a screen reader hears. Last, it opens the
program on screens of 1366×768 at 100 %, and 1920×1080 at 100 %, 150 % and
200 % (QT_SCALE_FACTOR), each less a taskbar, and measures the window's frame,
title bar included: within the available area, centred where the window fits,
maximized where it does not. Then it sets up a freshly formatted pen by a
factory reset from the whole demo catalog, faulty books included.

Run it inside a D-Bus session (dbus-run-session), as tests/CMakeLists.txt does.
"""

import argparse
import hashlib
import os
import re
import shutil
import signal
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

# Room for the window's 1280×800 content and its frame, which the pictures leave out.
SCREEN = (1440, 900)
# Screens the window must fit: size, scale, the height of a taskbar at the bottom
# and whether the window opens maximized there.
SCALED_SCREENS = [((1366, 768), "1", 40, True), ((1920, 1080), "1", 40, False), ((1920, 1080), "1.5", 72, True),
                  ((1920, 1080), "2", 96, True)]
BOOKS_PATH = "/wp-content/uploads/zuvo/books/"


class Failure(Exception):
    pass


def log(text):
    print("e2e: " + text, flush=True)


class Processes:
    """Every process the test starts, stopped in reverse order at the end."""

    def __init__(self):
        self.started = []

    def start(self, name, command, log_path=None, env=None, **kwargs):
        out = open(log_path, "wb") if log_path else subprocess.DEVNULL
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env, **kwargs)
        self.started.append((name, process))
        return process

    def forget(self, process):
        """A process that may end now: it ends no more as a failure."""
        self.started = [(name, started) for name, started in self.started if started is not process]

    def stop(self, process):
        """Ends one process and forgets it."""
        self.started = [(name, started) for name, started in self.started if started is not process]
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def check(self):
        for name, process in self.started:
            if process.poll() is not None:
                raise Failure(f"{name} ended early with status {process.returncode}")

    def stop_all(self):
        for _, process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def wait_for(what, condition, processes, timeout=30.0, interval=0.2):
    end = time.monotonic() + timeout
    while True:
        processes.check()
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Screen:
    """The X display: the mouse, the keyboard and screenshots."""

    def __init__(self, display, out_dir):
        self.env = dict(os.environ, DISPLAY=display)
        self.out_dir = out_dir
        self.count = 0
        # The program's window, which the pictures show without its frame; the whole screen until it is known.
        self.window_id = None

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.15)
        self.xdotool("click", "1")

    def double_click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.15)
        self.xdotool("click", "--repeat", "2", "--delay", "120", "1")

    def key(self, *keys):
        self.xdotool("key", "--delay", "80", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)

    def shot(self, name):
        self.count += 1
        path = os.path.join(self.out_dir, f"{self.count:02d}-{name}.png")
        subprocess.run(["import", "-window", self.window_id or "root", path], env=self.env, check=True)
        log("screenshot " + path)
        return path


class Window:
    """The program's widgets as the accessibility interface shows them."""

    def __init__(self, pyatspi, app_name, processes):
        self.pyatspi = pyatspi
        self.app_name = app_name
        self.processes = processes

    def _app(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == self.app_name:
                return app
        return None

    def _visible(self, node, showing=True):
        try:
            if showing and not node.getState().contains(self.pyatspi.STATE_SHOWING):
                return None
            box = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        except Exception:
            return None
        if box.width <= 0 or box.height <= 0:
            return None
        return (box.x, box.y, box.width, box.height)

    def all(self, role, match, showing=True, root=None):
        """Nodes of this role whose name passes `match`, in tree order, with their
        boxes; only those shown unless `showing` is false (rows scrolled away);
        all in the window, or those under `root`."""
        found = []
        app = root or self._app()
        if app is None:
            return found

        def walk(node, depth):
            if node is None or depth > 40:
                return
            try:
                if node.getRoleName() == role and match(node.name or ""):
                    box = self._visible(node, showing)
                    if box:
                        found.append((node, box))
                count = node.childCount
            except Exception:
                return
            for i in range(count):
                try:
                    child = node.getChildAtIndex(i)
                except Exception:
                    continue
                walk(child, depth + 1)

        walk(app, 0)
        return found

    def find(self, role, name, timeout=30.0, starts=False):
        match = (lambda text: text.startswith(name)) if starts else (lambda text: text == name)
        return wait_for(f"{role} {name!r}", lambda: (self.all(role, match) or [None])[0], self.processes, timeout)[1]

    def in_dialog(self, role, name, timeout=30.0):
        """A widget of the dialog on top: the page's own widgets under it still say they are shown."""
        def found():
            dialogs = self.all("dialog", lambda text: True)
            if not dialogs:
                return None
            return (self.all(role, lambda text: text == name, root=dialogs[-1][0]) or [None])[0]

        return wait_for(f"{role} {name!r} in the dialog", found, self.processes, timeout)[1]

    def has(self, role, name, starts=False):
        match = (lambda text: text.startswith(name)) if starts else (lambda text: text == name)
        return bool(self.all(role, match))


class Focus:
    """Where the keyboard focus lands, from the accessibility bus's focus events."""

    def __init__(self, pyatspi, screen, processes):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.screen = screen
        self.processes = processes
        self.seen = []
        pyatspi.Registry.registerEventListener(self._on_event, "object:state-changed:focused")

    def _on_event(self, event):
        if not event.detail1:
            return
        try:
            self.seen.append((event.source.getRoleName(), event.source.name or "", event.source.description or ""))
        except Exception:
            pass

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while self.context.iteration(False):
                pass
            time.sleep(0.02)

    def press(self, *keys):
        """Presses the keys; (role, name, description) of what has the focus then, or None."""
        count = len(self.seen)
        self.screen.key(*keys)
        end = time.monotonic() + 5
        while len(self.seen) == count and time.monotonic() < end:
            self.processes.check()
            self.pump(0.05)
        self.pump(0.2)
        return self.seen[-1] if len(self.seen) > count else None

    def tab_to(self, role, name, limit=60):
        """Tabs until the focus is on the control of this role and name."""
        for _ in range(limit):
            stop = self.press("Tab")
            if stop and stop[0] == role and stop[1] == name:
                return stop
        raise Failure(f"Tab never reached the {role} {name!r}")

    def walk(self, limit=80):
        """Tabs once round the window; its stops as (role, name). Every stop must have a name."""
        stops = []
        for _ in range(limit):
            stop = self.press("Tab")
            if stop is None:
                raise Failure(f"Tab moved the focus nowhere after {stops}")
            role, name, _ = stop
            if not name.strip():
                raise Failure(f"a focusable {role} has no accessible name (after {stops})")
            if stops and (role, name) == stops[0]:
                return stops
            stops.append((role, name))
        raise Failure(f"Tab did not come round: {stops}")


def centre(box, within=None):
    """The middle of a box, or of its part inside `within` (a scrolled view)."""
    x, y, w, h = box
    if within:
        left, top = max(x, within[0]), max(y, within[1])
        right, bottom = min(x + w, within[0] + within[2]), min(y + h, within[1] + within[3])
        if right <= left or bottom <= top:
            raise Failure(f"{box} lies outside its view {within}")
        x, y, w, h = left, top, right - left, bottom - top
    return x + w // 2, y + h // 2


def on_pen_mark(window, title):
    """The mark a screen reader hears with a dashboard card: "Kalemde" for a book
    on the pen; None when the card is not shown."""
    cells = window.all("table cell", lambda text: text == title)
    return (cells[0][0].description or "") if cells else None


def pen_rows(window):
    """The names of the rows of the pen's book list in view ("Kitap Yükle" keeps a
    list of its own, hidden, whose rows still say they are shown)."""
    shown = window.all("list", lambda text: text == "Yüklü İçerikler")
    if not shown:
        return []
    return [node.name for node, _ in window.all("list item", lambda text: True, showing=False, root=shown[0][0])]


def scroll_to_row(window, screen, name, attempts=40):
    """Scrolls the pen's book list with the mouse wheel until the row is in view; its box."""
    for _ in range(attempts):
        shown = wait_for("the pen's book list", lambda: window.all("list", lambda text: text == "Yüklü İçerikler"),
                         window.processes, timeout=10)
        node, view = shown[0]
        # Only this list's rows: the other pen section keeps its own, hidden.
        rows = window.all("list item", lambda text: text == name, showing=False, root=node)
        if not rows:
            raise Failure(f"the pen's book list has no row {name!r}")
        x, y, w, h = rows[0][1]
        if y >= view[1] and y + h <= view[1] + view[3]:
            return rows[0][1]
        screen.xdotool("mousemove", "--sync", str(view[0] + view[2] // 2), str(view[1] + view[3] // 2))
        screen.xdotool("click", "5" if y > view[1] else "4")
        time.sleep(0.3)
    raise Failure(f"the row {name!r} did not come into view")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def book_files(pen):
    ebook = os.path.join(pen, "EBOOK")
    return sorted(name for name in os.listdir(ebook) if name.lower().endswith(".bnf"))


def book_number(path):
    with open(path, "rb") as file:
        head = file.read(280)
    if len(head) < 280 or b"GernealOIDDataLinker" not in head[:32]:
        raise Failure(f"{path} has no book header")
    return struct.unpack_from("<I", head, 124)[0]


def fetch(url, cafile):
    context = ssl.create_default_context(cafile=cafile)
    with urllib.request.urlopen(url, context=context, timeout=30) as answer:
        return answer.read()


def post(url, cafile):
    context = ssl.create_default_context(cafile=cafile)
    request = urllib.request.Request(url, data=b"", method="POST")
    with urllib.request.urlopen(request, context=context, timeout=30) as answer:
        return answer.read()


def start_x(processes, out_dir, size=SCREEN, name="xvfb"):
    read_end, write_end = os.pipe()
    # -noreset: the root window's properties (the work area) outlive the client that set them.
    processes.start("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0",
                             f"{size[0]}x{size[1]}x24", "-nolisten", "tcp"], os.path.join(out_dir, name + ".log"),
                    pass_fds=[write_end])
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n"):
        if time.monotonic() > deadline:
            raise Failure("Xvfb did not start")
        chunk = os.read(read_end, 16)
        if not chunk:
            raise Failure("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def start_window_manager(processes, env, work, name, taskbar=0):
    """Openbox, which draws title bars and frames as a desktop's window manager
    does, keeping `taskbar` pixels at the bottom of the screen free as a taskbar
    keeps them (the work area it announces)."""
    with open("/etc/xdg/openbox/rc.xml") as file:
        config = file.read()
    config = re.sub(r"<margins>.*?</margins>",
                    f"<margins><top>0</top><bottom>{taskbar}</bottom><left>0</left><right>0</right></margins>",
                    config, count=1, flags=re.S)
    path = os.path.join(work, f"openbox-{name}.xml")
    with open(path, "w") as file:
        file.write(config)
    processes.start("openbox", ["openbox", "--config-file", path], os.path.join(work, f"openbox-{name}.log"),
                    env=env)

    # The work area comes a moment after the window manager announces itself.
    def announced():
        root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"], env=env,
                              capture_output=True, text=True).stdout
        return "window id" in root and "_NET_WORKAREA(CARDINAL) =" in root

    wait_for("the window manager", announced, processes, timeout=30)


def work_area(env):
    """The available area the window manager announces: x, y, width, height."""
    root = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], env=env, check=True, capture_output=True,
                          text=True).stdout
    return tuple(int(n) for n in root.split("=")[1].split(",")[:4])


def program_window(env, timeout=60):
    """The id of the program's window once it is shown."""
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^ZUVO Vodavir$"],
                               env=env, check=True, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure("the program's window did not show")
    return found.stdout.split()[0]


def window_frame(env, window_id):
    """The window's frame on the screen, title bar and borders included: x, y, width, height."""
    info = subprocess.run(["xwininfo", "-id", window_id], env=env, check=True, capture_output=True,
                          text=True).stdout
    x, y, w, h = (int(re.search(pattern + r":\s+(-?\d+)", info)[1]) for pattern in
                  ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    extents = subprocess.run(["xprop", "-id", window_id, "_NET_FRAME_EXTENTS"], env=env, check=True,
                             capture_output=True, text=True).stdout
    if "=" not in extents:
        raise Failure(f"the window manager gave the window no frame: {extents.strip()}")
    left, right, top, bottom = (int(n) for n in extents.split("=")[1].split(","))
    return x - left, y - top, w + left + right, h + top + bottom


def maximized(env, window_id):
    state = subprocess.run(["xprop", "-id", window_id, "_NET_WM_STATE"], env=env, check=True, capture_output=True,
                           text=True).stdout
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def check_fits(args, out_dir, work, site, size, scale, taskbar, expect_maximized):
    """Opens the program on a screen of `size` at `scale` whose bottom a taskbar
    takes; the window's frame, title bar included, must lie within the rest:
    maximized where the window does not fit, centred where it does."""
    name = f"{size[0]}x{size[1]}-at-{scale}"
    processes = Processes()
    try:
        display = start_x(processes, out_dir, size, "xvfb-" + name)
        env = dict(os.environ, DISPLAY=display)
        start_window_manager(processes, env, work, name, taskbar)
        area = work_area(env)
        if area != (0, 0, size[0], size[1] - taskbar):
            raise Failure(f"the window manager announces the work area {area} at {name}")
        host, ca, drives = site
        program_env = dict(env, ZUVO_SITE_HOST=host, ZUVO_CA_BUNDLE=ca, ZUVO_DRIVES_DIR=drives,
                           LOCALAPPDATA=os.path.join(work, "data-" + name), QT_SCALE_FACTOR=scale)
        program_env.pop("QT_QPA_PLATFORM", None)
        processes.start("the program at " + name, [args.program], os.path.join(out_dir, f"program-{name}.log"),
                        env=program_env)
        window_id = program_window(env)

        def misplaced():
            """What is wrong with the window's place, or None."""
            x, y, w, h = window_frame(env, window_id)
            left, top = x - area[0], y - area[1]
            right, bottom = area[0] + area[2] - (x + w), area[1] + area[3] - (y + h)
            if min(left, top, right, bottom) < 0:
                return f"the window's frame ({w}x{h} at {x},{y}) leaves the work area {area}"
            if maximized(env, window_id) != expect_maximized:
                return f"the window is {'' if expect_maximized else 'not '}expected maximized"
            if not expect_maximized and (abs(left - right) > 2 or abs(top - bottom) > 2):
                return f"the window's frame ({w}x{h} at {x},{y}) is not centred in {area}"
            return None

        # The frame comes after the window shows, and the program places the window by it: the
        # place is judged once it has settled, however long a loaded machine takes for that.
        problem = misplaced()
        end = time.monotonic() + 30
        while problem and time.monotonic() < end:
            time.sleep(0.5)
            processes.check()
            problem = misplaced()
        x, y, w, h = window_frame(env, window_id)
        subprocess.run(["import", "-window", "root", os.path.join(out_dir, f"screen-{name}.png")], env=env,
                       check=True)
        log(f"the window's frame at {name}: {w}x{h} at {x},{y} in the work area {area}, "
            f"{'maximized' if maximized(env, window_id) else 'not maximized'}")
        if problem:
            raise Failure(f"at {name} {problem}")
    finally:
        processes.stop_all()


def start_site(args, work, out_dir, processes, what, prefix, *options):
    """Starts the demo site with `options`, its log and files named by `prefix`;
    returns its host and the file of its certificate authority."""
    ca = os.path.join(work, f"{prefix}-ca.pem")
    ready = os.path.join(work, f"{prefix}-host")
    processes.start(what, [args.site, *options, "--ca-file", ca, "--ready-file", ready],
                    os.path.join(out_dir, f"{prefix}.log"))
    host = wait_for(what, lambda: os.path.exists(ready) and open(ready).read().strip(), processes)
    return host, ca


def reset_fresh_pen(args, out_dir, work, env, pyatspi, screen, processes):
    """A freshly formatted pen set up from the whole demo catalog, whose book
    without a file and book whose file is not a book must not hold up the others."""
    drives = os.path.join(work, "fresh-drives")
    pen = os.path.join(drives, "E")
    subprocess.run([args.drives, "--fresh-pen", drives], check=True, stdout=subprocess.DEVNULL)
    host, ca = start_site(args, work, out_dir, processes, "the demo site with its faulty books", "full-site")
    program_env = dict(env, ZUVO_SITE_HOST=host, ZUVO_CA_BUNDLE=ca, ZUVO_DRIVES_DIR=drives,
                       LOCALAPPDATA=os.path.join(work, "fresh-data"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1")
    program_env.pop("QT_QPA_PLATFORM", None)
    processes.start("the program on a fresh pen", [args.program], os.path.join(out_dir, "program-fresh-pen.log"),
                    env=program_env)
    window = Window(pyatspi, "ZUVO Vodavir", processes)
    window.find("frame", "ZUVO Vodavir", timeout=60)
    screen.click(*centre(window.find("push button", "Kalem & İçerik")))
    window.find("label", "⚠️ Kurulum gerekli", timeout=30, starts=True)
    screen.click(*centre(window.find("push button", "Fabrika Ayarlarına Dön")))
    screen.click(*centre(window.find("push button", "Devam")))
    ok = window.find("push button", "Tamam", timeout=180)
    window.find("label", "Kurulum kısmen tamamlandı.", timeout=5)
    for line in ("İndirilemeyen kitaplara kalemde dokunulmadı.", "Müzik Kutusu: Dosyası henüz hazır değil.",
                 "Kayıp Harita: Dosya geçerli bir ZUVO kitabı değil."):
        if not window.all("label", lambda text, line=line: line in text.split("\n")):
            raise Failure(f"the reset's result does not say: {line}")
    screen.shot("factory-reset-fresh-pen-partly-done")
    screen.click(*centre(ok))
    expected = [f"tuq-{n}.bnf" for n in range(101, 111)]
    if book_files(pen) != expected:
        raise Failure(f"after the reset the fresh pen holds {book_files(pen)}, not {expected}")
    for name in expected:
        if book_number(os.path.join(pen, "EBOOK", name)) != int(name[4:7]):
            raise Failure(f"{name} carries another book number")
    for folder in ("EBOOK", "LST", "MP3", "RECORD", "REMINDER"):
        if not os.path.isdir(os.path.join(pen, folder)):
            raise Failure(f"the fresh pen lacks {folder} after the reset")
    # Usable: the program reads it as a pen with its books.
    wait_for("the fresh pen's books in the list", lambda: "Denizin Altında" in pen_rows(window), processes,
             timeout=20)
    time.sleep(0.5)
    screen.shot("fresh-pen-after-reset")


def inside(point, box):
    x, y, w, h = box
    return x <= point[0] < x + w and y <= point[1] < y + h


def tick_point(cell, grid):
    """Where a catalog card's tick box is: at the right end of its title and
    facts, below the cover. The cards of later columns start a few pixels
    further into their cells and end nearer to their right edge."""
    x, y, w, h = cell
    column = round((x - grid[0]) / w)
    card_right = x + w - (12 - 4 * column)
    card_bottom = y + h - 16
    return card_right - 21, card_bottom - 27


def catalog_cells(window, node, titles):
    """The boxes of the catalog grid's cards of these titles; None while one is missing."""
    boxes = {}
    for title in titles:
        found = window.all("table cell", lambda text: text == title, showing=False, root=node)
        if not found:
            return None
        boxes[title] = found[0][1]
    return boxes


def ticked(window, node):
    """The titles of the catalog's ticked cards, as a screen reader hears them."""
    return sorted(cell.name for cell, _ in window.all("table cell", lambda text: bool(text), showing=False, root=node)
                  if cell.getState().contains(window.pyatspi.STATE_CHECKED))


def tick_cards(window, screen, processes, node, grid, titles):
    """Scrolls the catalog's grid down, at least one step of the wheel, until the
    tick boxes of every card of `titles` are in view, and ticks them. Returns the
    cards' boxes."""
    # Under the catalog's grid: the dashboard's cells bear the same titles.
    wait_for("the catalog's cards", lambda: catalog_cells(window, node, titles), processes, timeout=20)
    time.sleep(1.0)
    screen.xdotool("mousemove", "--sync", str(grid[0] + grid[2] // 2), str(grid[1] + grid[3] // 2))
    for _ in range(8):
        screen.xdotool("click", "5")
        time.sleep(0.4)
        boxes = catalog_cells(window, node, titles)
        if all(inside(tick_point(box, grid), grid) for box in boxes.values()):
            break
    else:
        raise Failure(f"the tick boxes of {titles} never came into view together")
    for title in titles:
        screen.click(*tick_point(boxes[title], grid))
    wait_for("the ticks", lambda: ticked(window, node) == sorted(titles), processes, timeout=10)
    return boxes


def install_selected_books(window, screen, processes, pen, host, ca, titles, outside_book):
    """Ticks the catalog cards of `titles` by their tick boxes, a little down the
    grid; copies `outside_book` onto the pen from outside, whose card then wears
    "Kalemde" while the ticks and the grid's place stay; installs the ticked books
    in one queue with "Seçilenleri Kaleme Yükle" and checks each on the pen by
    SHA-256. Returns the file names the queue added."""
    screen.click(*centre(window.find("push button", "Katalog")))
    node, grid = wait_for("the catalog's grid", lambda: (window.all("table", lambda text: text == "Katalog")
                                                          or [None])[0], processes)
    boxes = tick_cards(window, screen, processes, node, grid, titles)
    screen.shot("catalog-ticked")

    # The pen changes from outside: a book copied onto it by other means.
    title, book_id = outside_book
    served = fetch(f"https://{host}{BOOKS_PATH}{book_id}.bnf", ca)
    with open(os.path.join(pen, "EBOOK", book_id + ".bnf"), "wb") as file:
        file.write(served)
    wait_for(f"the Kalemde mark of {title} in the catalog", lambda: [
        cell.description for cell, _ in window.all("table cell", lambda text: text == title, showing=False, root=node)
    ] == ["Kalemde"], processes, timeout=20)
    time.sleep(0.5)
    if ticked(window, node) != sorted(titles):
        raise Failure(f"after the pen changed the ticked cards are {ticked(window, node)}, not {sorted(titles)}")
    if catalog_cells(window, node, titles) != boxes:
        raise Failure(f"the catalog's grid moved when the pen changed: {boxes} became "
                      f"{catalog_cells(window, node, titles)}")
    screen.shot("catalog-ticked-after-pen-change")
    screen.click(*centre(window.find("push button", "Seçilenleri Kaleme Yükle", timeout=10)))
    # The picture shows the queue under way, at its second or third book.
    wait_for("the queue at a later book", lambda: window.has("label", "2 / 3 kitap")
             or window.has("label", "3 / 3 kitap"), processes, timeout=60)
    time.sleep(0.5)
    screen.shot("install-queue")
    window.find("label", "Kaleme yüklenen: 3 kitap", starts=True, timeout=120)
    screen.shot("install-queue-done")
    added = []
    for title, book_id in titles.items():
        path = os.path.join(pen, "EBOOK", book_id + ".bnf")
        if not os.path.exists(path):
            raise Failure(f"{title} is not on the pen after the queue")
        served = fetch(f"https://{host}{BOOKS_PATH}{book_id}.bnf", ca)
        with open(path, "rb") as file:
            if sha256(file.read()) != sha256(served):
                raise Failure(f"{title} on the pen differs from the served book")
        added.append(book_id + ".bnf")
    screen.key("Escape")
    wait_for("the queue dialog to close", lambda: not window.has("label", "Kaleme yüklenen", starts=True), processes,
             timeout=10)
    return added


def update_a_book(window, screen, processes, pen, host, ca):
    """The maker publishes a new edition of a book on the pen (the demo site's own
    request): after "Yenile" its row and its card say "Güncelleme var", "Tümünü
    Güncelle (1)" brings the new edition onto the pen, and the mark goes."""
    title, book_id = "Orman Dostları", "tuq-101"
    path = os.path.join(pen, "EBOOK", book_id + ".bnf")
    with open(path, "rb") as file:
        old = file.read()
    post(f"https://{host}/demo/new-edition/{book_id}", ca)
    served = fetch(f"https://{host}{BOOKS_PATH}{book_id}.bnf", ca)
    if sha256(served) == sha256(old):
        raise Failure("the demo site serves the pen's edition after publishing a new one")
    screen.click(*centre(window.find("push button", "Kitap Yükle")))
    time.sleep(1.0)
    screen.click(*centre(window.find("push button", "Yenile")))
    button = window.find("push button", "Tümünü Güncelle (1)", timeout=30)
    marks = [node.description for node, _ in window.all("list item", lambda text: text == title, showing=False)]
    if "Güncelleme var" not in marks:
        raise Failure(f"the pen's row of {title} is marked {marks}, not Güncelleme var")
    time.sleep(0.5)
    screen.shot("pen-books-update")
    screen.click(*centre(window.find("push button", "Katalog")))
    node, _ = wait_for("the catalog's grid", lambda: (window.all("table", lambda text: text == "Katalog")
                                                      or [None])[0], processes)
    wait_for(f"the update mark of {title} in the catalog", lambda: [
        cell.description for cell, _ in window.all("table cell", lambda text: text == title, showing=False, root=node)
    ] == ["Güncelleme var"], processes, timeout=20)
    time.sleep(0.5)
    screen.shot("catalog-update")
    screen.click(*centre(window.find("push button", "Kitap Yükle")))
    screen.click(*centre(window.find("push button", "Tümünü Güncelle (1)", timeout=10)))
    window.find("label", "Kaleme yüklenen: 1 kitap", starts=True, timeout=120)
    with open(path, "rb") as file:
        if sha256(file.read()) != sha256(served):
            raise Failure(f"{title} on the pen is not the new edition after the update")
    screen.key("Escape")
    wait_for("the queue dialog to close", lambda: not window.has("label", "Kaleme yüklenen", starts=True), processes,
             timeout=10)
    wait_for("the update's button to go", lambda: not window.has("push button", "Tümünü Güncelle", starts=True),
             processes, timeout=20)
    marks = [node.description for node, _ in window.all("list item", lambda text: text == title, showing=False)]
    if "Güncelleme var" in marks:
        raise Failure(f"the pen's row of {title} is still marked after the update")


def stopped_transfers(args, out_dir, work, env, screen, window, processes):
    """Against a slow site, with a pen of its own: a queue of three stopped
    during its second book says what was done and names every book under its
    outcome; closing the window while a book downloads asks first, "Vazgeç" lets
    the download go on, "Çık" ends the program with nothing half-written on the
    pen and the download's part kept for a resume."""
    drives = os.path.join(work, "slow-drives")
    pen = os.path.join(drives, "E")
    subprocess.run([args.drives, drives], check=True, stdout=subprocess.DEVNULL)
    files_before = book_files(pen)
    host, ca = start_site(args, work, out_dir, processes, "the slow demo site", "slow-site", "--good-books-only",
                          "--rate", "128")
    data = os.path.join(work, "slow-data")
    program_env = dict(env, ZUVO_SITE_HOST=host, ZUVO_CA_BUNDLE=ca, ZUVO_DRIVES_DIR=drives, LOCALAPPDATA=data,
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    program_env.pop("QT_QPA_PLATFORM", None)
    program = processes.start("the program against the slow site", [args.program],
                              os.path.join(out_dir, "program-slow.log"), env=program_env)
    window.find("table cell", "Orman Dostları", timeout=60)
    screen.window_id = program_window(screen.env)

    # A queue stopped during its second book.
    screen.click(*centre(window.find("push button", "Katalog")))
    node, grid = wait_for("the catalog's grid", lambda: (window.all("table", lambda text: text == "Katalog")
                                                          or [None])[0], processes)
    tick_cards(window, screen, processes, node, grid, ["Denizin Altında", "İlk İngilizce Kelimelerim", "Sayılarla Oyun"])
    screen.click(*centre(window.find("push button", "Seçilenleri Kaleme Yükle", timeout=10)))
    first = os.path.join(pen, "EBOOK", "tuq-102.bnf")
    wait_for("the queue's first book on the pen", lambda: os.path.exists(first), processes, timeout=120)
    window.find("label", "2 / 3 kitap", timeout=20)
    screen.click(*centre(window.find("push button", "Durdur")))
    done = window.find("push button", "Tamam", timeout=60)
    window.find("label", "1 / 3 kitap yüklendi", timeout=5)
    summary = [node.name for node, _ in window.all("label", lambda text: text.startswith("Kaleme yüklenen:"))]
    expected = ("Kaleme yüklenen: 1 kitap\n• Denizin Altında\nDurdurulduğu için yüklenmedi: 2 kitap\n"
                "• İlk İngilizce Kelimelerim\n• Sayılarla Oyun")
    if summary != [expected]:
        raise Failure(f"the stopped queue's summary reads {summary}")
    screen.shot("install-queue-stopped")
    if book_files(pen) != sorted(files_before + ["tuq-102.bnf"]):
        raise Failure(f"after the stopped queue the pen holds {book_files(pen)}")
    if any(name.endswith(".part") for name in os.listdir(os.path.join(pen, "EBOOK"))):
        raise Failure("the stopped queue left a partial file on the pen")
    screen.click(*centre(done))
    wait_for("the queue dialog to close", lambda: not window.has("push button", "Tamam"), processes, timeout=10)

    # Closing the window while a book downloads.
    screen.click(*centre(window.find("push button", "Kitap Yükle")))
    screen.click(*centre(window.find("push button", "Katalog")))
    boxes = wait_for("the catalog's cards", lambda: catalog_cells(window, node, ["Uzay Yolculuğu"]), processes,
                     timeout=20)
    screen.click(*centre(boxes["Uzay Yolculuğu"], within=grid))
    window.find("push button", "Kaleme Yükle", timeout=10)
    screen.key("Return")
    window.find("label", "İndiriliyor", timeout=20)
    time.sleep(1.0)
    screen.key("alt+F4")
    window.find("label", "Kaleme yükleme sürüyor. Yine de çıkılsın mı?", timeout=10)
    screen.shot("quit-during-download")
    screen.click(*centre(window.in_dialog("push button", "Vazgeç")))
    wait_for("the question to go", lambda: not window.has("label", "Kaleme yükleme sürüyor. Yine de çıkılsın mı?"),
             processes, timeout=10)
    time.sleep(1.0)
    if program.poll() is not None or not window.has("label", "İndiriliyor"):
        raise Failure("Vazgeç did not leave the download running")
    screen.key("alt+F4")
    window.find("label", "Kaleme yükleme sürüyor. Yine de çıkılsın mı?", timeout=10)
    processes.forget(program)
    screen.click(*centre(window.in_dialog("push button", "Çık")))
    try:
        status = program.wait(30)
    except subprocess.TimeoutExpired:
        raise Failure("Çık did not end the program")
    if status != 0:
        raise Failure(f"the program ended with status {status} after Çık")
    if book_files(pen) != sorted(files_before + ["tuq-102.bnf"]) or any(
            name.endswith(".part") for name in os.listdir(os.path.join(pen, "EBOOK"))):
        raise Failure(f"quitting during the download changed the pen: {os.listdir(os.path.join(pen, 'EBOOK'))}")
    parts = [name for folder, _, names in os.walk(data) for name in names if name == "tuq-106.bnf.part"]
    if not parts:
        raise Failure("quitting during the download did not keep its part for a resume")
    screen.window_id = None


def run(args):
    out_dir = os.path.abspath(args.out)
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    work = tempfile.mkdtemp(prefix="zuvo-e2e-")
    processes = Processes()
    screen = None
    try:
        display = start_x(processes, out_dir)
        screen = Screen(display, out_dir)
        # A runtime folder of its own, so that the accessibility bus's socket is too.
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime)
        start_window_manager(processes, env, work, "main")
        processes.start("the accessibility bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                        os.path.join(out_dir, "at-spi.log"), env=env)
        os.environ["DISPLAY"] = display
        import pyatspi  # only now: it finds the accessibility bus through the display and the session

        drives = os.path.join(work, "drives")
        pen = os.path.join(drives, "E")
        subprocess.run([args.drives, drives], check=True, stdout=subprocess.DEVNULL)
        files_before = book_files(pen)

        host, ca = start_site(args, work, out_dir, processes, "the demo site", "site", "--good-books-only",
                              "--rate", "3072")

        program_env = dict(env, ZUVO_SITE_HOST=host, ZUVO_CA_BUNDLE=ca, ZUVO_DRIVES_DIR=drives,
                           LOCALAPPDATA=os.path.join(work, "data"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           QT_ACCESSIBILITY="1")
        program_env.pop("QT_QPA_PLATFORM", None)
        program = processes.start("the program", [args.program], os.path.join(out_dir, "program.log"),
                                  env=program_env)
        window = Window(pyatspi, "ZUVO Vodavir", processes)

        # The dashboard with the catalog's covers.
        window.find("frame", "ZUVO Vodavir", timeout=60)
        screen.window_id = program_window(env)
        window.find("table cell", "Orman Dostları", timeout=60)
        site_log = os.path.join(out_dir, "site.log")
        wait_for("the first covers", lambda: open(site_log).read().count("/covers/") >= 8, processes)
        time.sleep(1.0)
        screen.shot("dashboard")

        # The keyboard alone: the window takes the keyboard as a window manager
        # would give it, without a click.
        focus = Focus(pyatspi, screen, processes)
        screen.xdotool("windowactivate", "--sync", screen.window_id)
        focus.pump(0.5)
        stops = focus.walk()
        log(f"the dashboard's Tab stops: {stops}")
        if ("table", "Aktüel") not in stops:
            raise Failure("Tab does not reach the dashboard's grid")
        after_grid = stops[(stops.index(("table", "Aktüel")) + 1) % len(stops)]
        if after_grid[0] == "table cell":
            raise Failure("Tab does not leave the dashboard's grid")
        focus.tab_to("text", "Kitap ara")
        screen.type("ilk")
        wait_for("the search to keep one book",
                 lambda: [node.name for node, _ in window.all("table cell", lambda text: bool(text))]
                 == ["İlk İngilizce Kelimelerim"], processes, timeout=10)
        screen.shot("search-ilk")
        stop = focus.press("Tab")
        if stop is None or stop[0] not in ("table", "table cell"):
            raise Failure(f"Tab from the search field went to {stop}, not the grid")
        focus.press("Return")
        window.find("push button", "Kaleme Yükle", timeout=10)
        window.find("label", "İlk İngilizce Kelimelerim", timeout=10)
        dialog_stops = focus.walk()
        log(f"the book dialog's Tab stops: {dialog_stops}")
        screen.shot("book-detail-by-keyboard")
        focus.press("Escape")
        wait_for("the dialog to close by Escape", lambda: not window.has("push button", "Kaleme Yükle"), processes,
                 timeout=10)
        focus.press("shift+Tab")
        screen.key("ctrl+a", "BackSpace")
        window.find("table cell", "Orman Dostları", timeout=10)
        # A keyboard without Turkish letters.
        screen.type("sekil")
        wait_for("the search without Turkish letters to find its book",
                 lambda: [node.name for node, _ in window.all("table cell", lambda text: bool(text))]
                 == ["Renkler ve Şekiller"], processes, timeout=10)
        screen.shot("search-sekil")
        screen.key("ctrl+a", "BackSpace")
        window.find("table cell", "Orman Dostları", timeout=10)

        # A double click on a card opens its book once; its second click never
        # presses "Kaleme Yükle", not even where the button shows up under the
        # pointer. Where the button shows up: the dialog of a book already on the pen.
        wait_for("the marks of the books on the pen", lambda: on_pen_mark(window, "Orman Dostları") == "Kalemde",
                 processes, timeout=20)
        grid_node, grid = window.all("table", lambda text: text == "Aktüel")[0]
        screen.click(*centre(window.find("table cell", "Orman Dostları"), within=grid))
        button = centre(window.find("push button", "Kaleme Yükle", timeout=10))
        screen.key("Escape")
        wait_for("the dialog to close", lambda: not window.has("push button", "Kaleme Yükle"), processes, timeout=10)
        under = [(cell.name, box) for cell, box in window.all("table cell", lambda text: bool(text), root=grid_node)
                 if inside(button, box) and inside(button, grid)]
        if not under:
            raise Failure(f"no card of the dashboard lies under the point {button} of the dialog's Kaleme Yükle")
        downloads = open(site_log).read().count(BOOKS_PATH)
        files = book_files(pen)
        screen.double_click(*button)
        window.find("push button", "Kaleme Yükle", timeout=10)
        window.find("label", under[0][0], timeout=10)
        time.sleep(2.0)
        if (window.has("label", "İndiriliyor") or window.has("label", "Kaleme kopyalanıyor")
                or open(site_log).read().count(BOOKS_PATH) != downloads):
            raise Failure(f"the double click on {under[0][0]!r} also started its download")
        if book_files(pen) != files:
            raise Failure(f"the double click changed the pen's files: {book_files(pen)}")
        screen.shot("double-click-opens-the-book")
        screen.key("Escape")
        wait_for("the dialog to close", lambda: not window.has("push button", "Kaleme Yükle"), processes, timeout=10)

        # Install a book the pen does not have: its card is not marked yet, the
        # books the demo pen holds are.
        if on_pen_mark(window, "Uzay Yolculuğu") != "":
            raise Failure(f"the book not on the pen is marked {on_pen_mark(window, 'Uzay Yolculuğu')!r}")
        # Return straight after the dialog opens presses its main action.
        screen.click(*centre(window.find("table cell", "Uzay Yolculuğu"), within=grid))
        window.find("push button", "Kaleme Yükle")
        screen.key("Return")
        window.find("label", "İndiriliyor", timeout=20)
        time.sleep(0.4)
        screen.shot("book-detail-downloading")
        installed = os.path.join(pen, "EBOOK", "tuq-106.bnf")
        wait_for("the book on the pen", lambda: os.path.exists(installed), processes, timeout=60)
        window.find("label", "Uzay Yolculuğu", starts=True, timeout=20)
        time.sleep(0.5)
        screen.shot("book-detail-installed")
        served = fetch(f"https://{host}/wp-content/uploads/zuvo/books/tuq-106.bnf", ca)
        with open(installed, "rb") as file:
            if sha256(file.read()) != sha256(served):
                raise Failure("the installed book differs from the served one")
        if book_files(pen) != sorted(files_before + ["tuq-106.bnf"]):
            raise Failure(f"after the install the pen holds {book_files(pen)}")
        screen.key("Escape")
        wait_for("the dialog to close", lambda: not window.has("push button", "Kaleme Yükle")
                 and not window.has("label", "Uzay Yolculuğu", starts=True), processes, timeout=10)
        wait_for("the installed book's Kalemde mark", lambda: on_pen_mark(window, "Uzay Yolculuğu") == "Kalemde",
                 processes, timeout=20)
        screen.shot("dashboard-on-pen")

        # Three books the pen lacks, chosen on the catalog's cards, in one queue;
        # meanwhile a fourth comes onto the pen from outside.
        queued = install_selected_books(window, screen, processes, pen, host, ca,
                                        {"Denizin Altında": "tuq-102", "İlk İngilizce Kelimelerim": "tuq-105",
                                         "Sayılarla Oyun": "tuq-107"}, ("Dinozorlar Çağı", "tuq-108"))
        files_before = files_before + queued + ["tuq-108.bnf"]
        if book_files(pen) != sorted(files_before + ["tuq-106.bnf"]):
            raise Failure(f"after the queue the pen holds {book_files(pen)}")

        # A newer edition of a book on the pen, noticed and brought in one step.
        update_a_book(window, screen, processes, pen, host, ca)
        if book_files(pen) != sorted(files_before + ["tuq-106.bnf"]):
            raise Failure(f"after the update the pen holds {book_files(pen)}")

        # Every section by Tab alone; in "Kalem & İçerik" the old book goes by Tab and Enter.
        for section in ("Katalog", "Yardım", "Kitap Yükle", "Kalem & İçerik"):
            focus.tab_to("push button", section)
            screen.key("Return")
            time.sleep(1.0)
            stops = focus.walk()
            log(f"the Tab stops of {section}: {stops}")
        focus.tab_to("list", "Yüklü İçerikler")
        for _ in range(20):
            if focus.seen[-1][:2] == ("list item", "tuq-099"):
                break
            focus.press("Down")
        else:
            raise Failure("the arrow keys did not reach the row tuq-099")
        stop = focus.press("Tab")
        if stop != ("push button", "Sil", "tuq-099"):
            raise Failure(f"Tab from the row tuq-099 went to {stop}, not its Sil")
        screen.shot("pen-delete-by-keyboard")
        # Return straight after the question opens keeps the book: the safe answer is the default.
        focus.press("Return")
        window.find("label", "Bu kitap kalemden silinecek. Emin misin?", starts=True, timeout=10)
        focus.press("Return")
        wait_for("the question to go", lambda: not window.has("label", "Bu kitap kalemden silinecek. Emin misin?",
                                                               starts=True), processes, timeout=10)
        time.sleep(0.5)
        if "tuq-099.bnf" not in book_files(pen):
            raise Failure("Return straight on the question deleted the book")
        if focus.seen[-1] != ("push button", "Sil", "tuq-099"):
            raise Failure(f"after the question the focus is on {focus.seen[-1]}, not the row's Sil")
        focus.press("Return")
        window.find("label", "Bu kitap kalemden silinecek. Emin misin?", starts=True, timeout=10)
        focus.tab_to("push button", "Sil", limit=3)
        focus.press("Return")
        wait_for("tuq-099.bnf to go", lambda: "tuq-099.bnf" not in book_files(pen), processes)
        if book_files(pen) != sorted(set(files_before + ["tuq-106.bnf"]) - {"tuq-099.bnf"}):
            raise Failure(f"after the delete by keyboard the pen holds {book_files(pen)}")

        # Delete one of the two files with the farm book's number, choosing which.
        screen.click(*centre(window.find("push button", "Kalem & İçerik")))
        # Opening the section reads the pen again; the list comes back when it is read.
        time.sleep(1.0)
        row = scroll_to_row(window, screen, "Çiftlikte Bir Gün")
        screen.click(row[0] + 40, row[1] + row[3] // 2)
        screen.key("Delete")
        choice = window.find("push button", "tuq-104.bnf", starts=True)
        window.find("push button", "Çiftlik Yedek.bnf", starts=True)
        screen.shot("choose-duplicate")
        screen.click(*centre(choice))
        screen.click(*centre(window.in_dialog("push button", "Sil")))
        wait_for("the chosen file to go", lambda: "tuq-104.bnf" not in book_files(pen), processes)
        expected = sorted(set(files_before + ["tuq-106.bnf"]) - {"tuq-104.bnf", "tuq-099.bnf"})
        wait_for("the farm book's row to go", lambda: "Çiftlikte Bir Gün" not in pen_rows(window), processes)
        if book_files(pen) != expected:
            raise Failure(f"after the delete the pen holds {book_files(pen)}, not {expected}")
        time.sleep(0.5)
        screen.shot("pen-after-delete")

        # Factory reset: the maker's books go and come back; the user's files stay.
        screen.click(*centre(window.find("push button", "Fabrika Ayarlarına Dön")))
        screen.click(*centre(window.find("push button", "Devam")))
        window.find("label", "Kalem kuruluyor", timeout=20)
        time.sleep(1.0)
        screen.shot("factory-reset-running")
        ok = window.find("push button", "Tamam", timeout=120)
        window.find("label", "Kalem başarıyla kuruldu! ✓", timeout=5)
        screen.shot("factory-reset-done")
        screen.click(*centre(ok))
        # The user's older copy of the farm book stays, and the maker's edition comes back beside it.
        expected = sorted(["Ninniler.bnf", "Çiftlik Yedek.bnf"] + [f"tuq-{n}.bnf" for n in range(101, 111)])
        if book_files(pen) != expected:
            raise Failure(f"after the reset the pen holds {book_files(pen)}, not {expected}")
        for name in expected:
            if name.startswith("tuq-") and book_number(os.path.join(pen, "EBOOK", name)) != int(name[4:7]):
                raise Failure(f"{name} carries another book number")
        for folder in ("EBOOK", "LST", "MP3", "RECORD", "REMINDER"):
            if not os.path.isdir(os.path.join(pen, folder)):
                raise Failure(f"the pen lacks {folder} after the reset")
        wait_for("the reset's books in the list", lambda: "Denizin Altında" in pen_rows(window), processes, timeout=20)
        scroll_to_row(window, screen, "Ninniler")
        time.sleep(0.5)
        screen.shot("pen-content")

        # Last, as it takes the pen away: eject it from its status card. It leaves
        # the program at once, its files as they were.
        files_before_eject = book_files(pen)
        # The pen box's menu offers it too, by keyboard.
        focus.tab_to("push button", "Kalem menüsü")
        focus.press("space")
        stop = focus.press("Down")
        log(f"the pen box's menu opened, the focus on {stop}")
        if stop is None or stop[1] != "Kalemi Çıkar":
            raise Failure(f"the arrow key in the pen box's menu went to {stop}, not its Kalemi Çıkar")
        screen.shot("pen-menu")
        focus.press("Escape")
        screen.click(*centre(window.find("push button", "Kalemi Çıkar")))
        window.find("label", "Kalem güvenle çıkarılabilir.", timeout=20)
        window.find("label", "Kalem Bağlı Değil", timeout=5)
        window.find("label", "Kalem bağlı değil", timeout=5)
        if window.has("push button", "Kalemi Çıkar"):
            raise Failure("the ejected pen can still be ejected")
        time.sleep(0.5)
        screen.shot("pen-ejected")
        # Some scans later it is still gone.
        time.sleep(4.0)
        if not window.has("label", "Kalem Bağlı Değil"):
            raise Failure("the ejected pen came back")
        if book_files(pen) != files_before_eject:
            raise Failure(f"the eject changed the pen's files: {book_files(pen)}")

        processes.stop(program)
        screen.window_id = None
        stopped_transfers(args, out_dir, work, env, screen, window, processes)
        screen.window_id = None
        reset_fresh_pen(args, out_dir, work, env, pyatspi, screen, processes)

        for size, scale, taskbar, expect_maximized in SCALED_SCREENS:
            check_fits(args, out_dir, work, (host, ca, drives), size, scale, taskbar, expect_maximized)
        log("passed: the keyboard alone, a double click, Return on a dialog, install, ticks through a change of the "
            "pen, a queue of three, a book's newer edition updated, delete between duplicates, factory reset, eject, a queue stopped halfway, "
            "closing during a download, a fresh pen set up from a catalog with faulty books, screen sizes")
    except Failure:
        if screen is not None:
            try:
                screen.shot("failure")
            except subprocess.CalledProcessError:
                pass
        raise
    finally:
        processes.stop_all()
        shutil.rmtree(work, ignore_errors=True)


def main():
    # Stopped from outside (a test time-out): end every process started, then go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--drives", required=True)
    parser.add_argument("--out", required=True, help="folder for the screenshots and the logs")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool", "import", "xprop", "xwininfo"):
        if shutil.which(tool) is None:
            print(f"e2e: {tool} is missing; scripts/setup.sh installs it", file=sys.stderr)
            return 1
    try:
        run(args)
    except Failure as failure:
        print(f"e2e: FAILED: {failure} (screenshots and logs in {args.out})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
