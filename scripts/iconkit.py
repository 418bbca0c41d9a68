"""The drawing kit of scripts/make-icons: palette, signed distance shapes, layers, rendering and PNG output.

Standard library only; every function gives the same bytes on every run.
"""
import math
import struct
import zlib

SAMPLES = 4

# --- palette: one blue accent, greys, and green / amber / red for states ------------------------------------

BLUE = (43, 108, 176)  # the program icon's blue
BLUE_DARK = (24, 68, 122)
BLUE_BRIGHT = (64, 132, 204)
BLUE_LIGHT = (126, 172, 224)
BLUE_PALE = (214, 230, 248)
INK = (72, 80, 92)
GREY = (130, 137, 148)
GREY_LIGHT = (192, 197, 204)
GREY_PALE = (236, 238, 241)
WHITE = (255, 255, 255)
GREEN = (44, 160, 72)
GREEN_DARK = (22, 104, 44)
AMBER = (240, 168, 28)
AMBER_DARK = (166, 104, 8)
AMBER_PALE = (255, 228, 140)
RED = (218, 52, 52)
RED_DARK = (146, 24, 24)

# --- shapes -------------------------------------------------------------------------------------------------


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * min(rx, ry)


def segment(x0, y0, x1, y1, width):
    def d(x, y):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy
        t = 0 if length2 == 0 else max(0, min(1, ((x - x0) * dx + (y - y0) * dy) / length2))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - width / 2
    return d


def polyline(points, width):
    return union(*(segment(*a, *b, width) for a, b in zip(points, points[1:])))


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0), max(qy, 0))
        return outside + min(max(qx, qy), 0) - radius
    return d


def polygon(points):
    def d(x, y):
        inside = False
        best = float("inf")
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
            best = min(best, segment(ax, ay, bx, by, 0)(x, y))
        return -best if inside else best
    return d


def arc(cx, cy, r, width, start, sweep):
    """A stroke along a circle from angle start (degrees, clockwise on screen, 0 = right) over sweep."""
    ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
            for a in (start, start + sweep)]

    def d(x, y):
        angle = math.degrees(math.atan2(y - cy, x - cx))
        if (angle - start) % 360 <= sweep:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def intersect(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def minus(a, b, gap=0.0):
    """a with b (grown by gap) cut away."""
    return lambda x, y: max(a(x, y), gap - b(x, y))


def ring(shape, width):
    """The outline of a shape as a stroke of the given width."""
    return lambda x, y: abs(shape(x, y)) - width / 2


def rotated(shape, cx, cy, degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def d(x, y):
        u, v = x - cx, y - cy
        return shape(cx + u * c + v * s, cy - u * s + v * c)
    return d


def upper(y0):
    """The half plane above the line y = y0."""
    return lambda x, y: y - y0


def lower(y0):
    """The half plane below the line y = y0."""
    return lambda x, y: y0 - y


def right_of(x0):
    return lambda x, y: x0 - x


# --- layers: (shape, colour, grow), painted in order; colour is RGB or RGBA ---------------------------------


def outlined(shape, fill, edge, width=0.9):
    return [(shape, edge, width), (shape, fill, 0)]


def knocked(layers, cut, gap=1.0):
    """The layers with a shape and a transparent margin round it cut away, so a mark in front stays apart."""
    def one(shape, grow):
        return lambda x, y: max(shape(x, y), grow + gap - cut(x, y))
    return [(one(shape, grow), colour, grow) for shape, colour, grow in layers]


def silhouette(layers):
    """Everything the layers cover, as one shape."""
    return lambda x, y: min(shape(x, y) - grow for shape, _, grow in layers)


def dimmed(layers, alpha=0.8):
    """A faded, greyed copy: the look of something absent or inactive, on light and dark backgrounds."""
    out = []
    for shape, colour, grow in layers:
        r, g, b = colour[:3]
        a = colour[3] if len(colour) > 3 else 255
        grey = (r * 30 + g * 59 + b * 11) / 100
        mix = [round(0.45 * grey + 0.15 * v + 0.4 * light) for v, light in zip((r, g, b), GREY_LIGHT)]
        out.append((shape, (*mix, round(a * alpha)), grow))
    return out


# --- rendering ----------------------------------------------------------------------------------------------


def render(size, layers):
    """Straight RGBA pixels, rows top to bottom; each sample takes the layers from the top down."""
    prepared = [(shape, colour[:3], (colour[3] if len(colour) > 3 else 255) / 255, grow)
                for shape, colour, grow in reversed(layers)]
    pixels = bytearray()
    n = SAMPLES * SAMPLES
    for py in range(size):
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    left = 1.0
                    for shape, colour, alpha, grow in prepared:
                        if shape(x, y) <= grow:
                            w = left * alpha
                            r, g, b, a = r + w * colour[0], g + w * colour[1], b + w * colour[2], a + w
                            left -= w
                            if left <= 1e-9:
                                break
            if a > 0:
                pixels += bytes([round(r / a), round(g / a), round(b / a), round(255 * a / n)])
            else:
                pixels += bytes(4)
    return pixels


def png(width, height, pixels, channels=4):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    stride = width * channels
    raw = b"".join(b"\x00" + bytes(pixels[y * stride:(y + 1) * stride]) for y in range(height))
    colour_type = 6 if channels == 4 else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


# --- common parts -------------------------------------------------------------------------------------------


def person_shapes(cx, top, s=1.0):
    """Head and shoulders, about 13 wide and 14 high at s = 1."""
    head = circle(cx, top + 3.3 * s, 3.1 * s)
    body = intersect(box(cx - 5.6 * s, top + 7.6 * s, cx + 5.6 * s, top + 20 * s, 4.2 * s),
                     upper(top + 14.0 * s))
    return head, body


def person(cx, top, s=1.0, fill=BLUE, edge=BLUE_DARK):
    head, body = person_shapes(cx, top, s)
    return outlined(body, fill, edge, 0.9) + outlined(head, fill, edge, 0.9)


def bubble_shape(x0, y0, x1, y1, radius, tail):
    """A rounded speech bubble; tail is the triangle under it."""
    return union(box(x0, y0, x1, y1, radius), polygon(tail))


def badge(cx, cy, r, fill, edge):
    return outlined(circle(cx, cy, r), fill, edge, 0.8)


def check_mark(cx, cy, s, width):
    points = [(cx - 2.0 * s, cy + 0.1 * s), (cx - 0.6 * s, cy + 1.5 * s), (cx + 2.0 * s, cy - 1.4 * s)]
    return polyline(points, width)


def no_sign(cx, cy, r, width):
    """A prohibition sign: ring and slash."""
    d = r * 0.7071
    return union(ring(circle(cx, cy, r - width / 2), width), segment(cx - d, cy - d, cx + d, cy + d, width))


def page_shape(x0, y0, x1, y1, ear=3.0):
    return polygon([(x0, y0), (x1 - ear, y0), (x1, y0 + ear), (x1, y1), (x0, y1)])


def text_lines(x0, x1, ys, colour=GREY_LIGHT, width=1.0):
    return [(union(*(segment(x0, y, x1, y, width) for y in ys)), colour, 0)]


def arrow(x0, y0, x1, y1, width, head):
    """A straight arrow from (x0, y0) to (x1, y1) with a triangular head of the given length."""
    length = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / length, (y1 - y0) / length
    bx, by = x1 - ux * head, y1 - uy * head
    side = head * 0.85
    return union(segment(x0, y0, bx + ux * 0.5, by + uy * 0.5, width),
                 polygon([(x1, y1), (bx - uy * side, by + ux * side), (bx + uy * side, by - ux * side)]))


def picture_layers(x0, y0, x1, y1):
    frame = box(x0, y0, x1, y1, 1.0)
    inner = box(x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5)
    w, h = x1 - x0, y1 - y0
    hills = polygon([(x0, y1), (x0 + 0.35 * w, y0 + 0.4 * h), (x0 + 0.6 * w, y0 + 0.72 * h),
                     (x0 + 0.74 * w, y0 + 0.56 * h), (x1, y0 + 0.9 * h), (x1, y1)])
    sun = circle(x0 + 0.74 * w, y0 + 0.3 * h, 0.13 * min(w, h) + 0.5)
    return (outlined(frame, BLUE_PALE, GREY, 1.0) + [(intersect(hills, inner), GREEN, 0)]
            + [(sun, AMBER, 0)])


def pencil(x0, y0, x1, y1, width=2.6):
    """A pencil with its point at (x1, y1)."""
    length = math.hypot(x1 - x0, y1 - y0)
    angle = math.degrees(math.atan2(y1 - y0, x1 - x0))
    tip = 2.4
    h = width / 2
    body = box(x0, y0 - h, x0 + length - tip, y0 + h)
    point = polygon([(x0 + length - tip, y0 - h), (x0 + length, y0), (x0 + length - tip, y0 + h)])
    lead = polygon([(x0 + length - 0.9, y0 - 0.45), (x0 + length, y0), (x0 + length - 0.9, y0 + 0.45)])
    return [(rotated(s, x0, y0, angle), c, g) for s, c, g in
            outlined(union(body, point), AMBER, AMBER_DARK, 0.8)
            + [(point, (246, 214, 160), 0), (lead, INK, 0)]]


def over(top, bottom):
    out = bytearray()
    for i in range(0, len(top), 4):
        ta, ba = top[i + 3] / 255, bottom[i + 3] / 255
        a = ta + ba * (1 - ta)
        for c in range(3):
            out.append(round((top[i + c] * ta + bottom[i + c] * ba * (1 - ta)) / a) if a else 0)
        out.append(round(a * 255))
    return out


def contact_sheet(rendered, rows, path):
    """The icons named in rows (lists of (name, size)) at 3x, on a light panel above a dark one."""
    zoom, cell, margin = 3, 22 * 3 + 10, 8
    columns = max(len(row) for row in rows)
    panel_height = len(rows) * cell + margin
    width, height = columns * cell + 2 * margin, 2 * panel_height + margin
    backgrounds = [(255, 255, 255), (48, 50, 54)]
    canvas = [[(128, 128, 128)] * width for _ in range(height)]
    for panel, background in enumerate(backgrounds):
        y_panel = margin + panel * panel_height
        for y in range(y_panel, y_panel + panel_height - margin):
            for x in range(margin, width - margin):
                canvas[y][x] = background
        for row, line in enumerate(rows):
            for column, (name, size) in enumerate(line):
                pixels = rendered[name]
                x0 = margin + column * cell + (cell - size * zoom) // 2
                y0 = y_panel + row * cell + (cell - size * zoom) // 2
                for py in range(size):
                    for px in range(size):
                        r, g, b, a = pixels[(py * size + px) * 4:(py * size + px) * 4 + 4]
                        colour = tuple(round((c * a + bg * (255 - a)) / 255)
                                       for c, bg in zip((r, g, b), background))
                        for zy in range(zoom):
                            for zx in range(zoom):
                                canvas[y0 + py * zoom + zy][x0 + px * zoom + zx] = colour
    out = bytearray()
    for line in canvas:
        for colour in line:
            out += bytes(colour)
    with open(path, "wb") as f:
        f.write(png(width, height, out, 3))
