#!/usr/bin/env python3
"""The windows of a program on an X screen, for the running-program test.

    xwindows.py shot OUTPUT.png   a picture of what the screen shows
    xwindows.py list CLASS        one line per shown window of the program:
                                  kind (window or popup), id, x, y, width,
                                  height, title
    xwindows.py popup CLASS       x y width height of its top-most popup

A virtual X server with a window manager but no compositor leaves the
screen black where a window mapped after the first one lies, although the
window has drawn itself: the picture is the root window with every window
the manager keeps (bottom to top, _NET_CLIENT_LIST_STACKING) and last the
unmanaged popups pasted over it, each read from the window itself.
"""
import re
import struct
import subprocess
import sys
import zlib


def run(*args):
    return subprocess.run(args, capture_output=True, timeout=20).stdout


def dump(window):
    """(width, height, rows of RGB bytes) of a window; None when unreadable."""
    data = run("xwd", "-silent", "-root") if window == "root" else run("xwd", "-silent", "-id", window)
    if len(data) < 100:
        return None
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, colours = header[11], header[12], header[19]
    byte_order = header[7]
    step = bits_per_pixel // 8
    if step not in (3, 4):
        return None
    pixels = data[header_size + colours * 12:]
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        row = bytearray(width * 3)
        if byte_order == 0:
            row[0::3], row[1::3], row[2::3] = line[2::step], line[1::step], line[0::step]
        else:
            row[0::3], row[1::3], row[2::3] = line[step - 3::step], line[step - 2::step], line[step - 1::step]
        rows.append(row)
    return width, height, rows


def info(window):
    text = run("xwininfo", "-id", window).decode(errors="replace")

    def number(label):
        found = re.search(label + r":\s+(-?\d+)", text)
        return int(found.group(1)) if found else 0

    title = re.search(r'xwininfo: Window id: \S+ "(.*)"', text)
    return {
        "x": number("Absolute upper-left X"), "y": number("Absolute upper-left Y"),
        "width": number("Width"), "height": number("Height"),
        "viewable": "IsViewable" in text, "override": "Override Redirect State: yes" in text,
        "title": title.group(1) if title else "",
    }


def window_class(window):
    text = run("xprop", "-id", window, "WM_CLASS").decode(errors="replace")
    return text.split("=", 1)[1] if "=" in text else ""


def managed_windows():
    stacking = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").decode(errors="replace")
    return re.findall(r"0x[0-9a-fA-F]+", stacking.split("#", 1)[1]) if "#" in stacking else []


def popup_windows():
    """The shown unmanaged windows, bottom to top."""
    managed = set(managed_windows())
    popups = []
    tree = run("xwininfo", "-root", "-children").decode(errors="replace")
    for line in tree.splitlines():
        found = re.match(r"\s+(0x[0-9a-fA-F]+)", line)
        if not found or found.group(1) in managed:
            continue
        # The listing gives each window's size: the many tiny helper
        # windows are passed over without asking the server about each.
        size = re.search(r"\s(\d+)x(\d+)[+-]", line)
        if size and (int(size.group(1)) <= 3 or int(size.group(2)) <= 3):
            continue
        details = info(found.group(1))
        if details["viewable"] and details["override"] and details["width"] > 3 and details["height"] > 3:
            popups.append(found.group(1))
    return popups[::-1]  # xwininfo lists the top-most first


def program_windows(program_class):
    shown = []
    for kind, windows in (("window", managed_windows()), ("popup", popup_windows())):
        for window in windows:
            details = info(window)
            if details["viewable"] and program_class in window_class(window):
                shown.append((kind, window, details))
    return shown


def shot(target):
    screen = dump("root")
    if not screen:
        raise SystemExit("no X screen to read")
    width, height, rows = screen
    for window in managed_windows() + popup_windows():
        details = info(window)
        if not details["viewable"]:
            continue
        image = dump(window)
        if not image:
            continue
        w, h, lines = image
        # An input-only window reads as the whole screen: nothing of its own.
        if (w, h) != (details["width"], details["height"]):
            continue
        x0, x1 = max(0, details["x"]), min(width, details["x"] + w)
        if x1 <= x0:
            continue
        for y in range(h):
            sy = details["y"] + y
            if 0 <= sy < height:
                rows[sy][x0 * 3:x1 * 3] = lines[y][(x0 - details["x"]) * 3:(x1 - details["x"]) * 3]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(target, "wb") as out:
        out.write(png)


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "shot":
        shot(arguments[1])
    elif len(arguments) == 2 and arguments[0] == "list":
        for kind, window, d in program_windows(arguments[1]):
            print(kind, window, d["x"], d["y"], d["width"], d["height"], d["title"])
    elif len(arguments) == 2 and arguments[0] == "popup":
        popups = [w for kind, w, d in program_windows(arguments[1]) if kind == "popup"]
        if popups:
            d = info(popups[-1])
            print(d["x"], d["y"], d["width"], d["height"])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
