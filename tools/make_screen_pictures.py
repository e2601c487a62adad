#!/usr/bin/env python3
"""Draws the screens' remaining pictures into app/Resources: navigation and chat bar buttons,
chat bubbles and voice marks, group and member rows, the me and office screens' buttons and row
icons, the information, marketing and training screens' icons, backgrounds and placeholders.

One style for all: flat shapes with soft edges, white glyphs on the blue navigation bar, grey
line glyphs on white rows, the brand blue for buttons and own bubbles, the accent red-orange for
marks and states. No text: the screens put their titles on top. Sizes are the points the
screens show them at (one pixel a point). Run from the project's root; the pictures are
committed, so this runs only when they change."""
import math

from make_pictures import circle, coverage, over, rounded_rect, write_png

BLUE = (30, 112, 224)
DEEP = (18, 62, 140)
# Own chat bubbles: a lighter blue on which both white text (ordinary chats) and dark grey
# #424242 text (the customer service chat) read at 3:1 or better.
BUBBLE = (68, 148, 230)
ACCENT = (232, 62, 11)
CHAPTER = (200, 52, 10)  # the accent deepened under white text
RED = (214, 58, 48)
GREEN = (52, 168, 83)
ORANGE = (242, 156, 24)
GREY = (150, 150, 150)
DARK = (96, 100, 108)
LINE = (212, 214, 218)
LIGHT = (240, 241, 244)
PALE = (226, 229, 233)
WHITE = (255, 255, 255)
CLEAR = (0, 0, 0, 0)


# ---- shapes: signed distances, negative inside ----

def seg(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) - width / 2


def polyline(x, y, points, width):
    return min(seg(x, y, *points[i], *points[i + 1], width) for i in range(len(points) - 1))


def ring(x, y, cx, cy, r, width):
    return abs(circle(x, y, cx, cy, r)) - width / 2


def frame(x, y, left, top, right, bottom, radius, width):
    """The outline of a rounded rectangle."""
    return abs(rounded_rect(x, y, left, top, right, bottom, radius)) - width / 2


def arc(x, y, cx, cy, r, width, start, end):
    """A ring's part between two angles (radians, 0 pointing right, growing downwards)."""
    a = math.atan2(y - cy, x - cx)
    mid, half = (start + end) / 2, (end - start) / 2
    off = abs((a - mid + math.pi) % (2 * math.pi) - math.pi)
    if off <= half:
        return ring(x, y, cx, cy, r, width)
    ends = [(cx + r * math.cos(t), cy + r * math.sin(t)) for t in (start, end)]
    return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2


def triangle(x, y, a, b, c):
    """Inside when negative: the largest distance to the three edges' inner half-planes."""
    d = -1e9
    pts = (a, b, c)
    area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    for i in range(3):
        (px, py), (qx, qy) = pts[i], pts[(i + 1) % 3]
        ex, ey = qx - px, qy - py
        n = math.hypot(ex, ey)
        side = ((x - px) * ey - (y - py) * ex) / n
        d = max(d, side if area > 0 else -side)
    return d


# ---- painting ----

def paint(layers, base=CLEAR):
    """A pixel function from (distance function, colour, opacity) layers, bottom first."""
    def pixel(x, y):
        p = base
        for shape, colour, alpha in layers:
            c = coverage(shape(x, y))
            if c > 0:
                p = over(p, colour, c * alpha)
        return p
    return pixel


def glyph_picture(name, w, h, shape, colour, base=CLEAR):
    write_png(name, w, h, paint([(shape, colour, 1.0)], base))


def tile(colour, top_line=None, bottom_line=None, height=None):
    def pixel(x, y):
        if top_line and y < 1:
            return top_line + (255,)
        if bottom_line and height and y > height - 1:
            return bottom_line + (255,)
        return colour + (255,)
    return pixel


# ---- glyphs (each a distance function on a box of side s, origin top-left) ----

def plus(s, width=None):
    w = width or s * 0.12
    return lambda x, y: min(seg(x, y, s / 2, s * 0.2, s / 2, s * 0.8, w),
                            seg(x, y, s * 0.2, s / 2, s * 0.8, s / 2, w))


def chevron(w, h, direction, width):
    if direction == "right":
        pts = [(w * 0.3, h * 0.15), (w * 0.7, h * 0.5), (w * 0.3, h * 0.85)]
    elif direction == "left":
        pts = [(w * 0.7, h * 0.15), (w * 0.3, h * 0.5), (w * 0.7, h * 0.85)]
    elif direction == "down":
        pts = [(w * 0.15, h * 0.32), (w * 0.5, h * 0.68), (w * 0.85, h * 0.32)]
    else:
        pts = [(w * 0.15, h * 0.68), (w * 0.5, h * 0.32), (w * 0.85, h * 0.68)]
    return lambda x, y: polyline(x, y, pts, width)


def tick(w, h, width):
    pts = [(w * 0.18, h * 0.52), (w * 0.42, h * 0.78), (w * 0.84, h * 0.22)]
    return lambda x, y: polyline(x, y, pts, width)


def magnifier(s):
    return lambda x, y: min(ring(x, y, s * 0.43, s * 0.43, s * 0.25, s * 0.09),
                            seg(x, y, s * 0.62, s * 0.62, s * 0.84, s * 0.84, s * 0.12))


def envelope(w, h):
    def d(x, y):
        box = frame(x, y, w * 0.12, h * 0.24, w * 0.88, h * 0.76, 2, w * 0.07)
        flap = polyline(x, y, [(w * 0.14, h * 0.28), (w * 0.5, h * 0.54), (w * 0.86, h * 0.28)],
                        w * 0.07)
        return min(box, flap)
    return d


def person(cx, cy, s):
    """A head and shoulders of height s around (cx, cy)."""
    def d(x, y):
        head = circle(x, y, cx, cy - s * 0.2, s * 0.2)
        body = max(math.hypot((x - cx) / (s * 0.38), (y - (cy + s * 0.5)) / (s * 0.4)) * s * 0.38
                   - s * 0.38, y - (cy + s * 0.45))
        return min(head, body)
    return d


def people(w, h):
    back = person(w * 0.64, h * 0.48, h * 0.7)
    front = person(w * 0.4, h * 0.52, h * 0.78)
    return lambda x, y: min(back(x, y), front(x, y))


def house(s):
    def d(x, y):
        roof = polyline(x, y, [(s * 0.12, s * 0.5), (s * 0.5, s * 0.16), (s * 0.88, s * 0.5)],
                        s * 0.09)
        body = frame(x, y, s * 0.25, s * 0.48, s * 0.75, s * 0.84, 1, s * 0.09)
        door = rounded_rect(x, y, s * 0.44, s * 0.62, s * 0.56, s * 0.84, 0.5)
        return min(roof, body, door)
    return d


def grid(s):
    def d(x, y):
        out = 1e9
        for gx in (0.18, 0.56):
            for gy in (0.18, 0.56):
                out = min(out, rounded_rect(x, y, s * gx, s * gy, s * (gx + 0.26), s * (gy + 0.26), 1.5))
        return out
    return d


def funnel(s):
    return lambda x, y: min(triangle(x, y, (s * 0.14, s * 0.2), (s * 0.86, s * 0.2), (s * 0.5, s * 0.6)),
                            rounded_rect(x, y, s * 0.43, s * 0.5, s * 0.57, s * 0.86, 1))


def camera(s):
    def d(x, y):
        body = frame(x, y, s * 0.18, s * 0.32, s * 0.82, s * 0.74, 3, s * 0.06)
        bump = rounded_rect(x, y, s * 0.38, s * 0.24, s * 0.62, s * 0.34, 1.5)
        lens = ring(x, y, s * 0.5, s * 0.53, s * 0.11, s * 0.06)
        return min(body, bump, lens)
    return d


def microphone(s, width):
    def d(x, y):
        capsule = rounded_rect(x, y, s * 0.4, s * 0.16, s * 0.6, s * 0.56, s * 0.1)
        cup = arc(x, y, s * 0.5, s * 0.46, s * 0.2, width, 0.0, math.pi)
        stem = seg(x, y, s * 0.5, s * 0.66, s * 0.5, s * 0.8, width)
        foot = seg(x, y, s * 0.38, s * 0.8, s * 0.62, s * 0.8, width)
        return min(capsule, cup, stem, foot)
    return d


def keyboard(s):
    def d(x, y):
        body = frame(x, y, s * 0.16, s * 0.3, s * 0.84, s * 0.7, 3, s * 0.06)
        keys = 1e9
        for ky in (0.42, 0.52):
            for kx in (0.28, 0.39, 0.5, 0.61, 0.72):
                keys = min(keys, rounded_rect(x, y, s * kx - 1.2, s * ky - 1.2, s * kx + 1.2,
                                              s * ky + 1.2, 0.4))
        space = seg(x, y, s * 0.34, s * 0.61, s * 0.66, s * 0.61, s * 0.05)
        return min(body, keys, space)
    return d


def waves(w, h, facing_right, count, width):
    """A speaker's sound waves: a dot and up to two arcs, opening to the right or the left."""
    cx = w * 0.2 if facing_right else w * 0.8
    cy = h / 2
    base = 0.0 if facing_right else math.pi

    def d(x, y):
        out = circle(x, y, cx, cy, width * 0.9)
        for i in range(1, count):
            out = min(out, arc(x, y, cx, cy, w * 0.3 * i, width, base - 0.8, base + 0.8))
        return out
    return d


def play(w, h):
    return lambda x, y: triangle(x, y, (w * 0.3, h * 0.25), (w * 0.3, h * 0.75), (w * 0.78, h * 0.5))


def pause(s):
    return lambda x, y: min(rounded_rect(x, y, s * 0.3, s * 0.26, s * 0.42, s * 0.74, 1),
                            rounded_rect(x, y, s * 0.58, s * 0.26, s * 0.7, s * 0.74, 1))


def down_arrow(s, width):
    return lambda x, y: min(seg(x, y, s * 0.5, s * 0.2, s * 0.5, s * 0.66, width),
                            polyline(x, y, [(s * 0.3, s * 0.48), (s * 0.5, s * 0.68), (s * 0.7, s * 0.48)], width),
                            seg(x, y, s * 0.26, s * 0.8, s * 0.74, s * 0.8, width))


def pencil(s, width):
    return lambda x, y: min(seg(x, y, s * 0.3, s * 0.7, s * 0.74, s * 0.26, width * 1.8),
                            seg(x, y, s * 0.22, s * 0.8, s * 0.3, s * 0.7, width),
                            seg(x, y, s * 0.2, s * 0.86, s * 0.8, s * 0.86, width * 0.7))


def bubble_glyph(w, h, width):
    return lambda x, y: min(frame(x, y, w * 0.14, h * 0.2, w * 0.86, h * 0.68, h * 0.12, width),
                            polyline(x, y, [(w * 0.32, h * 0.68), (w * 0.26, h * 0.86), (w * 0.48, h * 0.68)], width))


def eye(w, h, width):
    def d(x, y):
        lid = abs(math.hypot((x - w / 2) / (w * 0.38), (y - h / 2) / (h * 0.3)) - 1) * h * 0.3 - width / 2
        return min(lid, circle(x, y, w / 2, h / 2, h * 0.13))
    return d


def share(w, h, width):
    return lambda x, y: min(polyline(x, y, [(w * 0.38, h * 0.42), (w * 0.2, h * 0.42), (w * 0.2, h * 0.84),
                                            (w * 0.8, h * 0.84), (w * 0.8, h * 0.42), (w * 0.62, h * 0.42)], width),
                            seg(x, y, w * 0.5, h * 0.16, w * 0.5, h * 0.62, width),
                            polyline(x, y, [(w * 0.34, h * 0.3), (w * 0.5, h * 0.16), (w * 0.66, h * 0.3)], width))


def bars(w, h, width):
    return lambda x, y: min(seg(x, y, w * 0.28, h * 0.8, w * 0.28, h * 0.5, width),
                            seg(x, y, w * 0.5, h * 0.8, w * 0.5, h * 0.24, width),
                            seg(x, y, w * 0.72, h * 0.8, w * 0.72, h * 0.4, width))


def cross(s, width):
    return lambda x, y: min(seg(x, y, s * 0.3, s * 0.3, s * 0.7, s * 0.7, width),
                            seg(x, y, s * 0.7, s * 0.3, s * 0.3, s * 0.7, width))


def trash(s, width):
    return lambda x, y: min(frame(x, y, s * 0.3, s * 0.34, s * 0.7, s * 0.8, 1.5, width),
                            seg(x, y, s * 0.22, s * 0.3, s * 0.78, s * 0.3, width),
                            seg(x, y, s * 0.42, s * 0.22, s * 0.58, s * 0.22, width),
                            seg(x, y, s * 0.44, s * 0.44, s * 0.44, s * 0.7, width * 0.8),
                            seg(x, y, s * 0.56, s * 0.44, s * 0.56, s * 0.7, width * 0.8))


def phone(s, width):
    return lambda x, y: min(frame(x, y, s * 0.32, s * 0.18, s * 0.68, s * 0.82, 2.5, width),
                            seg(x, y, s * 0.46, s * 0.72, s * 0.54, s * 0.72, width))


def card_glyph(s, width):
    return lambda x, y: min(frame(x, y, s * 0.16, s * 0.24, s * 0.84, s * 0.76, 2, width),
                            circle(x, y, s * 0.36, s * 0.44, s * 0.07),
                            seg(x, y, s * 0.26, s * 0.62, s * 0.46, s * 0.62, width),
                            seg(x, y, s * 0.56, s * 0.42, s * 0.74, s * 0.42, width),
                            seg(x, y, s * 0.56, s * 0.56, s * 0.74, s * 0.56, width))


def lines_glyph(s, width):
    return lambda x, y: min(frame(x, y, s * 0.22, s * 0.16, s * 0.78, s * 0.84, 2, width),
                            seg(x, y, s * 0.34, s * 0.36, s * 0.66, s * 0.36, width),
                            seg(x, y, s * 0.34, s * 0.5, s * 0.66, s * 0.5, width),
                            seg(x, y, s * 0.34, s * 0.64, s * 0.56, s * 0.64, width))


def up_in_circle(s, width):
    return lambda x, y: min(ring(x, y, s / 2, s / 2, s * 0.32, width),
                            seg(x, y, s / 2, s * 0.66, s / 2, s * 0.34, width),
                            polyline(x, y, [(s * 0.38, s * 0.46), (s / 2, s * 0.34), (s * 0.62, s * 0.46)], width))


def brackets(w, h, width):
    return lambda x, y: min(polyline(x, y, [(w * 0.36, h * 0.34), (w * 0.2, h * 0.5), (w * 0.36, h * 0.66)], width),
                            polyline(x, y, [(w * 0.64, h * 0.34), (w * 0.8, h * 0.5), (w * 0.64, h * 0.66)], width),
                            seg(x, y, w * 0.56, h * 0.3, w * 0.44, h * 0.7, width))


def pin(s):
    return lambda x, y: max(min(circle(x, y, s / 2, s * 0.4, s * 0.22),
                                triangle(x, y, (s * 0.31, s * 0.5), (s * 0.69, s * 0.5), (s / 2, s * 0.86))),
                            -circle(x, y, s / 2, s * 0.4, s * 0.09))


def flag(s, width):
    """A pennant on a pole."""
    return lambda x, y: min(seg(x, y, s * 0.26, s * 0.12, s * 0.26, s * 0.9, width),
                            polyline(x, y, [(s * 0.26, s * 0.18), (s * 0.8, s * 0.18), (s * 0.64, s * 0.36),
                                            (s * 0.8, s * 0.54), (s * 0.26, s * 0.54)], width))


def clock(s, width):
    return lambda x, y: min(ring(x, y, s / 2, s / 2, s * 0.38, width),
                            seg(x, y, s / 2, s / 2, s / 2, s * 0.26, width),
                            seg(x, y, s / 2, s / 2, s * 0.68, s * 0.6, width))


def globe(cx, cy, r, width):
    return lambda x, y: min(ring(x, y, cx, cy, r, width),
                            abs(math.hypot((x - cx) / 0.45, y - cy) - r) * 0.45 - width / 2
                            if abs(y - cy) <= r else 1e9,
                            seg(x, y, cx - r, cy, cx + r, cy, width))


# ---- pictures by screen ----

def icon_tile(name, s, colour, glyph):
    """A row icon: a rounded square in a colour with a white glyph."""
    write_png(name, s, s, paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, s - 0.5, s - 0.5, s * 0.22), colour, 1.0),
                                 (glyph, WHITE, 1.0)]))


def button_background(name, w, h, colour, radius=6):
    def pixel(x, y):
        c = tuple(colour[i] + (max(0, colour[i] - 30) - colour[i]) * (y / h) * 0.6 for i in range(3))
        return over(CLEAR, c, coverage(rounded_rect(x, y, 0.5, 0.5, w - 0.5, h - 0.5, radius)))
    write_png(name, w, h, pixel)


def field_background(name, w, h, radius=5):
    write_png(name, w, h, paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, w - 0.5, h - 0.5, radius), LINE, 1.0),
                                 (lambda x, y: rounded_rect(x, y, 1.5, 1.5, w - 1.5, h - 1.5, radius - 1), WHITE, 1.0)]))


def placeholder(name, w, h):
    def pixel(x, y):
        p = (232, 235, 239, 255)
        hill = y - (h * 0.78 - math.sin(x / w * math.pi) * h * 0.22)
        p = over(p, (212, 217, 223), coverage(-hill))
        p = over(p, (214, 219, 225), coverage(circle(x, y, w * 0.72, h * 0.3, min(w, h) * 0.09)))
        return p
    write_png(name, w, h, pixel)


def navigation_bar():
    """White glyphs for the blue navigation bar."""
    glyph_picture("but_back.png", 12, 21, chevron(12, 21, "left", 2.6), WHITE)
    glyph_picture("home_btn.png", 24, 24, house(24), WHITE)
    glyph_picture("communication_bar_add.png", 24, 24, plus(24, 2.6), WHITE)
    glyph_picture("communication_bar_detail.png", 24, 20, people(24, 20), WHITE)
    glyph_picture("communication_bar_message.png", 27, 27, envelope(27, 27), WHITE)
    glyph_picture("communication_bar_search.png", 30, 30, magnifier(30), WHITE)
    glyph_picture("communication_messageList_rightBarButton.png", 25, 25,
                  lambda x, y: min(bubble_glyph(25, 25, 2.2)(x, y),
                                   seg(x, y, 12.5, 7.5, 12.5, 15.5, 2.2), seg(x, y, 8.5, 11.5, 16.5, 11.5, 2.2)),
                  WHITE)
    glyph_picture("oaHome.png", 24, 24, grid(24), WHITE)
    glyph_picture("training_bar_button_filter.png", 25, 25, funnel(25), WHITE)


def chat_bar():
    """The chat screen's input bar, its buttons, the recording panel and the join bar."""
    write_png("communication_bottom_background.png", 8, 44, tile((244, 245, 247), top_line=LINE))
    for state, colour in (("normal", DARK), ("highlighted", BLUE)):
        for name, glyph in (("camara", camera(38)), ("voice", microphone(38, 2.2)), ("keyboard", keyboard(38))):
            write_png("communication_bottom_%s_%s.png" % (name, state), 38, 38,
                      paint([(lambda x, y: ring(x, y, 19, 19, 16.5, 1.6), colour, 1.0), (glyph, colour, 1.0)]))
    # Hold to talk: drawn at the size the bar shows it (the input field's 224 x 31 on a
    # 320-point screen), since the button stretches its background picture whole.
    for state, fill in (("normal", WHITE), ("highlighted", PALE)):
        write_png("communication_bottom_speak_%s.png" % state, 224, 31,
                  paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, 223.5, 30.5, 6), (190, 194, 200), 1.0),
                         (lambda x, y: rounded_rect(x, y, 1.5, 1.5, 222.5, 29.5, 5), fill, 1.0)]))
    # A tile as narrow as the input bar's: stretched it is the whole join bar, and at its own
    # size (the mark the bar puts left of its middle) it stays clear of the icon and the title.
    write_png("communication_bottom_add_to_group.png", 8, 44, tile(BLUE, top_line=DEEP))
    glyph_picture("communication_bottom_add_to_group_icon.png", 24, 24,
                  lambda x, y: min(person(9, 12, 16)(x, y), seg(x, y, 19, 8, 19, 16, 2), seg(x, y, 15, 12, 23, 12, 2)),
                  WHITE)
    write_png("communication_mic_background.png", 72, 72,
              paint([(lambda x, y: rounded_rect(x, y, 0, 0, 72, 72, 10), (30, 30, 34), 0.72)]))
    for level in range(4):
        def mic_level(x, y, level=level):
            out = microphone(72, 3)(x + 8, y)
            for i in range(level + 1):
                yy = 50 - i * 9
                out = min(out, seg(x, y, 46, yy, 50 + i * 4, yy, 3))
            return out
        glyph_picture("communication_mic_%d.png" % level, 72, 72, mic_level, WHITE)
    write_png("toolbar_pic_bg_add_group.png", 320, 44, tile((244, 245, 247), top_line=LINE))
    button_background("add_group_bg.png", 100, 34, BLUE)


def bubbles():
    """Chat bubbles: others' light with the tail on the left, own blue with the tail on the right
    (light enough for the customer service chat's dark grey text as well as white).
    The corners and tails stay within the screens' cap insets (17 top and bottom, 20 sides)."""
    def bubble(w, h, fill, edge, tail_right):
        def body(x, y):
            xx = w - x if tail_right else x
            box = rounded_rect(xx, y, 7, 1, w - 1, h - 1, 8)
            # The tail ends above the top cap's edge (17): below it the picture stretches
            # with the bubble, and a slanted edge there would be drawn out along its side.
            tail = triangle(xx, y, (0.5, 11.5), (9, 6), (9, 15.5))
            return min(box, tail)

        def inner(x, y):
            return body(x, y) + 1
        return paint([(body, edge, 1.0), (inner, fill, 1.0)])
    write_png("bubble0.png", 48, 40, bubble(48, 40, WHITE, (200, 204, 210), False))
    write_png("bubble0_normal.png", 48, 40, bubble(48, 40, BUBBLE, DEEP, True))
    write_png("TextBubbleLeft.png", 30, 40, bubble(30, 40, WHITE, (200, 204, 210), False))
    # The voice marks: three steps of the playing animation and the resting one.
    for side, right, colour in (("right", True, WHITE), ("left", False, DARK)):
        for step in (1, 2, 3):
            glyph_picture("voice_%s%d.png" % (side, step), 19, 25, waves(19, 25, right, step, 2.2), colour)
        glyph_picture("voice2_%s.png" % side, 19, 25, waves(19, 25, right, 3, 2.2), colour)
    glyph_picture("playBtn.png", 19, 25, play(19, 25), DARK)
    write_png("unplay.png", 14, 15, paint([(lambda x, y: circle(x, y, 7, 7.5, 4), RED, 1.0)]))


def groups_and_members():
    write_png("chat_group_cell_default.png", 45, 45,
              paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, 44.5, 44.5, 6), (120, 160, 214), 1.0),
                     (people(45, 45), WHITE, 1.0)]))
    write_png("default_portrait.png", 70, 70,
              paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, 69.5, 69.5, 8), (200, 206, 214), 1.0),
                     (lambda x, y: max(person(35, 38, 48)(x, y), y - 69.5), WHITE, 1.0)]))
    write_png("communication_group_list_cell_background.png", 320, 63,
              tile(WHITE, bottom_line=LINE, height=63))
    glyph_picture("communication_group_cell_check.png", 12, 14, tick(12, 14, 2.2), GREEN)
    write_png("communication_public_group.png", 22, 15,
              paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, 21.5, 14.5, 3), ORANGE, 1.0),
                     (globe(11, 7.5, 4.6, 1.1), WHITE, 1.0)]))
    write_png("communication_group_cell_header_bk.png", 62, 64,
              paint([(lambda x, y: frame(x, y, 1, 2, 61, 62, 4, 1.2), LINE, 1.0)]))
    write_png("communication_group_add_user.png", 50, 50,
              paint([(lambda x, y: frame(x, y, 1.5, 1.5, 48.5, 48.5, 4, 1.4), GREY, 1.0),
                     (plus(50, 2.4), GREY, 1.0)]))
    write_png("communication_group_add_ok_button.png", 60, 25,
              paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, 59.5, 24.5, 4), (200, 190, 172), 1.0),
                     (lambda x, y: rounded_rect(x, y, 1.5, 1.5, 58.5, 23.5, 3), (250, 246, 238), 1.0)]))
    # Grouped member rows: a white card whose corners round at the section's ends.
    w, h = 300, 45
    for name, top, bottom in (("communication_member_single_cell.png", True, True),
                              ("communication_member_cell_top.png", True, False),
                              ("communication_member_cell_middle.png", False, False),
                              ("communication_member_cell_bottom.png", False, True)):
        t = 0.5 if top else -10
        b = h - 0.5 if bottom else h + 10
        write_png(name, w, h, paint([(lambda x, y, t=t, b=b: rounded_rect(x, y, 0.5, t, w - 0.5, b, 5), LINE, 1.0),
                                     (lambda x, y, t=t, b=b: rounded_rect(x, y, 1.5, t + 1, w - 1.5, b - 1, 4), WHITE, 1.0)]))
    glyph_picture("communication_member_right_arrow.png", 12, 19, chevron(12, 19, "right", 2.2), GREY)
    # The member page's grouped rows: the same card, as wide as its table; the page stretches
    # them to each row's height with the rounded ends kept.
    w, h = 300, 44
    for name, top, bottom in (("communication_cell_bg_top.png", True, False),
                              ("communication_cell_bg_middle.png", False, False),
                              ("communication_cell_bg_bottom.png", False, True)):
        t = 0 if top else -10
        b = h if bottom else h + 10
        write_png(name, w, h, paint([(lambda x, y, t=t, b=b: rounded_rect(x, y, 0, t, w, b, 6), LINE, 1.0),
                                     (lambda x, y, t=t, b=b: rounded_rect(x, y, 1, t + 1, w - 1, b - 1, 5), WHITE, 1.0)]))
    button_background("personalInfo_button_orange.png", 150, 50, ORANGE)
    button_background("personalInfo_button_red.png", 150, 50, RED)
    # The member picker's check box: an empty box with an outline, and the box filled with a
    # white tick.
    write_png("checkbox1_unchecked.png", 22, 22,
              paint([(lambda x, y: rounded_rect(x, y, 1, 1, 21, 21, 4), (160, 164, 170), 1.0),
                     (lambda x, y: rounded_rect(x, y, 2.4, 2.4, 19.6, 19.6, 2.8), WHITE, 1.0)]))
    write_png("checkbox1_checked.png", 22, 22,
              paint([(lambda x, y: rounded_rect(x, y, 1, 1, 21, 21, 4), GREEN, 1.0),
                     (tick(22, 22, 2.4), WHITE, 1.0)]))
    button_background("communication_cell_delete.png", 55, 35, RED, 5)
    glyph_picture("pelmar_empty_background.png", 120, 120,
                  lambda x, y: min(frame(x, y, 20, 30, 92, 88, 8, 3), magnifier(56)(x - 58, y - 58)),
                  (200, 204, 210))


def me_and_office():
    button_background("oa_login.png", 245, 41, BLUE)
    field_background("oa_text.png", 245, 41)
    button_background("button_logout.png", 305, 49, RED)
    button_background("button_change_password.png", 153, 48, BLUE)
    button_background("button_commit.png", 300, 50, BLUE)
    field_background("bg_1.png", 308, 382, 6)
    field_background("bg_2.png", 308, 55, 6)
    field_background("bg_3.png", 300, 171, 6)
    for name, colour, glyph in (("personal_info.png", BLUE, card_glyph(28, 2)),
                                ("download_manager.png", GREEN, down_arrow(28, 2.2)),
                                ("release_cache.png", ORANGE, trash(28, 2)),
                                ("feed.png", (120, 96, 210), lines_glyph(28, 2)),
                                ("newVersion.png", ACCENT, up_in_circle(28, 2)),
                                ("contact_us.png", (40, 170, 180), phone(28, 2))):
        icon_tile(name, 28, colour, glyph)
    write_png("Icon.png", 57, 57, paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, 56.5, 56.5, 12), BLUE, 1.0),
                                         (bubble_glyph(57, 57, 4), WHITE, 1.0)]))
    for name, colour, glyph in (("success.png", GREEN, tick(40, 40, 4)),
                                ("info.png", BLUE, lambda x, y: min(circle(x, y, 20, 12, 2.6), seg(x, y, 20, 18, 20, 30, 4))),
                                ("warning.png", ORANGE, lambda x, y: min(seg(x, y, 20, 9, 20, 23, 4), circle(x, y, 20, 30, 2.6))),
                                ("error.png", RED, cross(40, 4))):
        write_png(name, 40, 40, paint([(lambda x, y: circle(x, y, 20, 20, 19), colour, 1.0), (glyph, WHITE, 1.0)]))
    for name, on in (("optionBut.png", False), ("optionButSel.png", True)):
        layers = [(lambda x, y: frame(x, y, 2, 2, 18, 18, 3, 1.4), DARK if not on else BLUE, 1.0)]
        if on:
            layers.append((tick(20, 20, 2.2), BLUE, 1.0))
        write_png(name, 20, 20, paint(layers))


def information_and_marketing():
    write_png("bottomBg.png", 8, 44, tile((248, 248, 249), top_line=LINE))
    write_png("tabBar_bg.png", 8, 44, tile((248, 248, 249), bottom_line=LINE, height=44))
    write_png("bottom_tab_background.png", 8, 49, tile((248, 248, 249), top_line=LINE))
    write_png("information_list_bg.png", 8, 8, tile(LIGHT))
    write_png("information_list_searchview_bg.png", 8, 44, tile((232, 234, 238), bottom_line=LINE, height=44))
    # The search field's magnifier, drawn a little heavier than the bar's to read at 14 points.
    glyph_picture("information_list_search_logo.png", 14, 14,
                  lambda x, y: min(ring(x, y, 5.8, 5.8, 3.9, 1.5), seg(x, y, 8.7, 8.7, 12.2, 12.2, 1.9)),
                  GREY)
    write_png("information_aloneMarketing_tableview_separator.png", 8, 30,
              tile((236, 238, 241), bottom_line=LINE, height=30))
    write_png("business_detail_cell_bg.png", 8, 80, tile(WHITE, bottom_line=LINE, height=80))
    glyph_picture("information_vote.png", 25, 20, bars(25, 20, 2.4), DARK)
    glyph_picture("information_comment.png", 29, 25, bubble_glyph(29, 25, 2), DARK)
    glyph_picture("information_read.png", 29, 25, eye(29, 25, 2), DARK)
    glyph_picture("information_share.png", 28, 28, share(28, 28, 2), DARK)
    glyph_picture("information_releaseComment.png", 20, 20, pencil(20, 1.6), DARK)
    write_png("information_titleLabel_bg.png", 301, 30, lambda x, y: (0, 0, 0, 120))
    write_png("information_circleMarketing_cell_bg.png", 304, 215,
              paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, 303.5, 214.5, 6), LINE, 1.0),
                     (lambda x, y: rounded_rect(x, y, 1.5, 1.5, 302.5, 213.5, 5), WHITE, 1.0)]))
    write_png("information_circleMarketing_bottom_bg.png", 146, 32,
              paint([(lambda x, y: rounded_rect(x, y, -8, 0, 146, 32, 8), ACCENT, 0.88)]))
    # Stored as PNG data under the name the screens ask for: the decoder reads the format from
    # the bytes, not from the name.
    write_png("circleMarketing_bg.jpg", 292, 200,
              lambda x, y: tuple(DEEP[i] + (BLUE[i] - DEEP[i]) * (1 - y / 200) for i in range(3)) + (255,))
    write_png("circleMarketing_line.png", 270, 1, lambda x, y: LINE + (255,))
    # The event detail's row icons, beside the rows' titles: theme, time, place, purpose and
    # participants.
    for name, glyph in (("eventTheme", flag(18, 1.6)), ("eventTime", clock(18, 1.6)),
                        ("eventLocation", lambda x, y: pin(21)(x + 1.5, y + 1)),
                        ("eventComment", bubble_glyph(18, 18, 1.6)),
                        ("eventContact", people(18, 18))):
        glyph_picture("circleMarketing_eventDetail_%s.png" % name, 18, 18, glyph, DARK)
    write_png("line_d.png", 280, 1, lambda x, y: LINE + (255,) if int(x) % 4 < 2 else CLEAR)
    write_png("event_detail_wave.png", 320, 8,
              paint([(lambda x, y: y - (4 + 2.5 * math.sin(x / 320 * 8 * math.pi)), (236, 238, 241), 1.0)]))
    for name, colour in (("eventGrayIcon.png", (150, 154, 160)), ("eventRedIcon.png", ACCENT)):
        write_png(name, 59, 67, paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, 58.5, 66.5, 5), colour, 1.0),
                                       (lambda x, y: rounded_rect(x, y, 3, 30, 56, 64, 3), WHITE, 0.25)]))
    placeholder("defaultLoadingImage.png", 320, 150)
    placeholder("defaultLoadingImage_heigh.png", 320, 240)
    placeholder("newsDefaultImage.png", 300, 170)
    for name, colour, glyph in (("biz.png", (80, 150, 230), pin(30)),
                                ("nearby.png", ORANGE, people(30, 30)),
                                ("group.png", GREEN, person(15, 15, 20))):
        icon_tile(name, 30, colour, glyph)
    # The home page's tiles carry their colour; these are their white glyphs.
    glyph_picture("bizCell.png", 73, 33, lambda x, y: pin(33)(x - 20, y), WHITE)
    glyph_picture("followChatCell.png", 73, 33, lambda x, y: bubble_glyph(33, 33, 2.4)(x - 20, y), WHITE)
    glyph_picture("nearbyCell.png", 73, 33, lambda x, y: people(33, 33)(x - 20, y), WHITE)
    glyph_picture("contactsCell.png", 73, 67, lambda x, y: card_glyph(60, 3)(x - 6.5, y - 3.5), WHITE)
    glyph_picture("notifyCell.png", 73, 67, lambda x, y: envelope(60, 60)(x - 6.5, y - 3.5), WHITE)
    write_png("fabu.png", 320, 45,
              paint([(lambda x, y: rounded_rect(x, y, 0, 0, 320, 45, 0), ACCENT, 0.92),
                     (lambda x, y: pencil(30, 2.2)(x - 145, y - 7.5), WHITE, 1.0)]))
    glyph_picture("redHook.png", 18, 13, tick(18, 13, 2.2), ACCENT)
    write_png("redSelected.png", 18, 18, paint([(lambda x, y: rounded_rect(x, y, 1, 1, 17, 17, 3), ACCENT, 1.0),
                                                (tick(18, 18, 2), WHITE, 1.0)]))
    glyph_picture("squareUnselected.png", 18, 18, lambda x, y: frame(x, y, 1.5, 1.5, 16.5, 16.5, 3, 1.2), GREY)
    glyph_picture("selectPhoto.png", 30, 30,
                  camera(30), GREY)
    glyph_picture("business_more_expand.png", 12, 12, chevron(12, 12, "down", 1.8), GREY)
    glyph_picture("business_more_eclapse.png", 12, 12, chevron(12, 12, "up", 1.8), GREY)


def training():
    glyph_picture("icon_html.png", 32, 36, lambda x, y: min(frame(x, y, 2, 2, 30, 34, 3, 1.6),
                                                            brackets(32, 36, 2)(x, y)), BLUE)
    glyph_picture("icon_video.png", 32, 36, lambda x, y: min(frame(x, y, 2, 2, 30, 34, 3, 1.6),
                                                             play(32, 36)(x, y)), ACCENT)
    glyph_picture("training_button_download.png", 23, 23,
                  lambda x, y: min(ring(x, y, 11.5, 11.5, 10.5, 1.4), down_arrow(23, 1.6)(x, y)), BLUE)
    glyph_picture("training_button_pause.png", 23, 23,
                  lambda x, y: min(ring(x, y, 11.5, 11.5, 10.5, 1.4), pause(23)(x, y)), ACCENT)
    write_png("training_cell_download_status_1.png", 21, 21,
              paint([(lambda x, y: ring(x, y, 10.5, 10.5, 9.5, 1.4), BLUE, 1.0), (down_arrow(21, 1.6), BLUE, 1.0)]))
    write_png("training_cell_download_status_pause.png", 21, 21,
              paint([(lambda x, y: ring(x, y, 10.5, 10.5, 9.5, 1.4), ACCENT, 1.0), (pause(21), ACCENT, 1.0)]))
    write_png("training_cell_download_status_finished.png", 21, 21,
              paint([(lambda x, y: circle(x, y, 10.5, 10.5, 10), GREEN, 1.0), (tick(21, 21, 2), WHITE, 1.0)]))
    write_png("training_cell_bottom.png", 320, 10,
              lambda x, y: (0, 0, 0, max(0, 40 - y * 8)))
    # The course rows' chapter badge carries white text: a deep accent that the text reads on.
    write_png("training_chapter_bg.png", 71, 31,
              paint([(lambda x, y: rounded_rect(x, y, 0.5, 0.5, 70.5, 30.5, 15), CHAPTER, 1.0)]))
    write_png("training_filter_view_bg.png", 149, 161,
              paint([(lambda x, y: min(rounded_rect(x, y, 1, 9, 148, 160, 5),
                                       triangle(x, y, (118, 10), (134, 10), (126, 1))), (200, 204, 210), 1.0),
                     (lambda x, y: min(rounded_rect(x, y, 2, 10, 147, 159, 4),
                                       triangle(x, y, (120, 11), (132, 11), (126, 3))), WHITE, 1.0)]))
    write_png("training_filter_view_cell_selected.png", 149, 32,
              paint([(lambda x, y: rounded_rect(x, y, 4, 2, 145, 30, 4), ACCENT, 1.0)]))
    glyph_picture("check_no.png", 19, 18, lambda x, y: ring(x, y, 9.5, 9, 8, 1.4), GREY)
    write_png("check_yes.png", 19, 18, paint([(lambda x, y: circle(x, y, 9.5, 9, 8.7), ACCENT, 1.0),
                                              (tick(19, 18, 2), WHITE, 1.0)]))
    glyph_picture("write.png", 25, 25, pencil(25, 2), WHITE)


def main():
    navigation_bar()
    chat_bar()
    bubbles()
    groups_and_members()
    me_and_office()
    information_and_marketing()
    training()


if __name__ == "__main__":
    main()
