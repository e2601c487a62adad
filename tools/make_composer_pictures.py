#!/usr/bin/env python3
"""Draws the post composer's and the tag chooser's small pictures into app/Resources: the tag
marks (selected, unselected, radio), the add-photo sign, the keyboard and arrow of the keyboard
button, the cancel-place cross, the location pin and the SMS check box. Plain shapes; run from
the project's root; the pictures are committed, so this runs only when they change."""
import math

from make_pictures import circle, coverage, rounded_rect, write_png

ACCENT = (54, 120, 181)
GREY = (150, 150, 150)
DARK = (80, 80, 80)
WHITE = (255, 255, 255)


def segment(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) - width / 2


def ring(size, fill):
    c = size / 2

    def pixel(x, y):
        outer = coverage(abs(circle(x, y, c, c, c - 2)) - 1)
        dot = coverage(circle(x, y, c, c, c / 2 - 1)) if fill else 0.0
        a = max(outer, dot)
        color = ACCENT if fill else GREY
        return (*color, 255 * a)

    return pixel


def check_mark(size):
    def pixel(x, y):
        d = min(segment(x, y, size * 0.2, size * 0.55, size * 0.42, size * 0.78, 3),
                segment(x, y, size * 0.42, size * 0.78, size * 0.82, size * 0.25, 3))
        return (*ACCENT, 255 * coverage(d))

    return pixel


def check_box(size, checked):
    def pixel(x, y):
        box = coverage(abs(rounded_rect(x, y, 2, 2, size - 2, size - 2, 3)) - 1)
        mark = 0.0
        if checked:
            mark = coverage(min(segment(x, y, size * 0.25, size * 0.5, size * 0.45, size * 0.72, 3),
                                segment(x, y, size * 0.45, size * 0.72, size * 0.78, size * 0.28, 3)))
        a = max(box, mark)
        return (*(ACCENT if mark > box else DARK), 255 * a)

    return pixel


def add_photo(x, y):
    d = min(segment(x, y, 20, 6, 20, 34, 5), segment(x, y, 6, 20, 34, 20, 5))
    return (*GREY, 255 * coverage(d))


def keyboard(x, y):
    frame = coverage(abs(rounded_rect(x, y, 1, 1, 21, 13, 2)) - 0.7)
    keys = 0.0
    for row in (4.5, 7.5):
        for col in range(4, 20, 4):
            keys = max(keys, coverage(rounded_rect(x, y, col - 1, row - 1, col + 1, row + 1, 0.5)))
    keys = max(keys, coverage(segment(x, y, 6, 10.5, 16, 10.5, 1.5)))
    return (*DARK, 255 * max(frame, keys))


def up_arrow(x, y):
    d = min(segment(x, y, 5, 2, 5, 12, 2), segment(x, y, 5, 2, 1.5, 6, 2),
            segment(x, y, 5, 2, 8.5, 6, 2))
    return (*DARK, 255 * coverage(d))


def cancel(x, y):
    disc = coverage(circle(x, y, 12, 12, 10))
    cross = coverage(min(segment(x, y, 8, 8, 16, 16, 2.5), segment(x, y, 16, 8, 8, 16, 2.5)))
    if cross > 0:
        return (*WHITE, 255 * disc)
    return (*GREY, 255 * disc)


def location(x, y):
    head = circle(x, y, 10, 8, 6)
    tip = segment(x, y, 10, 12, 10, 19, 3)
    hole = circle(x, y, 10, 8, 2.2)
    d = max(min(head, tip), -hole)
    return (*WHITE, 255 * coverage(d))


def main():
    write_png("selected.png", 20, 20, check_mark(20))
    write_png("unselected.png", 20, 20, ring(20, False))
    write_png("radioButton.png", 20, 20, ring(20, True))
    write_png("addPhoto.png", 40, 40, add_photo)
    write_png("keyboard.png", 22, 14, keyboard)
    write_png("upArrow.png", 10, 14, up_arrow)
    write_png("cancel.png", 24, 24, cancel)
    write_png("location.png", 20, 20, location)
    write_png("btn_check.png", 25, 25, check_box(25, False))
    write_png("btn_checked.png", 25, 25, check_box(25, True))


if __name__ == "__main__":
    main()
