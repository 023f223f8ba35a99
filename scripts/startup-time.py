#!/usr/bin/env python3
"""Times the start of Velmora to its shown Control Center on an X display (Xvfb).

The time runs from the start of the process to the moment the X server maps the window whose
title begins with the program's name. The program is then ended with SIGTERM, which it answers
as the end of a desktop session. Prints one time per start, in seconds, then the median.

    startup-time.py <Velmora> <starts> [title prefix]
The display is taken from DISPLAY; the per-user folders are fresh for the run and shared by its
starts (one start first that is not counted, which unpacks the examples).
"""
import ctypes
import os
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


def main():
    program = sys.argv[1]
    starts = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    prefix = sys.argv[3] if len(sys.argv) > 3 else "Velmora"
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XFree.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("no X display (DISPLAY=%s)" % os.environ.get("DISPLAY"))
    root = x.XDefaultRootWindow(display)
    x.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    fd = x.XConnectionNumber(display)

    def title_of(window):
        # The window or, under a window manager, the client inside its frame.
        name = ctypes.c_char_p()
        if x.XFetchName(display, window, ctypes.byref(name)) and name.value is not None:
            return name.value.decode("latin-1")
        r, p = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        n = ctypes.c_uint()
        if x.XQueryTree(display, window, ctypes.byref(r), ctypes.byref(p), ctypes.byref(children),
                        ctypes.byref(n)):
            for i in range(n.value):
                name = ctypes.c_char_p()
                if x.XFetchName(display, children[i], ctypes.byref(name)) and name.value:
                    return name.value.decode("latin-1")
        return ""

    home = tempfile.mkdtemp(prefix="tarvo-startup-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache",
               QT_QPA_PLATFORM="xcb")
    times = []
    for start in range(starts + 1):
        event = XEvent()
        while x.XPending(display):
            x.XNextEvent(display, ctypes.byref(event))
        begin = time.perf_counter()
        proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        shown = None
        while shown is None and time.perf_counter() - begin < 120:
            if not x.XPending(display):
                select.select([fd], [], [], 0.5)
                continue
            x.XNextEvent(display, ctypes.byref(event))
            if event.type == MAP_NOTIFY and title_of(event.xmap.window).startswith(prefix):
                shown = time.perf_counter() - begin
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        if shown is None:
            sys.exit("the Control Center was not shown within 120 s")
        if start > 0:
            times.append(shown)
            print("start %d: %.3f s" % (start, shown), flush=True)
    print("median %.3f s" % statistics.median(times))


if __name__ == "__main__":
    main()
