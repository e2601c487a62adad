#!/usr/bin/env python3
"""Draws the photo overlay's button pictures into app/Resources: white pictograms on clear
ground, 32 x 32 (the shutter's camera dark, for its light grey button). Run from the project's
root; the pictures are committed, so this runs only when they change."""
import math

from make_pictures import WHITE, circle, coverage, over, rounded_rect, write_png

DARK = (60, 60, 60)


def segment(x, y, ax, ay, bx, by):
    """Distance from the point to the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def stroke(d, width):
    return coverage(d - width / 2)


def ring(x, y, cx, cy, r, width):
    return coverage(abs(circle(x, y, cx, cy, r)) - width / 2)


def icon(draw):
    def pixel(x, y):
        return over((0, 0, 0, 0), draw[1], min(1.0, draw[0](x, y)))
    return pixel


def inside(px, py, poly):
    """Whether the point lies inside the polygon (even-odd rule)."""
    hit = False
    for i in range(len(poly)):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % len(poly)]
        if (y1 > py) != (y2 > py) and px < (x2 - x1) * (py - y1) / (y2 - y1) + x1:
            hit = not hit
    return 1.0 if hit else 0.0


def album(x, y):
    frame = coverage(abs(rounded_rect(x, y, 5, 8, 27, 25, 2) + 1) - 1)
    hill = inside(x, y, [(7, 23), (14, 14), (19, 20), (21, 18), (25, 23)])
    sun = coverage(circle(x, y, 21, 13, 2.2))
    return max(frame, hill, sun)


def camera(x, y):
    body = coverage(rounded_rect(x, y, 6, 11, 26, 25, 3))
    top = coverage(rounded_rect(x, y, 12, 8, 20, 12, 1))
    lens = coverage(circle(x, y, 16, 18, 4.5))
    return max(body, top) * (1 - lens) + ring(x, y, 16, 18, 3, 1.5)


def cross(x, y):
    return max(stroke(segment(x, y, 9, 9, 23, 23), 3), stroke(segment(x, y, 23, 9, 9, 23), 3))


def circled_cross(x, y):
    small = max(stroke(segment(x, y, 12, 12, 20, 20), 2.5), stroke(segment(x, y, 20, 12, 12, 20), 2.5))
    return max(ring(x, y, 16, 16, 11, 2.5), small)


def tick(x, y):
    return max(stroke(segment(x, y, 7, 17, 13, 23), 3.5), stroke(segment(x, y, 13, 23, 25, 9), 3.5))


def turn(x, y):
    angle = math.degrees(math.atan2(y - 16, x - 16))
    arc = ring(x, y, 16, 16, 9, 3) if not -160 < angle < -95 else 0
    head = inside(x, y, [(10, 3), (18, 7), (11, 12)])
    return max(arc, head)


def switch(x, y):
    upper = ring(x, y, 16, 16, 9, 2.5) if y < 15 and x < 23 else 0
    lower = ring(x, y, 16, 16, 9, 2.5) if y > 17 and x > 9 else 0
    right = inside(x, y, [(20, 13), (30, 13), (25, 19)])
    left = inside(x, y, [(2, 19), (12, 19), (7, 13)])
    return max(upper, lower, right, left)


def bolt(x, y):
    return inside(x, y, [(19, 3), (9, 18), (15, 18), (12, 29), (23, 13), (17, 13), (21, 3)])


def main():
    for name, shape, color in (("album.png", album, WHITE), ("takePhoto.png", camera, DARK),
                               ("exitPhoto.png", cross, WHITE),
                               ("disagree.png", circled_cross, WHITE), ("agree.png", tick, WHITE),
                               ("rotate.png", turn, WHITE), ("switchFrontRear.png", switch, WHITE),
                               ("lightning.png", bolt, WHITE)):
        write_png(name, 32, 32, icon((shape, color)))


if __name__ == "__main__":
    main()
