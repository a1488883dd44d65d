"""The X display as the window tests see it: top-level windows, clicks, keys, the window
manager's close request and screenshots, through xwininfo, xprop, xdotool and ImageMagick."""

import ctypes
import ctypes.util
import re
import subprocess
import time
from dataclasses import dataclass

TOOL_TIMEOUT = 15


def tool(*args: str) -> str:
    return subprocess.run(args, capture_output=True, text=True, check=True,
                          timeout=TOOL_TIMEOUT).stdout


def poll(what: str, probe, timeout: float, interval: float = 0.05):
    """Returns probe()'s first true value; fails with `what` when none comes within timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


@dataclass(frozen=True)
class Window:
    id: int
    left: int
    top: int
    width: int
    height: int


def windows_of(pid: int) -> list[int]:
    """The windows that carry the process id (_NET_WM_PID), mapped or not."""
    found = subprocess.run(["xdotool", "search", "--pid", str(pid)], capture_output=True,
                           text=True, timeout=TOOL_TIMEOUT)
    return [int(line) for line in found.stdout.split()] if found.returncode == 0 else []


def _xwininfo(window: int) -> str | None:
    try:
        return tool("xwininfo", "-id", str(window))
    except subprocess.CalledProcessError:
        return None  # destroyed meanwhile


def is_viewable(window: int) -> bool:
    info = _xwininfo(window)
    return info is not None and "Map State: IsViewable" in info


def geometry(window: int) -> Window | None:
    info = _xwininfo(window)
    if info is None:
        return None
    field = {}
    for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        field[key] = int(re.search(rf"^\s*{key}:\s*(-?\d+)", info, re.M).group(1))
    return Window(window, field["Absolute upper-left X"], field["Absolute upper-left Y"],
                  field["Width"], field["Height"])


def properties(window: int, *names: str) -> dict[str, str]:
    """The named properties that are set, as xprop shows them after "= " (strings unquoted)."""
    try:
        text = tool("xprop", "-id", str(window), *names)
    except subprocess.CalledProcessError:
        return {}
    found = {}
    for line in text.splitlines():
        match = re.match(r'^([A-Z_]+)\(\w+\) = (.*)$', line)
        if match:
            name, value = match.groups()
            if value.startswith('"') and value.endswith('"'):
                value = re.sub(r'\\(.)', r'\1', value[1:-1])
            found[name] = value
    return found


def screen_size() -> tuple[int, int]:
    width, height = tool("xdotool", "getdisplaygeometry").split()
    return int(width), int(height)


def icons(window: int) -> dict[int, bytes]:
    """The window's icons (_NET_WM_ICON) by width: RGBA rows, straight alpha."""
    try:
        text = tool("xprop", "-notype", "-id", str(window), "32c", "_NET_WM_ICON")
    except subprocess.CalledProcessError:
        return {}
    if "=" not in text:
        return {}
    numbers = [int(number) for number in re.findall(r"\d+", text.split("=", 1)[1])]
    found, position = {}, 0
    while position + 2 <= len(numbers):
        width, height = numbers[position:position + 2]
        pixels = numbers[position + 2:position + 2 + width * height]
        position += 2 + width * height
        # Each pixel one CARDINAL: alpha in the top byte, then red, green, blue.
        found[width] = b"".join(bytes((p >> 16 & 255, p >> 8 & 255, p & 255, p >> 24 & 255))
                                for p in pixels)
    return found


def title(window: int) -> str:
    """The window's title: the UTF-8 name when set, else the legacy one; unset is empty."""
    names = properties(window, "_NET_WM_NAME", "WM_NAME")
    return names.get("_NET_WM_NAME", names.get("WM_NAME", ""))


def click(window: int, x: int, y: int) -> None:
    """A left click at (x, y) inside the window, through the X test extension."""
    # mousemove --sync waits for the pointer to move, forever when it is there already (a
    # message box shown where the last one was).
    box = geometry(window)
    location = dict(line.split("=", 1) for line in
                    tool("xdotool", "getmouselocation", "--shell").split())
    if box is not None and (int(location["X"]), int(location["Y"])) == (box.left + x, box.top + y):
        tool("xdotool", "click", "1")
        return
    tool("xdotool", "mousemove", "--sync", "--window", str(window), str(x), str(y), "click", "1")


def key(name: str) -> None:
    """A key press for the window with the input focus (the one under the pointer, without a
    window manager)."""
    tool("xdotool", "key", name)


def _open_display(xlib):
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the X display")
    return display


def focus(window: int | None) -> None:
    """Gives window the input focus, as a click-to-focus window manager does on a click: the
    window that had it gets FocusOut, this one FocusIn. None gives it back to the window under
    the pointer (PointerRoot), as on a display without a window manager."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_ulong]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    pointer_root = 1  # PointerRoot, also RevertToPointerRoot
    display = _open_display(xlib)
    try:
        xlib.XSetInputFocus(display, window if window is not None else pointer_root,
                            pointer_root, 0)
        xlib.XSync(display, 0)
    finally:
        xlib.XCloseDisplay(display)


def request_close(window: int) -> None:
    """What the title bar's close button makes the window manager send: WM_DELETE_WINDOW."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the X display")
    try:
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
            raise AssertionError("XSendEvent refused the close request")
    finally:
        xlib.XCloseDisplay(display)  # flushes the request


def screenshot(window: int, path: str) -> None:
    tool("import", "-window", str(window), path)


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixels' bytes.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Pixels:
    """A rectangle of a window's pixels read straight from the X server, in a few milliseconds,
    where a screenshot tool takes a hundred: for watching a window answer."""

    def __init__(self, window: int, left: int, top: int, width: int, height: int):
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xlib.XGetImage.restype = ctypes.POINTER(_XImage)
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_ulong, ctypes.c_int]
        self.xlib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.display = _open_display(self.xlib)
        self.window, self.rect = window, (left, top, width, height)

    def read(self) -> bytes:
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.xlib.XGetImage(self.display, self.window, *self.rect, all_planes, z_pixmap)
        if not image:
            raise AssertionError(f"cannot read the pixels of window {self.window:#x}")
        try:
            return ctypes.string_at(image.contents.data,
                                    image.contents.bytes_per_line * image.contents.height)
        finally:
            self.xlib.XDestroyImage(image)

    def close(self) -> None:
        self.xlib.XCloseDisplay(self.display)
