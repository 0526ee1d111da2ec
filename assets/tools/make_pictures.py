#!/usr/bin/env python3
"""Draws every picture of the program into assets/pictures/.

    python3 assets/tools/make_pictures.py            # write the pictures
    python3 assets/tools/make_pictures.py --sheet F  # also a contact sheet PNG

Standard library only. Icons are drawn on a 16-unit grid and rendered at 1x
(16 px) and 2x (32 px). Pictures of an image list that keys on magenta are
written as 24-bit RGB on #FF00FF: a pixel at least half covered keeps its own
colour, the rest is magenta. The bar textures, the menu picture, the grips and
the column arrows are computed pixel by pixel.
"""

import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixelkit import (Canvas, Linear, Path, Radial, compound, inset, mix, read_png,  # noqa: E402
                      rgb, shade, stroke_path, write_png)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', 'pictures'))
MAGENTA = (255, 0, 255)


# ---------------------------------------------------------------- helpers

def grad(top, bottom, y0=0, y1=16):
    return Linear((0, y0), (0, y1), [(0, top), (1, bottom)])


def hgrad(left, right, x0=0, x1=16):
    return Linear((x0, 0), (x1, 0), [(0, left), (1, right)])


def capsule(x0, y0, x1, y1, w):
    return stroke_path(Path().move(x0, y0).line(x1, y1), w, cap='round')


def grown(part, g):
    """A primitive grown by g units on every side."""
    kind = part[0]
    if kind == 'cap':
        _, x0, y0, x1, y1, w = part
        return capsule(x0, y0, x1, y1, w + 2 * g)
    if kind == 'rr':
        _, x, y, w, h, r = part
        return Path().rrect(x - g, y - g, w + 2 * g, h + 2 * g, r + g)
    if kind == 'circle':
        _, cx, cy, r = part
        return Path().circle(cx, cy, r + g)
    if kind == 'ell':
        _, cx, cy, rx, ry = part
        return Path().ellipse(cx, cy, rx + g, ry + g)
    if kind == 'path':
        return inset(part[1], -g) if g else part[1]
    raise ValueError(kind)


def blob(c, parts, fill, outline, g=None):
    """A union of primitives with one outline around the whole: the outline
    colour is laid down grown, the fill on top at the true size."""
    g = c.o if g is None else g
    for p in parts:
        c.fill(grown(p, g), outline)
    for p in parts:
        c.fill(grown(p, 0), fill)


def page(c, x0, y0, x1, y1, fold=3, lines=False, line_x1=None):
    """A sheet of paper with a folded top-right corner."""
    body = Path().poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    c.shape(body, grad('#FFFFFF', '#DCE5F0', y0, y1), rgb('#68788F'))
    corner = Path().poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)])
    c.fill(corner, grad('#F4F7FB', '#B9C7D8', y0, y0 + fold))
    c.stroke(Path().move(x1 - fold + c.o / 2, y0).line(x1 - fold + c.o / 2, y0 + fold - c.o / 2)
             .line(x1, y0 + fold - c.o / 2), rgb('#68788F'), c.o)
    if lines:
        lx1 = (x1 - 2) if line_x1 is None else line_x1
        y = y0 + 3.5
        while y < y1 - 1.5:
            c.stroke(Path().move(x0 + 2, y).line(lx1, y), rgb('#8DA2C0'), 1)
            y += 2


def folder_back(c, x0=1, y0=2, x1=15, y1=14):
    tab = Path().poly([(x0, y0 + 1), (x0 + 1, y0), (x0 + 5, y0), (x0 + 6, y0 + 1.5),
                       (x1, y0 + 1.5), (x1, y1), (x0, y1)])
    c.shape(tab, grad('#F7D46A', '#D9A323', y0, y1), rgb('#9A6F0C'))


def folder_closed(c, x0=1, y0=2, x1=15, y1=14):
    folder_back(c, x0, y0, x1, y1)
    front = Path().rect(x0, y0 + 3, x1 - x0, y1 - y0 - 3)
    c.shape(front, grad('#FFF0B0', '#F2C33C', y0 + 3, y1), rgb('#9A6F0C'))
    c.stroke(Path().move(x0 + 1, y0 + 4.5).line(x1 - 1, y0 + 4.5), rgb('#FFFBE3'), c.o)


def folder_open(c, x0=1, y0=2, x1=15, y1=14):
    folder_back(c, x0, y0, x1 - 1, y1)
    sheet = Path().rect(x0 + 2, y0 + 2.5, x1 - x0 - 5, 5)
    c.shape(sheet, rgb('#FFFFFF'), rgb('#8A96A8'))
    front = Path().poly([(x0 + 3, y0 + 5), (x1 + 1, y0 + 5), (x1 - 2, y1), (x0, y1)])
    c.shape(front, grad('#FFF3C2', '#F0BC30', y0 + 5, y1), rgb('#9A6F0C'))


def plus_badge(c, cx=12, cy=12):
    parts = [('rr', cx - 3.5, cy - 1.25, 7, 2.5, 0.3), ('rr', cx - 1.25, cy - 3.5, 2.5, 7, 0.3)]
    blob(c, parts, grad('#8BE36B', '#2F9E1F', cy - 3.5, cy + 3.5), rgb('#1C6410'), 1)


def cross_badge(c, cx=12, cy=12):
    parts = [('cap', cx - 2.6, cy - 2.6, cx + 2.6, cy + 2.6, 2.2),
             ('cap', cx - 2.6, cy + 2.6, cx + 2.6, cy - 2.6, 2.2)]
    blob(c, parts, grad('#FF7A6A', '#D21B12', cy - 3.5, cy + 3.5), rgb('#7E0B06'), 1)


def pencil(c):
    body = Path().poly([(13.2, 1.6), (15.4, 3.8), (7.0, 12.2), (4.8, 10.0)])
    c.shape(body, Linear((4.8, 10), (7, 12.2), [(0, '#FFD34D'), (1, '#E08A00')]),
            rgb('#8A5200'), join='round')
    tip = Path().poly([(4.8, 10.0), (7.0, 12.2), (3.4, 13.6)])
    c.shape(tip, rgb('#F5D8A8'), rgb('#8A5200'), join='round')
    c.fill(Path().poly([(3.4, 13.6), (4.0, 12.3), (4.7, 13.0)]), rgb('#333333'))
    band = Path().poly([(13.2, 1.6), (15.4, 3.8), (14.2, 5.0), (12.0, 2.8)])
    c.fill(band, rgb('#E85D75'))


def lined_page(c, x1=12):
    page(c, 2, 1, x1, 15, fold=3, lines=True)


def text_lines(c, spec):
    for x0, x1, y in spec:
        c.fill(Path().rect(x0, y, x1 - x0, 1), rgb('#2B3440'))


BITMAP_3x5 = {
    'S': ['111', '100', '111', '001', '111'],
    'T': ['111', '010', '010', '010', '010'],
    'O': ['111', '101', '101', '101', '111'],
    'P': ['111', '101', '111', '100', '100'],
}
BITMAP_5x7 = {
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'P': ['11110', '10001', '10001', '11110', '10000', '10000', '10000'],
}


def bitmap_text(c, text, font, x, y, gap, colour):
    """Device-pixel text at device position (x, y)."""
    for ch in text:
        rows = font[ch]
        for j, row in enumerate(rows):
            for i, bit in enumerate(row):
                if bit == '1':
                    c.set(x + i, y + j, colour)
        x += len(rows[0]) + gap


# ---------------------------------------------------------------- the 24 document icons

def ic_sticky_note(c):
    body = Path().poly([(1, 1), (15, 1), (15, 11), (11, 15), (1, 15)])
    c.shape(body, grad('#FFF7A8', '#F4D03F', 1, 15), rgb('#A88A12'))
    c.fill(Path().rect(2, 2, 12, 2), rgb('#F2CF3A'))
    curl = Path().poly([(11, 15), (11.5, 11.5), (15, 11)])
    c.shape(curl, grad('#FCE68A', '#D9AE1E', 11, 15), rgb('#A88A12'), join='round')
    for y, x1 in ((6, 12), (8.5, 12), (11, 9)):
        c.fill(Path().rect(3, y, x1 - 3, 1), rgb('#C8A52E'))


def ic_diamond(c):
    dark = rgb('#0D3683')
    c.fill(Path().poly([(5, 2), (11, 2), (12, 6), (4, 6)]), rgb('#79B8FF'))
    c.fill(Path().poly([(5, 2), (4, 6), (1, 6)]), rgb('#B7DCFF'))
    c.fill(Path().poly([(11, 2), (15, 6), (12, 6)]), rgb('#3E86EE'))
    c.fill(Path().poly([(1, 6), (4, 6), (8, 15)]), rgb('#3C84EA'))
    c.fill(Path().poly([(4, 6), (12, 6), (8, 15)]), grad('#2A6FDB', '#1A4FB0', 6, 15))
    c.fill(Path().poly([(12, 6), (15, 6), (8, 15)]), rgb('#143F95'))
    outer = Path().poly([(5, 2), (11, 2), (15, 6), (8, 15), (1, 6)])
    c.shape(outer, None, dark)
    c.stroke(Path().move(1.5, 6).line(14.5, 6), rgb('#1E5BC6'), c.o)
    c.fill(Path().poly([(6.5, 3), (8, 3), (7, 5)]), rgb('#FFFFFF'), 0.85)


def ic_contact_card(c):
    card = Path().rrect(1, 2, 14, 12, 1.5)
    c.shape(card, grad('#FFFFFF', '#E3EAF4', 2, 14), rgb('#5D6F88'), join='round')
    c.fill(Path().rect(1.5, 2.5, 13, 2.5), grad('#6FA3E8', '#3F77C9', 2, 5))
    c.fill(Path().circle(5, 8, 1.7), rgb('#3F6FB5'))
    shoulders = Path().move(2, 13).line(2, 12.4).cubic(2, 10.8, 3.2, 10.3, 5, 10.3) \
        .cubic(6.8, 10.3, 8, 10.8, 8, 12.4).line(8, 13).close()
    c.fill(shoulders, rgb('#3F6FB5'))
    for y, x1 in ((7, 14), (9, 14), (11, 12)):
        c.fill(Path().rect(9, y, x1 - 9, 1), rgb('#8797AE'))


def ic_snowflake(c):
    arms = Path()
    for k in range(6):
        a = math.radians(90 + 60 * k)
        ex, ey = 8 + 6.6 * math.cos(a), 8 - 6.6 * math.sin(a)
        arms += Path().move(8, 8).line(ex, ey)
        for t, blen in ((0.55, 2.3),):
            bx, by = 8 + 6.6 * t * math.cos(a), 8 - 6.6 * t * math.sin(a)
            for s in (-1, 1):
                b = a + s * math.radians(50)
                arms += Path().move(bx, by).line(bx + blen * math.cos(b), by - blen * math.sin(b))
    c.fill(stroke_path(arms, 2.7, cap='round'), rgb('#5E9CCB'))
    c.fill(stroke_path(arms, 1.2, cap='round'), rgb('#EAF7FF'))
    c.fill(Path().circle(8, 8, 1.4), rgb('#FFFFFF'))


def ic_stop(c):
    octa = [(5, 1), (11, 1), (15, 5), (15, 11), (11, 15), (5, 15), (1, 11), (1, 5)]
    c.shape(Path().poly(octa), rgb('#FFFFFF'), rgb('#7C0A0A'))
    inner = inset(Path().poly(octa), 2 * c.o if c.s > 1 else 1.6)
    c.fill(inner, grad('#F25555', '#B31212', 2, 14))
    white = (1, 1, 1, 1)
    if c.s == 1:
        bitmap_text(c, 'STOP', BITMAP_3x5, 2, 6, 0, white)
    else:
        s = c.s
        w = 4 * 5 + 3
        bitmap_text(c, 'STOP', BITMAP_5x7, (16 * s - w) // 2, (16 * s - 7) // 2, 1, white)


def ic_raised_hand(c):
    parts = [('cap', 4, 4, 4, 9, 2), ('cap', 7, 2.2, 7, 9, 2), ('cap', 10, 2.6, 10, 9, 2),
             ('cap', 13, 4.6, 13, 9.5, 2), ('rr', 3, 7.5, 11, 7.5, 3.2),
             ('cap', 3.2, 12, 1.6, 8.4, 2)]
    blob(c, parts, grad('#FF6A5C', '#C4150E', 1, 15), rgb('#6E0905'))
    c.stroke(Path().arc(8.6, 10.3, 3.2, 2.2, 20, 160), rgb('#A3120B'), c.o)


def tag_shape(x0=1, y0=4, x1=15, y1=12, hole=(5, 8), r=1.1):
    mid = (y0 + y1) / 2
    outer = Path().poly([(x0, mid), (x0 + 4, y0), (x1, y0), (x1, y1), (x0 + 4, y1)])
    return compound(outer, Path().circle(hole[0], hole[1], r))


def ic_price_tag_blue(c):
    # A price tag hanging diagonally from its string, the point at the top left.
    shape = tag_shape(1.2, 4.0, 14.8, 12.0, (4.9, 8), 1.2).rotated(45, (8, 8))
    c.fill(shape, rgb('#123F8C'))
    c.fill(inset(shape, c.o), Linear((3, 3), (13, 13), [(0, '#9CCDFF'), (1, '#2263CC')]))
    lines = Path().move(7.5, 8).line(12, 8).move(7.5, 10).line(11, 10)
    c.stroke(lines.rotated(45, (8, 8)), rgb('#E6F1FF'), c.o * 1.2)
    hx = 8 + (4.9 - 8) * math.cos(math.radians(45))
    hy = 8 + (4.9 - 8) * math.sin(math.radians(45))
    string = Path().move(hx, hy).cubic(hx - 1.5, hy + 1.5, 0.4, 3.5, 0.6, 0.6)
    c.stroke(string, rgb('#6B5235'), 0.8, cap='round')


def ic_paw(c):
    ink = Linear((0, 2), (0, 15), [(0, '#4A4A4A'), (1, '#0E0E0E')])
    c.fill(Path().ellipse(3.1, 7.1, 1.6, 2.1).rotated(-25, (3.1, 7.1)), ink)
    c.fill(Path().ellipse(6.2, 3.9, 1.7, 2.2).rotated(-8, (6.2, 3.9)), ink)
    c.fill(Path().ellipse(9.8, 3.9, 1.7, 2.2).rotated(8, (9.8, 3.9)), ink)
    c.fill(Path().ellipse(12.9, 7.1, 1.6, 2.1).rotated(25, (12.9, 7.1)), ink)
    pad = Path().move(8, 8.2).cubic(10.4, 8.2, 12.6, 10.8, 12.4, 12.6) \
        .cubic(12.2, 14.4, 10.2, 14.6, 8, 13.9).cubic(5.8, 14.6, 3.8, 14.4, 3.6, 12.6) \
        .cubic(3.4, 10.8, 5.6, 8.2, 8, 8.2).close()
    c.fill(pad, ink)


def ic_star_burst(c):
    pts = []
    n = 10
    for k in range(2 * n):
        r = 7.6 if k % 2 == 0 else 4.3
        a = math.radians(-90 + 180 * k / n)
        pts.append((8 + r * math.cos(a), 8 + r * math.sin(a)))
    star = Path().poly(pts)
    c.fill(star, rgb('#0E3A8A'))
    c.fill(inset(star, c.o), Radial((6.8, 6.5), 7.5, [(0, '#D5ECFF'), (0.45, '#5FA8FF'),
                                                       (1, '#1E5FD3')]))


def ic_light_bulb(c):
    glass = Path().move(5.6, 11).cubic(5.6, 9, 3, 8.4, 3, 5.6).cubic(3, 2.8, 5.3, 1, 8, 1) \
        .cubic(10.7, 1, 13, 2.8, 13, 5.6).cubic(13, 8.4, 10.4, 9, 10.4, 11).close()
    c.fill(glass, rgb('#9C7F12'))
    c.fill(inset(glass, c.o), Radial((7, 4.5), 7, [(0, '#FFFFF0'), (0.5, '#FFF08A'),
                                                   (1, '#F0C520')]))
    c.stroke(Path().move(6.8, 10.8).line(6.8, 8).line(7.6, 7).line(8.4, 8).line(9.2, 7)
             .line(9.2, 10.8), rgb('#D9861A'), 0.7, join='round')
    c.stroke(Path().arc(7.2, 5, 2.6, 2.6, 195, 250), rgb('#FFFFFF'), 0.9, cap='round')
    base = Path().rect(5.5, 11, 5, 3)
    c.shape(base, hgrad('#E3E3E3', '#8C8C8C', 5.5, 10.5), rgb('#505050'))
    c.fill(Path().rect(5.5, 12.5, 5, 0.6 if c.s > 1 else 1), rgb('#6A6A6A'))
    c.shape(Path().rect(6.5, 14, 3, 1.5), rgb('#444444'), rgb('#303030'))


def ic_feed(c):
    sq = Path().rrect(1, 1, 14, 14, 3)
    c.shape(sq, grad('#FFB45A', '#E9680B', 1, 15), rgb('#A9470A'), join='round')
    white = rgb('#FFFFFF')
    c.fill(Path().circle(4.9, 11.1, 1.55), white)
    c.stroke(Path().arc(4, 12, 4.6, 4.6, -90, 0), white, 1.7)
    c.stroke(Path().arc(4, 12, 8.2, 8.2, -90, 0), white, 1.7)


def ic_face(c):
    head = Path().circle(8, 8, 7)
    c.shape(head, Radial((6.3, 5.8), 8.5, [(0, '#FFF6A0'), (0.6, '#FFD83A'), (1, '#F0A808')]),
            rgb('#9A6200'))
    eye = rgb('#3A2500')
    c.fill(Path().ellipse(5.7, 6.2, 1.0, 1.6), eye)
    c.fill(Path().ellipse(10.3, 6.2, 1.0, 1.6), eye)
    c.stroke(Path().arc(8, 8.2, 4.2, 3.6, 25, 155), eye, 1.2, cap='round')
    c.fill(Path().circle(5.4, 5.6, 0.35), rgb('#FFFFFF'))
    c.fill(Path().circle(10.0, 5.6, 0.35), rgb('#FFFFFF'))


def ic_cube(c):
    top = Path().poly([(8, 1), (14.5, 4.5), (8, 8), (1.5, 4.5)])
    left = Path().poly([(1.5, 4.5), (8, 8), (8, 15), (1.5, 11.5)])
    right = Path().poly([(8, 8), (14.5, 4.5), (14.5, 11.5), (8, 15)])
    c.fill(top, grad('#FFF27A', '#F2C200', 1, 8))
    c.fill(left, grad('#FF5A4A', '#C4160C', 4, 15))
    c.fill(right, grad('#5A9BFF', '#1A4FC0', 4, 15))
    edge = rgb('#2B2B2B')
    outline = Path().poly([(8, 1), (14.5, 4.5), (14.5, 11.5), (8, 15), (1.5, 11.5), (1.5, 4.5)])
    c.stroke(outline, edge, 1.0 if c.s == 1 else 0.7, closed=True, join='miter')
    c.stroke(Path().move(1.5, 4.5).line(8, 8).line(14.5, 4.5), edge, 0.8 if c.s == 1 else 0.6)
    c.stroke(Path().move(8, 8).line(8, 15), edge, 0.8 if c.s == 1 else 0.6)


def ic_envelope(c):
    env = Path().rect(1, 3, 14, 10)
    c.shape(env, grad('#FFEB8F', '#F2C232', 3, 13), rgb('#94700A'))
    c.stroke(Path().move(1.5, 12.5).line(6.3, 8).move(14.5, 12.5).line(9.7, 8),
             rgb('#C79A18'), c.o if c.s > 1 else 0.9)
    flap = Path().poly([(1.5, 3.5), (8, 9), (14.5, 3.5)])
    c.fill(flap, grad('#FFF4BE', '#F6D25A', 3, 9))
    c.stroke(Path().move(1.5, 3.5).line(8, 9).line(14.5, 3.5), rgb('#94700A'), c.o if c.s > 1 else 0.9,
             join='miter')


def ic_question_bubble(c):
    parts = [('ell', 8, 7, 7, 5.5), ('path', Path().poly([(4.2, 10.4), (2.6, 15), (8.4, 11.9)]))]
    blob(c, parts, grad('#8CC6FF', '#2868CC', 1.5, 12.5), rgb('#163F8A'))
    q = Path().arc(8, 4.9, 1.9, 1.9, 180, 395).line(8, 7.6).line(8, 8.3)
    c.stroke(q, rgb('#FFFFFF'), 1.5, cap='butt', join='round')
    c.fill(Path().circle(8, 10.2, 0.95), rgb('#FFFFFF'))


def ic_projection_screen(c):
    c.shape(Path().rect(2, 3, 12, 8), grad('#FFFFFF', '#E2E8EF', 3, 11), rgb('#6A7585'))
    c.shape(Path().rrect(1, 1.5, 14, 2, 0.8), hgrad('#9AA3AE', '#4E5660', 1, 15), rgb('#333A42'))
    for x, h, col in ((4.5, 3, '#E8A33A'), (7.5, 5, '#3F8AE0'), (10.5, 4, '#43A843')):
        c.fill(Path().rect(x, 10 - h, 1.6 if c.s > 1 else 2, h), rgb(col))
    leg = rgb('#4A525C')
    c.stroke(Path().move(8, 11).line(8, 13.2), leg, 1.2)
    c.stroke(Path().move(4.3, 15).line(8, 12.6).line(11.7, 15), leg, 1.1, join='round')


def ic_eye(c):
    eye = Path().move(1, 8).quad(8, 0.8, 15, 8).quad(8, 15.2, 1, 8).close()
    c.shape(eye, grad('#FFFFFF', '#E6ECF2', 3, 13), rgb('#2E3640'), join='round')
    c.fill(Path().circle(8, 8, 3.3), Radial((7.2, 7.2), 3.6, [(0, '#8FD0FF'), (0.7, '#2C78CF'),
                                                              (1, '#17488C')]))
    c.fill(Path().circle(8, 8, 1.45), rgb('#101418'))
    c.fill(Path().circle(6.9, 6.9, 0.7), rgb('#FFFFFF'))


def thumb_parts():
    return [('rr', 5.5, 6.8, 8.5, 7.7, 1.8),
            ('cap', 7.4, 8.2, 9.0, 2.6, 3.0),
            ('rr', 1, 7, 4, 8, 0.8)]


def ic_thumb(c, down):
    parts = thumb_parts()
    if down:
        parts = [('path', grown(p, 0).rotated(180, (8, 8))) for p in parts]
        fill = grad('#FF7A6A', '#C81A10', 1, 15)
        ink = rgb('#6E0905')
        cuff = grad('#8C1610', '#5A0A06', 1, 15)
    else:
        fill = grad('#8EE070', '#2F9A22', 1, 15)
        ink = rgb('#175A0E')
        cuff = grad('#2F6E22', '#184A10', 1, 15)
    blob(c, parts, fill, ink)
    cuffp = grown(thumb_parts()[2], 0)
    if down:
        cuffp = cuffp.rotated(180, (8, 8))
    c.fill(inset(cuffp, c.o), cuff)
    lines = Path()
    for y in (9.5, 11.5):
        lines += Path().move(9.5, y).line(13.5, y)
    if down:
        lines = lines.rotated(180, (8, 8))
    c.stroke(lines, ink, c.o)


def ic_bird(c):
    parts = [('path', Path().ellipse(7.5, 9.2, 5.3, 3.6).rotated(-18, (7.5, 9.2))),
             ('circle', 11.4, 5.6, 2.7),
             ('path', Path().poly([(3.5, 10.5), (0.6, 8.6), (1.2, 12.6), (4.2, 12.2)]))]
    blob(c, [('path', Path().poly([(13.4, 4.6), (15.6, 5.7), (13.6, 6.9)]))],
         rgb('#FFA726'), rgb('#A35A00'))
    blob(c, parts, grad('#7DB8FF', '#1F5FCC', 2, 14), rgb('#123B85'))
    wing = Path().move(4.4, 8.4).cubic(6.5, 6.8, 9.6, 7.4, 10.4, 9.6).cubic(8.4, 11.6, 5.6, 11.2, 4.4, 8.4).close()
    c.fill(wing, rgb('#1D4FA8'))
    c.fill(Path().circle(12.1, 5.0, 0.75), rgb('#FFFFFF'))
    c.fill(Path().circle(12.3, 5.0, 0.4), rgb('#101010'))
    c.stroke(Path().move(7, 12.5).line(6.5, 15).move(9, 12.3).line(9, 15), rgb('#A35A00'), 0.8)


def ic_tick(c):
    tick = Path().poly([(1.2, 8.6), (3.9, 5.9), (6.4, 8.4), (12.3, 2.5), (15, 5.2), (6.4, 13.8)])
    c.fill(tick, rgb('#16610C'))
    c.fill(inset(tick, c.o), grad('#8FE56A', '#2A9A1C', 2.5, 13.8))


def ic_label_tag(c, light, dark, ink):
    shape = tag_shape()
    c.fill(shape, rgb(ink))
    c.fill(inset(shape, c.o), grad(light, dark, 4, 12))
    c.stroke(Path().move(7, 5.5 if c.s > 1 else 5.5).line(14, 5.5), rgb('#FFFFFF'), c.o, opacity=0.55)


DOCUMENT_ICONS = [
    ('sticky-note', ic_sticky_note),
    ('diamond', ic_diamond),
    ('contact-card', ic_contact_card),
    ('snowflake', ic_snowflake),
    ('stop', ic_stop),
    ('raised-hand', ic_raised_hand),
    ('price-tag', ic_price_tag_blue),
    ('paw', ic_paw),
    ('star-burst', ic_star_burst),
    ('light-bulb', ic_light_bulb),
    ('feed', ic_feed),
    ('face', ic_face),
    ('cube', ic_cube),
    ('envelope', ic_envelope),
    ('question', ic_question_bubble),
    ('projection-screen', ic_projection_screen),
    ('eye', ic_eye),
    ('thumbs-down', lambda c: ic_thumb(c, True)),
    ('thumbs-up', lambda c: ic_thumb(c, False)),
    ('bird', ic_bird),
    ('tick', ic_tick),
    ('tag-blue', lambda c: ic_label_tag(c, '#8EC5FF', '#2367D1', '#123F8C')),
    ('tag-red', lambda c: ic_label_tag(c, '#FF9A8E', '#D0241A', '#7A0D08')),
    ('tag-yellow', lambda c: ic_label_tag(c, '#FFF0A0', '#F0BD1E', '#8E6A06')),
]


# ---------------------------------------------------------------- tree images

def tr_database(c):
    body = Path().move(2, 3.5).line(2, 12.5).arc(8, 12.5, 6, 2.3, 180, 0).line(14, 3.5).close()
    c.fill(body, rgb('#3E5878'))
    c.fill(inset(body, c.o), hgrad('#B9CBE2', '#6F8DB4', 2, 14))
    for y in (6.5, 9.5):
        c.stroke(Path().arc(8, y, 6 - c.o / 2, 2.3, 180, 0), rgb('#4F6B91'), c.o)
    top = Path().ellipse(8, 3.5, 6, 2.3)
    c.shape(top, grad('#F2F7FD', '#C5D4E8', 1.2, 5.8), rgb('#3E5878'))


def tr_folder(c):
    folder_closed(c)


def tr_folder_open(c):
    folder_open(c)


TREE_IMAGES = [('database', tr_database), ('folder', tr_folder), ('folder-open', tr_folder_open)]


# ---------------------------------------------------------------- main toolbar

def tb_new(c):
    page(c, 3, 1, 13, 15, fold=4)


def tb_open(c):
    folder_open(c)


def tb_backup(c):
    top = Path().poly([(3.5, 4), (12.5, 4), (15, 8), (1, 8)])
    c.shape(top, grad('#F4F4F4', '#CFCFCF', 4, 8), rgb('#4E4E4E'), join='round')
    front = Path().rect(1, 8, 14, 6)
    c.shape(front, grad('#D9D9D9', '#8E8E8E', 8, 14), rgb('#4E4E4E'))
    c.fill(Path().rect(3, 10.5, 7, 1), rgb('#4A4A4A'))
    c.fill(Path().rect(3, 11.5, 7, 1 if c.s == 1 else 0.5), rgb('#F2F2F2'))
    c.fill(Path().rect(12, 10, 1.5, 1.5 if c.s > 1 else 2), rgb('#2BD42B'))


def tb_add_group(c):
    folder_closed(c, 1, 1, 14, 12)
    plus_badge(c)


def tb_delete_group(c):
    folder_closed(c, 1, 1, 14, 12)
    cross_badge(c)


def tb_add_note(c):
    page(c, 1, 1, 11, 15, fold=3, lines=True, line_x1=9)
    plus_badge(c)


def tb_edit_note(c):
    page(c, 1, 1, 11, 15, fold=3, lines=True, line_x1=9)
    pencil(c)


def tb_del_note(c):
    page(c, 1, 1, 11, 15, fold=3, lines=True, line_x1=9)
    cross_badge(c)


TOOLBAR = [('NEW', tb_new), ('OPEN', tb_open), ('BACKUP', tb_backup), ('ADD_GROUP', tb_add_group),
           ('DELETE_GROUP', tb_delete_group), ('ADD_NOTE', tb_add_note),
           ('EDIT_NOTE', tb_edit_note), ('DEL_NOTE', tb_del_note)]


# ---------------------------------------------------------------- editor pictures

def ed_cut(c):
    steel = Linear((3, 0), (13, 0), [(0, '#F6F8FA'), (0.5, '#B4BCC4'), (1, '#EEF1F4')])
    blade_a = Path().poly([(3.8, 0.7), (5.7, 0.6), (9.4, 7.8), (10.9, 10.3), (9.2, 11.3), (6.8, 8.9)])
    blade_b = blade_a.mapped(lambda x, y: (16 - x, y))
    for b in (blade_b, blade_a):
        c.fill(b, rgb('#3E4852'))
        c.fill(inset(b, c.o), steel)
    c.fill(Path().circle(8, 8.1, 0.9), rgb('#3E4852'))
    c.fill(Path().circle(8, 8.1, 0.45), rgb('#C9D0D6'))
    for cx in (4.7, 11.3):
        ring = compound(Path().circle(cx, 12.4, 3.0), Path().circle(cx, 12.4, 1.5))
        c.fill(ring, rgb('#7C0D0D'))
        c.fill(inset(ring, c.o), grad('#F0514A', '#B5140E', 9.4, 15.4))


def ed_copy(c):
    page(c, 1, 1, 10, 11, fold=2.5, lines=True, line_x1=8)
    page(c, 6, 5, 15, 15, fold=2.5, lines=True, line_x1=13)


def ed_paste(c):
    board = Path().rrect(1.5, 2, 11, 13, 1.2)
    c.shape(board, grad('#D9A25E', '#9A6125', 2, 15), rgb('#5E3A10'), join='round')
    clip = Path().rrect(4.5, 1, 5, 3, 0.8)
    c.shape(clip, grad('#F0F0F0', '#9EA4AA', 1, 4), rgb('#4A4F55'), join='round')
    page(c, 6, 6, 15, 15, fold=2.5, lines=True, line_x1=13)


def ed_bold(c):
    outer = Path().svg('M3 2 H9.2 C11.6 2 12.6 3.3 12.6 5 C12.6 6.3 11.9 7.2 10.9 7.6 '
                       'C12.3 8 13.1 9.1 13.1 10.6 C13.1 12.7 11.7 14 9.3 14 H3 Z')
    h1 = Path().svg('M6.2 4.4 V6.8 H8.6 C9.4 6.8 9.7 6.3 9.7 5.6 C9.7 4.9 9.4 4.4 8.6 4.4 Z')
    h2 = Path().svg('M6.2 9 V11.6 H8.8 C9.7 11.6 10.1 11.1 10.1 10.3 C10.1 9.5 9.7 9 8.8 9 Z')
    c.fill(compound(outer, h1, h2), rgb('#1C232C'))


def ed_italic(c):
    p = Path().svg('M6.6 2 H13.2 L12.8 3.6 H11 L8.7 12.4 H10.4 L10 14 H3.4 L3.8 12.4 H5.6 '
                   'L7.9 3.6 H6.2 Z')
    c.fill(p, rgb('#1C232C'))


def ed_underline(c):
    u = Path().svg('M3 1 H6.1 V7.8 C6.1 9.4 6.8 10.1 8 10.1 C9.2 10.1 9.9 9.4 9.9 7.8 V1 H13 '
                   'V8 C13 10.9 11.2 12.4 8 12.4 C4.8 12.4 3 10.9 3 8 Z')
    c.fill(u, rgb('#1C232C'))
    c.fill(Path().rect(2, 14, 12, 1.5 if c.s > 1 else 1), rgb('#1C232C'))


def ed_colour(c):
    a = compound(Path().svg('M6.1 1 H9.9 L13.9 11 H11.2 L10.3 8.6 H5.7 L4.8 11 H2.1 Z'),
                 Path().svg('M6.5 6.5 H9.5 L8 2.7 Z'))
    c.fill(a, rgb('#1C232C'))
    c.shape(Path().rect(1, 12, 14, 4), grad('#FF4A3A', '#C8120A', 12, 16), rgb('#6E0905'))


def align_lines(c, mode):
    ink = rgb('#26303B')
    for k, y in enumerate((2, 5, 8, 11, 14)):
        w = 14 if k % 2 == 0 else 9
        if mode == 'left':
            x = 1
        elif mode == 'right':
            x = 15 - w
        else:
            x = 8 - w / 2 if w % 2 == 0 else 8 - (w + 1) / 2
        c.fill(Path().rect(x, y, w, 1.5 if c.s > 1 else 1), ink)


def ed_bullets(c):
    for y in (3, 8, 13):
        c.fill(Path().circle(3, y, 1.7), rgb('#163F8A'))
        c.fill(Path().circle(3, y, 1.7 - c.o), Radial((2.5, y - 0.5), 2, [(0, '#9CCBFF'),
                                                                          (1, '#2E6FD0')]))
        c.fill(Path().rect(6, y - 0.5, 9, 1.5 if c.s > 1 else 1), rgb('#26303B'))


def ed_image(c):
    frame = Path().rect(1, 2, 14, 12)
    c.shape(frame, rgb('#FFFFFF'), rgb('#4E5966'))
    c.fill(Path().rect(2, 3, 12, 10), grad('#7CC4FF', '#D6EEFF', 3, 10))
    c.fill(Path().circle(11, 5.6, 1.6), rgb('#FFD21F'))
    c.fill(Path().poly([(2, 13), (2, 10), (5.5, 6.5), (9, 10), (10.5, 8.7), (14, 12), (14, 13)]),
           grad('#6CCB4A', '#2E8A22', 6.5, 13))


def ed_date(c):
    cal = Path().rect(1, 2, 12, 12)
    c.shape(cal, grad('#FFFFFF', '#E4E9EF', 2, 14), rgb('#4E5966'))
    c.fill(Path().rect(1.5 if c.s > 1 else 2, 2.5 if c.s > 1 else 3, 11 if c.s > 1 else 10, 3),
           grad('#F06A5A', '#C8271A', 2, 6))
    for x in (4, 9):
        c.fill(Path().rect(x, 1, 1, 2.5), rgb('#3C4550'))
    for y in (7.5, 10):
        for x in (3, 5.5, 8):
            c.fill(Path().rect(x, y, 1.5, 1.5), rgb('#8B97A6'))
    clock = Path().circle(11.5, 11.5, 4.2)
    c.shape(clock, Radial((10.8, 10.8), 4.5, [(0, '#FFFFFF'), (1, '#D8E4F0')]), rgb('#1F4E8C'))
    c.stroke(Path().move(11.5, 9.2).line(11.5, 11.5).line(13.3, 12.4), rgb('#1F2A36'), 0.9,
             cap='round', join='round')


EDITOR = [('M_NEW', tb_new), ('M_OPEN', tb_open), ('M_CUT', ed_cut), ('M_CPY', ed_copy),
          ('M_PASTE', ed_paste), ('M_BOLD', ed_bold), ('M_ITALIC', ed_italic),
          ('M_UNDERLINE', ed_underline), ('M_COL', ed_colour),
          ('M_LEFT', lambda c: align_lines(c, 'left')),
          ('M_CENTER', lambda c: align_lines(c, 'center')),
          ('M_RIGHT', lambda c: align_lines(c, 'right')), ('M_BULLET', ed_bullets),
          ('M_IMAGE', ed_image), ('M_DATE', ed_date)]


# ---------------------------------------------------------------- other pictures (alpha)

def pic_info(c):
    disc = Path().circle(8, 8, 7.5)
    c.shape(disc, Radial((6.5, 5.5), 9, [(0, '#9DD0FF'), (0.55, '#3A86EA'), (1, '#1650B8')]),
            rgb('#0E3B8C'))
    white = rgb('#FFFFFF')
    c.fill(Path().circle(8, 4.3, 1.25), white)
    c.fill(Path().poly([(6.3, 6.4), (9, 6.4), (9, 11.6), (10, 11.6), (10, 12.8), (6, 12.8),
                        (6, 11.6), (7, 11.6), (7, 7.6), (6.3, 7.6)]), white)


def pic_lock(c):
    # 21 x 30 units: a padlock.
    shackle = Path().move(5.5, 14).line(5.5, 9).cubic(5.5, 5.4, 7.7, 3, 10.5, 3) \
        .cubic(13.3, 3, 15.5, 5.4, 15.5, 9).line(15.5, 14)
    c.stroke(shackle, rgb('#4C535B'), 3.6, join='round')
    c.stroke(shackle, Linear((5, 0), (16, 0), [(0, '#F2F4F6'), (0.5, '#A9B1BA'), (1, '#E3E7EB')]),
             2.0, join='round')
    body = Path().rrect(2, 13, 17, 15, 2.2)
    c.shape(body, grad('#FFE07A', '#CF930E', 13, 28), rgb('#7A5406'), join='round')
    c.fill(Path().rect(3, 14, 15, 1.5), rgb('#FFF3C2'), 0.7)
    hole = Path().circle(10.5, 19.2, 1.9) + Path().poly([(9.5, 19.5), (11.5, 19.5), (12, 24.5),
                                                         (9, 24.5)])
    c.fill(hole, rgb('#4A3203'))


def pic_move(c):
    # 32 x 32 units: a document going into a folder.
    back = Path().poly([(8, 13), (10, 11), (16, 11), (18, 13), (30, 13), (30, 30), (8, 30)])
    c.shape(back, grad('#F7D46A', '#D9A323', 11, 30), rgb('#9A6F0C'), width=1)
    front = Path().poly([(11, 18), (32, 18), (29, 30), (8, 30)])
    c.shape(front, grad('#FFF3C2', '#F0BC30', 18, 30), rgb('#9A6F0C'), width=1)
    sheet = Path().poly([(2, 2), (12, 2), (15, 5), (15, 17), (2, 17)])
    c.shape(sheet, grad('#FFFFFF', '#DCE5F0', 2, 17), rgb('#68788F'), width=1)
    for y in (6.5, 9.5, 12.5):
        c.stroke(Path().move(4.5, y).line(12.5, y), rgb('#8DA2C0'), 1)
    arrow = Path().move(16, 6).cubic(21, 6, 24, 8, 24.5, 12.5)
    c.stroke(arrow, rgb('#1C6410'), 4.6, cap='butt')
    c.stroke(arrow, grad('#8BE36B', '#2F9E1F', 5, 13), 2.8, cap='butt')
    head = Path().poly([(20, 11.5), (29, 11.5), (24.5, 17.5)])
    c.shape(head, grad('#6FD24E', '#2F9E1F', 11.5, 17.5), rgb('#1C6410'), width=1, join='round')


def pic_program(c):
    # 32 x 32 units: a written page with a green leaf.
    w = max(c.o, 1.0)
    sheet = Path().poly([(5, 2), (20, 2), (26, 8), (26, 30), (5, 30)])
    c.shape(sheet, grad('#FFFFFF', '#D8E6F5', 2, 30), rgb('#4F6A8C'), width=w)
    fold = Path().poly([(20, 2), (20, 8), (26, 8)])
    c.fill(fold, grad('#F4F8FC', '#A9C0DA', 2, 8))
    c.stroke(Path().move(20, 2).line(20, 8).line(26, 8), rgb('#4F6A8C'), w, join='miter')
    for y in (12, 16, 20):
        c.fill(Path().rect(9, y, 11 if y < 20 else 6, 2), rgb('#8FA7C6'))
    leaf = Path().move(12, 29).cubic(12.5, 19, 20, 12.5, 31, 12).cubic(31, 23, 24, 29.5, 12, 29).close()
    c.fill(leaf, rgb('#1D6A17'))
    c.fill(inset(leaf, w), Linear((14, 28), (30, 13), [(0, '#2E9B2A'), (0.6, '#63C94A'),
                                                        (1, '#A6E87C')]))
    vein = Path().move(13.5, 28).cubic(18, 22, 23, 17.5, 28.5, 14.5)
    c.stroke(vein, rgb('#E8F8D8'), max(w, 1.0), cap='round')
    for t0, t1 in (((17, 23.5), (17.5, 18.5)), ((21, 20), (23, 16)), ((19.5, 22), (24.5, 22.5)),
                   ((23.5, 18.3), (28, 19))):
        c.stroke(Path().move(*t0).line(*t1), rgb('#E8F8D8'), max(w * 0.8, 0.7), cap='round')


def pic_program_small(c):
    # The program's icon drawn on a 16-unit grid for 16 and 24 pixels.
    sheet = Path().poly([(2, 1), (9, 1), (12, 4), (12, 15), (2, 15)])
    c.shape(sheet, grad('#FFFFFF', '#D8E6F5', 1, 15), rgb('#4F6A8C'))
    c.fill(Path().poly([(9, 1), (9, 4), (12, 4)]), grad('#F4F8FC', '#A9C0DA', 1, 4))
    c.stroke(Path().move(9 + c.o / 2, 1).line(9 + c.o / 2, 4 - c.o / 2).line(12, 4 - c.o / 2),
             rgb('#4F6A8C'), c.o)
    for y, x1 in ((5, 9), (7, 8)):
        c.fill(Path().rect(4, y, x1 - 4, 1), rgb('#8FA7C6'))
    leaf = Path().move(5.5, 15).cubic(5.8, 10.2, 9.6, 7.1, 15.5, 6.8).cubic(15.5, 12.4, 11.6, 15.3, 5.5, 15).close()
    c.fill(leaf, rgb('#1D6A17'))
    c.fill(inset(leaf, c.o), Linear((6, 15), (15, 7), [(0, '#2E9B2A'), (0.6, '#63C94A'),
                                                      (1, '#A6E87C')]))
    c.stroke(Path().move(6.6, 14.4).cubic(9, 11.5, 11.5, 9.5, 14.2, 8), rgb('#E8F8D8'), c.o,
             cap='round')


# ---------------------------------------------------------------- pixel-exact pictures

def gradient_rows(top, bottom, rows):
    """One colour per row, linear from the top row's colour to the bottom row's."""
    t, b = rgb(top), rgb(bottom)
    out = []
    for y in range(rows):
        f = y / (rows - 1)
        out.append(tuple(int(round((t[i] + (b[i] - t[i]) * f) * 255)) for i in range(3)))
    return out


def texture(top, bottom, w=24, h=26):
    rows = gradient_rows(top, bottom, h)
    return w, h, b''.join(bytes(rows[y]) * w for y in range(h))


def menu_picture(w=118, h=111):
    """A vertical gradient with a light, soft mottle. The mottle is a fixed
    pseudo-random field, smoothed, and wraps at the edges so that the tiles
    meet without a seam across the width."""
    rows = gradient_rows('#E8F1FC', '#7EBBFF', h)
    seed = 0x2545F491
    noise = []
    for _ in range(w * h):
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        noise.append(((seed >> 16) & 0xff) / 255.0 - 0.5)
    smooth = [0.0] * (w * h)
    for y in range(h):
        for x in range(w):
            acc = 0.0
            for dy in (-1, 0, 1):
                for dx in (-2, -1, 0, 1, 2):
                    acc += noise[((y + dy) % h) * w + (x + dx) % w]
            smooth[y * w + x] = acc / 15.0
    out = bytearray()
    for y in range(h):
        for x in range(w):
            d = smooth[y * w + x] * 36.0
            out += bytes(max(0, min(255, int(round(ch + d)))) for ch in rows[y])
    return w, h, bytes(out)


def grip(dot):
    """11 x 11: six 2 x 2 dots in rows of 1, 2 and 3 towards the lower right,
    4 pixels apart, each with a white edge on its right and bottom, on magenta."""
    size = 11
    px = [list(MAGENTA) for _ in range(size * size)]
    d = rgb(dot)
    dotc = [int(round(v * 255)) for v in d[:3]]
    for row, count in enumerate((1, 2, 3)):
        y = row * 4
        for k in range(count):
            x = 8 - 4 * k
            for yy in range(y, y + 3):
                for xx in range(x, x + 3):
                    px[yy * size + xx] = [255, 255, 255]
            for yy in range(y, y + 2):
                for xx in range(x, x + 2):
                    px[yy * size + xx] = dotc
    return size, size, b''.join(bytes(p) for p in px)


def sort_arrow(up):
    """7 x 4: a grey (128, 128, 128) triangle on magenta; rows of 7, 5, 3 and 1
    pixels, centred; pointing down (widest row on top) or up."""
    w, h = 7, 4
    px = [list(MAGENTA) for _ in range(w * h)]
    for r in range(h):
        n = 7 - 2 * r
        y = (h - 1 - r) if up else r
        for x in range(r, r + n):
            px[y * w + x] = [128, 128, 128]
    return w, h, b''.join(bytes(p) for p in px)


def scaled_nearest(w, h, data, f):
    bpp = len(data) // (w * h)
    out = bytearray()
    for y in range(h * f):
        for x in range(w * f):
            i = ((y // f) * w + x // f) * bpp
            out += data[i:i + bpp]
    return w * f, h * f, bytes(out)


# ---------------------------------------------------------------- output

def render(fn, w, h, scale):
    c = Canvas(int(round(w * scale)), int(round(h * scale)), scale)
    fn(c)
    return c


def save_keyed(path, fn, w=16, h=16, scale=1):
    c = render(fn, w, h, scale)
    write_png(path, c.w, c.h, c.keyed_rgb_bytes(), False)
    return c


def save_alpha(path, fn, w, h, scale):
    c = render(fn, w, h, scale)
    write_png(path, c.w, c.h, c.rgba_bytes(), True)
    return c


def ensure(d):
    os.makedirs(d, exist_ok=True)
    return d


def build():
    written = []

    def out(*parts):
        p = os.path.join(OUT, *parts)
        ensure(os.path.dirname(p))
        written.append(p)
        return p

    # The icon strip: 24 blocks side by side on magenta, 1x and 2x.
    for scale, name in ((1, 'icons.png'), (2, 'icons@2x.png')):
        size = 16 * scale
        strip = bytearray(bytes(MAGENTA) * (size * 24 * size))
        for n, (_, fn) in enumerate(DOCUMENT_ICONS):
            c = render(fn, 16, 16, scale)
            block = c.keyed_rgb_bytes()
            for y in range(size):
                row = block[y * size * 3:(y + 1) * size * 3]
                start = (y * size * 24 + n * size) * 3
                strip[start:start + size * 3] = row
        write_png(out(name), size * 24, size, bytes(strip), False)

    for group, items in (('tree', TREE_IMAGES), ('toolbar', TOOLBAR), ('editor', EDITOR)):
        for key, fn in items:
            save_keyed(out(group, key + '.png'), fn, scale=1)
            save_keyed(out(group, key + '@2x.png'), fn, scale=2)

    save_alpha(out('info.png'), pic_info, 16, 16, 1)
    save_alpha(out('info@2x.png'), pic_info, 16, 16, 2)
    save_alpha(out('lock.png'), pic_lock, 21, 30, 1)
    save_alpha(out('lock@2x.png'), pic_lock, 21, 30, 2)
    save_alpha(out('move.png'), pic_move, 32, 32, 1)
    save_alpha(out('move@2x.png'), pic_move, 32, 32, 2)
    save_alpha(out('editor-window.png'), tb_edit_note, 16, 16, 1)
    save_alpha(out('editor-window@2x.png'), tb_edit_note, 16, 16, 2)
    for px in (16, 24):
        save_alpha(out('program', 'folia-%d.png' % px), pic_program_small, 16, 16, px / 16.0)
    for px in (32, 48, 64, 128, 256):
        save_alpha(out('program', 'folia-%d.png' % px), pic_program, 32, 32, px / 32.0)

    for n, (top, bottom) in ((1, ('#E2EFFF', '#B0D2FF')), (2, ('#FEFEFE', '#DCD8D1'))):
        w, h, data = texture(top, bottom)
        write_png(out('texture%d.png' % n), w, h, data, False)
    w, h, data = menu_picture()
    write_png(out('menu.png'), w, h, data, False)
    for n, colour in ((1, '#6F9DD9'), (2, '#808080')):
        w, h, data = grip(colour)
        write_png(out('grip%d.png' % n), w, h, data, False)
    for n, up in ((0, False), (1, True)):
        w, h, data = sort_arrow(up)
        write_png(out('sort%d.png' % n), w, h, data, False)
        w2, h2, data2 = scaled_nearest(w, h, data, 2)
        write_png(out('sort%d@2x.png' % n), w2, h2, data2, False)
    return written


# ---------------------------------------------------------------- contact sheet

def contact_sheet(path, zoom=3):
    """Every picture at 1x and 2x, each shown `zoom` times larger, on white,
    on the blue bar texture and on dark grey; magenta is shown as transparent."""
    files = []
    for root, _, names in os.walk(OUT):
        for n in sorted(names):
            if n.endswith('.png') and '@2x' not in n and 'folia-' not in n:
                files.append(os.path.join(root, n))
    files.sort()
    tiles = []
    for f in files:
        w, h, data = read_png(f)
        two = f[:-4] + '@2x.png'
        tiles.append((w, h, data))
        if os.path.exists(two):
            tiles.append(read_png(two))
        if os.path.basename(f) == 'icons.png':
            for n in range(24):
                tiles.append(crop(w, h, data, n * 16, 0, 16, 16))
            w2, h2, d2 = read_png(two)
            for n in range(24):
                tiles.append(crop(w2, h2, d2, n * 32, 0, 32, 32))
    for px in (16, 32, 48, 64, 128, 256):
        tiles.append(read_png(os.path.join(OUT, 'program', 'folia-%d.png' % px)))
    backgrounds = [(255, 255, 255), (0xC8, 0xE0, 0xFF), (0x50, 0x50, 0x50)]
    cell = 0
    layout = []
    x = y = 4
    rowh = 0
    width = 1400
    for w, h, data in tiles:
        W, H = min(w, 400) * zoom, h * zoom
        if x + W * 3 + 16 > width:
            x = 4
            y += rowh + 6
            rowh = 0
        layout.append((x, y, w, h, data))
        x += W * 3 + 14
        rowh = max(rowh, H)
    height = y + rowh + 4
    img = bytearray(b'\xa0\xa0\xa0' * (width * height))
    for x0, y0, w, h, data in layout:
        shown = min(w, 400)
        for b, bg in enumerate(backgrounds):
            bx = x0 + b * (shown * zoom + 4)
            for yy in range(h * zoom):
                for xx in range(shown * zoom):
                    sx, sy = xx // zoom, yy // zoom
                    p = data[(sy * w + sx) * 4:(sy * w + sx) * 4 + 4]
                    a = p[3] / 255.0
                    if tuple(p[:3]) == MAGENTA:
                        a = 0.0
                    col = bytes(int(round(p[i] * a + bg[i] * (1 - a))) for i in range(3))
                    o = ((y0 + yy) * width + bx + xx) * 3
                    img[o:o + 3] = col
    write_png(path, width, height, bytes(img), False)


def crop(w, h, data, x0, y0, cw, ch):
    out = bytearray()
    for y in range(y0, y0 + ch):
        out += data[(y * w + x0) * 4:(y * w + x0 + cw) * 4]
    return cw, ch, bytes(out)


def write_qrc(files):
    """folia.qrc beside pictures/: every picture under the prefix /folia."""
    base = os.path.dirname(OUT)
    rel = sorted(os.path.relpath(f, base) for f in files)
    lines = ['<!DOCTYPE RCC>', '<!-- Written by tools/make_pictures.py. -->', '<RCC version="1.0">',
             '<qresource prefix="/folia">']
    lines += ['    <file>%s</file>' % r for r in rel]
    lines += ['</qresource>', '</RCC>', '']
    with open(os.path.join(base, 'folia.qrc'), 'w') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    write_qrc(build())
    if '--sheet' in sys.argv:
        contact_sheet(sys.argv[sys.argv.index('--sheet') + 1])
