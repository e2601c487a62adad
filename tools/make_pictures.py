#!/usr/bin/env python3
"""Draws the app's launch, login and tab-bar pictures into app/Resources (plain shapes, no
text: the screens put their texts on top). Run from the project's root; the pictures are
committed, so this runs only when they change."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "app", "Resources")

BLUE = (30, 112, 224)
DEEP = (18, 62, 140)
ACCENT = (232, 62, 11)
GREY = (150, 150, 150)
WHITE = (255, 255, 255)


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = pixel(x + 0.5, y + 0.5)
            rows += bytes((int(r), int(g), int(b), int(a)))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def coverage(distance):
    """Signed distance (negative inside) to an antialiased coverage."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_rect(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    inside = left + radius <= x <= right - radius or top + radius <= y <= bottom - radius
    d = math.hypot(x - cx, y - cy) - radius
    if inside:
        d = max(left - x, x - right, top - y, y - bottom)
    return d


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def over(base, color, alpha):
    """Lays colour with alpha over an (r, g, b, a) pixel."""
    r, g, b, a = base
    a0 = a / 255.0
    out = alpha + a0 * (1 - alpha)
    if out <= 0:
        return (0, 0, 0, 0)
    mixed = [(color[i] * alpha + (r, g, b)[i] * a0 * (1 - alpha)) / out for i in range(3)]
    return (mixed[0], mixed[1], mixed[2], out * 255)


def splash(width, height):
    cx, cy = width / 2, height * 0.42

    def pixel(x, y):
        p = mix(BLUE, DEEP, y / height) + (255,)
        p = over(p, WHITE, coverage(rounded_rect(x, y, cx - 100, cy - 100, cx + 100, cy + 100, 44)))
        p = over(p, BLUE, coverage(circle(x, y, cx, cy - 6, 58)))
        # The tail of a speech bubble, and two lines of "text" in it.
        tail = max(-(y - (cy + 30)), rounded_rect(x, y, cx - 52, cy + 20, cx - 14, cy + 70, 6),
                   (x - (cx - 60)) * 0.8 - (y - (cy + 20)))
        p = over(p, BLUE, coverage(tail))
        p = over(p, WHITE, coverage(rounded_rect(x, y, cx - 32, cy - 22, cx + 32, cy - 10, 6)))
        p = over(p, WHITE, coverage(rounded_rect(x, y, cx - 32, cy + 2, cx + 14, cy + 14, 6)))
        return p
    return pixel


def login_background(width, height):
    """Light below a brand-blue head: the status bar's white text lies on the head on system 7,
    where the screen reaches up under it (the pictures are drawn at two pixels a point)."""
    def pixel(x, y):
        p = mix((238, 242, 247), (212, 222, 235), y / height) + (255,)
        # The head's lower edge bows down a little towards the middle.
        edge = 104 + 16 * math.sin(x / width * math.pi)
        head = mix(DEEP, BLUE, min(1.0, y / edge))
        return over(p, head, coverage(y - edge))
    return pixel


def logo(x, y):
    p = (0, 0, 0, 0)
    p = over(p, BLUE, coverage(rounded_rect(x, y, 1, 1, 285, 111, 22)))
    p = over(p, WHITE, coverage(circle(x, y, 56, 56, 30)))
    p = over(p, BLUE, coverage(circle(x, y, 56, 56, 14)))
    p = over(p, WHITE, coverage(rounded_rect(x, y, 106, 34, 262, 50, 8)))
    p = over(p, WHITE, coverage(rounded_rect(x, y, 106, 64, 218, 78, 7)))
    return p


def field(x, y):
    p = (0, 0, 0, 0)
    p = over(p, (200, 208, 218), coverage(rounded_rect(x, y, 1, 1, 487, 75, 10)))
    p = over(p, WHITE, coverage(rounded_rect(x, y, 3, 3, 485, 73, 8)))
    return p


def button(x, y):
    color = mix(BLUE, DEEP, y / 76.0 * 0.5)
    return over((0, 0, 0, 0), color, coverage(rounded_rect(x, y, 1, 1, 487, 75, 10)))


def code_button(x, y):
    p = over((0, 0, 0, 0), ACCENT, coverage(rounded_rect(x, y, 1, 1, 131, 73, 10)))
    # An envelope: its outline and the flap.
    box = rounded_rect(x, y, 42, 20, 90, 54, 3)
    p = over(p, WHITE, coverage(abs(box + 2) - 2))
    flap = abs(abs(x - 66) * 0.7 - (y - 22)) - 2.2
    if y < 40:
        p = over(p, WHITE, coverage(flap))
    return p


def chat_icon(color):
    def pixel(x, y):
        bubble = rounded_rect(x, y, 4, 6, 44, 34, 10)
        tail = max(-(y - 30), (x - 10) - (42 - y) * 0.6, 12 - x + (y - 30) * 0.0 - 0.0)
        shape = min(bubble, max(tail, y - 42))
        return over((0, 0, 0, 0), color, coverage(shape))
    return pixel


def office_icon(color):
    def pixel(x, y):
        body = rounded_rect(x, y, 4, 14, 44, 42, 5)
        handle = abs(rounded_rect(x, y, 16, 6, 32, 16, 4) + 1.5) - 1.5
        band = abs(y - 26) - 1.5
        p = over((0, 0, 0, 0), color, coverage(min(body, handle)))
        if body < 0:
            p = over(p, WHITE, coverage(band) * 0.9)
        return p
    return pixel


def person_icon(color):
    def pixel(x, y):
        head = circle(x, y, 24, 15, 9)
        shoulders = max(math.hypot((x - 24) / 18.0, (y - 44) / 16.0) * 16 - 16, y - 42)
        return over((0, 0, 0, 0), color, coverage(min(head, shoulders)))
    return pixel


def chevron(color, size):
    """A right-pointing chevron centred in a square of that size."""
    def pixel(x, y):
        u, v = x / size, y / size
        # Two strokes meeting at the right: distance to the polyline (0.35,0.2)-(0.65,0.5)-(0.35,0.8).
        def segment(ax, ay, bx, by):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
            return math.hypot(u - ax - t * dx, v - ay - t * dy)
        d = min(segment(0.35, 0.2, 0.65, 0.5), segment(0.65, 0.5, 0.35, 0.8)) * size - size * 0.07
        return over((0, 0, 0, 0), color, coverage(d))
    return pixel


def location_pin(x, y):
    head = circle(x, y, 14, 12, 10)
    point = max(abs(x - 14) - (34 - y) * 0.45, 12 - y, y - 34)
    hole = -circle(x, y, 14, 12, 4)
    return over((0, 0, 0, 0), ACCENT, coverage(max(min(head, point), hole)))


def picture_placeholder(width, height):
    def pixel(x, y):
        base = (226, 229, 232, 255)
        sun = circle(x, y, width * 0.7, height * 0.3, width * 0.08)
        hill = y - (height * 0.75 - math.sin(x / width * math.pi) * height * 0.25)
        base = over(base, (200, 205, 210), coverage(-hill))
        return over(base, (210, 214, 218), coverage(sun))
    return pixel


def card(width, height):
    def pixel(x, y):
        return over((0, 0, 0, 0), WHITE, coverage(rounded_rect(x, y, 1, 1, width - 1, height - 1, 8)))
    return pixel


def library_pictures():
    """The marketing library's tab bar and rows, the business project rows."""
    write_png("aloneMarketing_tabBar_bg.png", 8, 88,
              lambda x, y: (200, 200, 200, 255) if y < 2 else (246, 246, 246, 255))
    write_png("information_aloneMarketing_content_bg.png", 8, 88, lambda x, y: ACCENT + (255,))
    write_png("information_aloneMarketing_tableview_arrow.png", 13, 13, chevron(GREY, 13))
    write_png("circle_marketing_cell_expand.png", 40, 40, chevron(GREY, 40))
    write_png("business_main_default_image.png", 266, 284, picture_placeholder(266, 284))
    write_png("business_button_location.png", 28, 36, location_pin)
    write_png("business_main_cell_bg.png", 600, 294, card(600, 294))


def main():
    write_png("Default-568h.png", 640, 1136, splash(640, 1136))
    write_png("Default.png", 640, 960, splash(640, 960))
    write_png("login4.png", 640, 1172, login_background(640, 1172))
    write_png("login3.5.png", 640, 960, login_background(640, 960))
    write_png("lorvo_logo.png", 286, 112, logo)
    write_png("login_text_bg.png", 488, 76, field)
    write_png("loginBut.png", 488, 76, button)
    write_png("loginCode.png", 132, 74, code_button)
    for name, icon in (("business", chat_icon), ("information", office_icon), ("more", person_icon)):
        write_png("bottom_bar_%s_normal.png" % name, 48, 48, icon(GREY))
        write_png("bottom_bar_%s_highlight.png" % name, 48, 48, icon(ACCENT))
    library_pictures()


if __name__ == "__main__":
    main()
