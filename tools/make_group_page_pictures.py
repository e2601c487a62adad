#!/usr/bin/env python3
"""Draws the group information page's pictures into app/Resources: the default member avatar,
the add and remove tiles, the removal badge and the editor's clear icon (the property rows'
arrow is the marketing library's, from make_pictures.py) (plain shapes, no text). Run from the project's root; the pictures are committed, so this
runs only when they change."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "app", "Resources")


def png(name, w, h, fn):
    """Writes the picture; fn(x, y) gives (r, g, b, alpha 0-1), sampled 4 x 4 per pixel."""
    rows = b''
    for y in range(h):
        row = b'\x00'
        for x in range(w):
            # 4x4 supersampling for smooth edges
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = fn(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            a = acc[3] / 16
            if a > 0:
                r, g, b = (acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3])
            else:
                r = g = b = 0
            row += bytes([int(r + .5), int(g + .5), int(b + .5), int(a * 255 + .5)])
        rows += row
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)

def inRoundRect(x, y, w, h, r):
    cx = min(max(x, r), w - r); cy = min(max(y, r), h - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def avatar(x, y):
    if not inRoundRect(x, y, 60, 60, 4): return (0, 0, 0, 0)
    if (x - 30) ** 2 + (y - 23) ** 2 <= 11 ** 2: return (250, 250, 250, 1)
    if (x - 30) ** 2 / 20 ** 2 + (y - 56) ** 2 / 17 ** 2 <= 1: return (250, 250, 250, 1)
    return (196, 202, 208, 1)
png('chat_person_cell_default.png', 60, 60, avatar)

def tile(sign):
    def f(x, y):
        if not inRoundRect(x, y, 60, 60, 4): return (0, 0, 0, 0)
        if not inRoundRect(x - 1.5, y - 1.5, 57, 57, 3): return (150, 156, 160, 1)
        bar = abs(y - 30) <= 1.5 and abs(x - 30) <= 14
        if sign == '+': bar = bar or (abs(x - 30) <= 1.5 and abs(y - 30) <= 14)
        return (150, 156, 160, 1) if bar else (236, 238, 240, 1)
    return f
png('communication_member_add.png', 60, 60, tile('+'))
png('communication_member_min.png', 60, 60, tile('-'))

def badge(x, y):
    if (x - 11) ** 2 + (y - 11) ** 2 > 10.5 ** 2: return (0, 0, 0, 0)
    if abs(y - 11) <= 1.5 and abs(x - 11) <= 6: return (255, 255, 255, 1)
    return (220, 40, 40, 1)
png('communication_member_delete.png', 22, 22, badge)

def close(x, y):
    if (x - 7) ** 2 + (y - 7) ** 2 > 7 ** 2: return (0, 0, 0, 0)
    u, v = x - 7, y - 7
    if (abs(u - v) <= 1.1 or abs(u + v) <= 1.1) and abs(u) <= 3.5 and abs(v) <= 3.5:
        return (255, 255, 255, 1)
    return (170, 170, 170, 1)
png('btn_close.png', 14, 14, close)
