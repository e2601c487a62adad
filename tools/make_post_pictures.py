#!/usr/bin/env python3
"""Draws the supply/demand post pictures into app/Resources: the demand and supply flags (a
disc with a bar or a ring), the tag mark, the post page's bar icons (follow, followed, share,
delete, direct message), the post row's counter icons and comment line, and the pressed tag's
background. Plain shapes; run from the project's root; the pictures are committed, so this runs
only when they change."""
import math

from make_pictures import circle, coverage, rounded_rect, write_png

DEMAND = (214, 92, 48)
SUPPLY = (62, 150, 84)
ACCENT = (54, 120, 181)
GREY = (130, 130, 140)
WHITE = (255, 255, 255)


def segment(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) - width / 2


def flag(size, color, demand):
    c = size / 2

    def pixel(x, y):
        disc = coverage(circle(x, y, c, c, c - 1))
        if demand:
            mark = coverage(min(segment(x, y, c, size * 0.25, c, size * 0.62, 4),
                                circle(x, y, c, size * 0.76, 2.5)))
        else:
            mark = coverage(abs(circle(x, y, c, c, size * 0.24)) - 2)
        if mark > 0.5:
            return (*WHITE, 255 * disc)
        return (*color, 255 * disc)

    return pixel


def tag_mark(x, y):
    body = coverage(rounded_rect(x, y, 2, 4, 14, 12, 2))
    hole = coverage(circle(x, y, 5, 8, 1.3))
    return (*GREY, 255 * max(0.0, body - hole))


def star(size, filled, color):
    c = size / 2
    points = []
    for i in range(10):
        r = (size * 0.45) if i % 2 == 0 else (size * 0.2)
        a = -math.pi / 2 + i * math.pi / 5
        points.append((c + r * math.cos(a), c + r * math.sin(a)))

    def inside(x, y):
        n, hit = len(points), False
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit

    def edge(x, y):
        return min(segment(x, y, *points[i], *points[(i + 1) % len(points)], 1.5)
                   for i in range(len(points)))

    def pixel(x, y):
        a = coverage(edge(x, y))
        if filled and inside(x, y):
            a = 1.0
        return (*color, 255 * a)

    return pixel


def share(size, color):
    def pixel(x, y):
        s = size / 24
        dots = min(circle(x, y, 6 * s, 12 * s, 3 * s), circle(x, y, 18 * s, 6 * s, 3 * s),
                   circle(x, y, 18 * s, 18 * s, 3 * s))
        lines = min(segment(x, y, 6 * s, 12 * s, 18 * s, 6 * s, 1.5),
                    segment(x, y, 6 * s, 12 * s, 18 * s, 18 * s, 1.5))
        return (*color, 255 * coverage(min(dots, lines)))

    return pixel


def bin_icon(x, y):
    lid = segment(x, y, 5, 6, 19, 6, 2)
    body = abs(rounded_rect(x, y, 7, 8, 17, 20, 1.5)) - 0.8
    return (*GREY, 255 * coverage(min(lid, body)))


def bubble(size, color):
    def pixel(x, y):
        s = size / 24
        body = abs(rounded_rect(x, y, 3 * s, 4 * s, 21 * s, 16 * s, 4 * s)) - 0.8
        tail = segment(x, y, 8 * s, 16 * s, 6 * s, 20 * s, 1.6)
        return (*color, 255 * coverage(min(body, tail)))

    return pixel


def comment_line(x, y):
    return (200, 200, 205, 255 * coverage(abs(y - 5) - 0.5))


def dark_blue(x, y):
    return (*ACCENT, 255 * coverage(rounded_rect(x, y, 0, 0, 20, 16, 3)))


def main():
    write_png("demand.png", 42, 42, flag(42, DEMAND, True))
    write_png("supply.png", 42, 42, flag(42, SUPPLY, False))
    write_png("supplyDemand_qiu.png", 42, 42, flag(42, DEMAND, True))
    write_png("supplyDemand_gong.png", 42, 42, flag(42, SUPPLY, False))
    write_png("tag.png", 16, 16, tag_mark)
    write_png("unfollowed.png", 24, 24, star(24, False, GREY))
    write_png("followed.png", 24, 24, star(24, True, (230, 160, 40)))
    write_png("sendShare.png", 24, 24, share(24, GREY))
    write_png("delete.png", 24, 24, bin_icon)
    write_png("sendDM.png", 24, 24, bubble(24, GREY))
    write_png("commentLabel.png", 20, 20, bubble(20, GREY))
    write_png("favoriteLabel.png", 20, 20, star(20, False, GREY))
    write_png("shareLabel.png", 20, 20, share(20, GREY))
    write_png("commentLine.png", 320, 10, comment_line)
    write_png("darkBlueButton.png", 20, 16, dark_blue)


if __name__ == "__main__":
    main()
