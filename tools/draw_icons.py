#!/usr/bin/env python3
"""Draws the program's icons into web/: favicon.ico (PNG images of 16 to 256 px),
icon-192.png and icon-512.png.

The picture: on a dark ground a rounded square with a bright outline, carrying the
letters "ZK". Every shape is a signed distance field, so each size is drawn sharp and
anti-aliased at its own resolution instead of being scaled down from a big one.
Standard library only; the images are committed, so a build never runs this.

    python3 tools/draw_icons.py [output folder, default web/]
"""
import os
import struct
import sys
import zlib

GROUND = (0x07, 0x1E, 0x2B)
TILE = (0x0D, 0x35, 0x46)
OUTLINE = (0x28, 0xE1, 0xD2)
LETTERS = (0x3E, 0xCF, 0x8E)

ICO_SIZES = (16, 24, 32, 48, 64, 128, 256)


def rounded_box(px, py, cx, cy, half, radius):
    """Signed distance to a square centred on (cx, cy) with rounded corners."""
    qx = abs(px - cx) - half + radius
    qy = abs(py - cy) - half + radius
    outside = (max(qx, 0.0) ** 2 + max(qy, 0.0) ** 2) ** 0.5
    return outside + min(max(qx, qy), 0.0) - radius


def polygon(px, py, points):
    """Signed distance to a simple polygon (negative inside)."""
    best = float("inf")
    inside = False
    n = len(points)
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[i - 1]
        ex, ey = bx - ax, by - ay
        wx, wy = px - ax, py - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        dx, dy = wx - ex * t, wy - ey * t
        best = min(best, dx * dx + dy * dy)
        if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
            inside = not inside
    d = best ** 0.5
    return -d if inside else d


def letter_shapes(height, width, stroke, gap):
    """Bold "Z" and "K" as polygons in unit coordinates of the icon."""
    top = 0.5 - height / 2
    bottom = top + height
    left = 0.5 - (2 * width + gap) / 2
    slant = stroke * 1.3  # horizontal thickness of a diagonal stroke

    # Neighbouring strokes overlap instead of sharing an edge: on a shared edge both
    # fields are zero and the pixels there would come out half-covered, as a seam.
    zl, zr = left, left + width
    z = [
        [(zl, top), (zr, top), (zr, top + stroke), (zl, top + stroke)],
        [(zl, bottom - stroke), (zr, bottom - stroke), (zr, bottom), (zl, bottom)],
        [(zr - slant, top + stroke / 2), (zr, top + stroke / 2), (zl + slant, bottom - stroke / 2),
         (zl, bottom - stroke / 2)],
    ]

    kl = zr + gap
    kr = kl + width
    stem_right = kl + stroke
    joint = top + height * 0.62  # where the upper arm leaves the stem
    inner = kl + stroke / 2  # the arm starts inside the stem
    # Upper arm: a band from the stem up to the top right corner.
    thickness = (joint - top) * slant / (kr - inner)
    arm = [(kr - slant, top), (kr, top), (inner, joint), (inner, joint - thickness)]
    # Lower leg: starts on the arm's centre line and runs to the bottom right corner.
    def on_arm(t):
        x0, y0 = inner, joint - thickness / 2
        x1, y1 = kr - slant / 2, top
        return (x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)
    leg = [on_arm(0.22), on_arm(0.5), (kr, bottom), (kr - slant, bottom)]
    k = [[(kl, top), (stem_right, top), (stem_right, bottom), (kl, bottom)], arm, leg]
    return z + k


def coverage(distance_px):
    return max(0.0, min(1.0, 0.5 - distance_px))


def mix(a, b, amount):
    return tuple(x + (y - x) * amount for x, y in zip(a, b))


def draw(size):
    """Rows of RGB tuples for one square image of `size` pixels."""
    # Small sizes get a slimmer frame and bigger, heavier letters, or the letters
    # melt into a few blurred pixels.
    if size <= 24:
        half, radius, outline_share = 0.5 - 0.015, 0.18, 0.0
        shapes = letter_shapes(height=0.56, width=0.32, stroke=0.12, gap=0.07)
    elif size <= 48:
        half, radius, outline_share = 0.5 - 0.04, 0.2, 0.04
        shapes = letter_shapes(height=0.46, width=0.27, stroke=0.1, gap=0.05)
    else:
        half, radius, outline_share = 0.5 - 0.07, 0.2, 0.045
        shapes = letter_shapes(height=0.40, width=0.235, stroke=0.085, gap=0.045)
    xs = [x for s in shapes for x, _ in s]
    ys = [y for s in shapes for _, y in s]
    margin = 2.0 / size
    box = (min(xs) - margin, min(ys) - margin, max(xs) + margin, max(ys) + margin)

    outline = max(1.0, outline_share * size)  # in pixels: never thinner than one pixel
    rows = []
    for j in range(size):
        row = []
        y = (j + 0.5) / size
        for i in range(size):
            x = (i + 0.5) / size
            colour = GROUND
            d = rounded_box(x, y, 0.5, 0.5, half, radius) * size
            colour = mix(colour, TILE, coverage(d))
            colour = mix(colour, OUTLINE, coverage(max(d, -d - outline)))
            if box[0] <= x <= box[2] and box[1] <= y <= box[3]:
                d = min(polygon(x, y, s) for s in shapes) * size
                colour = mix(colour, LETTERS, coverage(d))
            row.append(tuple(int(round(c)) for c in colour))
        rows.append(row)
    return rows


def png(rows, alpha):
    """PNG bytes of RGB rows; with `alpha` as opaque RGBA (what icon readers expect)."""
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw.extend(pixel)
            if alpha:
                raw.append(255)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico(images):
    """An icon file holding PNG images; `images` is a list of (size, png bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, image in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return out + data


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "web")
    images = [(size, png(draw(size), alpha=True)) for size in ICO_SIZES]
    with open(os.path.join(folder, "favicon.ico"), "wb") as f:
        f.write(ico(images))
    for size in (192, 512):
        with open(os.path.join(folder, "icon-%d.png" % size), "wb") as f:
            f.write(png(draw(size), alpha=False))


if __name__ == "__main__":
    main()
