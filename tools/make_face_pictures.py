#!/usr/bin/env python3
"""Draws the loading bar's faces into app/Resources: beijingOpera0.png to beijingOpera27.png,
small opera masks (an oval face in one of seven colours, with one of four patterns of brows,
eye patches and forehead mark). Plain shapes; run from the project's root; the pictures are
committed, so this runs only when they change."""
import math

from make_pictures import circle, coverage, over, write_png

SIZE = 30
FACES = [
    (200, 40, 40),    # red
    (245, 240, 230),  # white
    (40, 40, 40),     # black
    (40, 90, 190),    # blue
    (220, 170, 40),   # gold
    (50, 140, 70),    # green
    (130, 60, 150),   # purple
]
BLACK = (20, 20, 20)
WHITE = (255, 255, 255)


def ellipse(x, y, cx, cy, rx, ry):
    """Approximate signed distance to an ellipse (negative inside)."""
    k = math.hypot((x - cx) / rx, (y - cy) / ry)
    return (k - 1) * min(rx, ry)


def mark(face):
    """A colour that stands out on the face."""
    return WHITE if sum(face) < 300 else BLACK


def mask(face, pattern):
    ink = mark(face)
    accent = (200, 40, 40) if face != (200, 40, 40) else (245, 200, 60)

    def pixel(x, y):
        p = (0, 0, 0, 0)
        p = over(p, BLACK, coverage(ellipse(x, y, 15, 15.5, 12.5, 14)))
        p = over(p, face, coverage(ellipse(x, y, 15, 15.5, 11.5, 13)))
        if pattern == 0:    # arched brows
            for side in (-1, 1):
                p = over(p, ink, coverage(abs(circle(x, y, 15 + side * 6, 13, 5)) - 0.9
                                          if y < 12 else 1))
        elif pattern == 1:  # wide eye patches
            for side in (-1, 1):
                p = over(p, ink, coverage(ellipse(x, y, 15 + side * 5.5, 13, 4, 2.6)))
        elif pattern == 2:  # a forehead flame
            p = over(p, accent, coverage(ellipse(x, y, 15, 7, 2, 4.5)))
        else:               # cheek marks
            for side in (-1, 1):
                p = over(p, accent, coverage(circle(x, y, 15 + side * 6.5, 19, 2.4)))
        for side in (-1, 1):  # the eyes
            p = over(p, WHITE, coverage(ellipse(x, y, 15 + side * 5, 13.5, 2.4, 1.5)))
            p = over(p, BLACK, coverage(circle(x, y, 15 + side * 5, 13.5, 0.9)))
        # The mouth.
        p = over(p, ink if pattern % 2 else accent, coverage(ellipse(x, y, 15, 23, 3.2, 1.2)))
        return p
    return pixel


def main():
    for n in range(28):
        write_png("beijingOpera%d.png" % n, SIZE, SIZE, mask(FACES[n % 7], n // 7))


if __name__ == "__main__":
    main()
