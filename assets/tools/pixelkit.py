"""A small anti-aliased vector rasteriser and PNG writer, standard library only.

Pictures are drawn on a design grid (16 units for a 16 x 16 icon) and rendered
at any scale: scale 1 gives the 1x picture, scale 2 the @2x one, from the same
geometry. Paths are flattened to polygons and filled with the non-zero rule;
coverage is exact horizontally and sampled on 16 sub-scanlines per pixel row.
"""

import math
import struct
import zlib

SUBSAMPLES = 16


# ---------------------------------------------------------------- colours

def rgb(text, alpha=1.0):
    """'#RRGGBB' -> (r, g, b, a) with components 0..1."""
    text = text.lstrip('#')
    return (int(text[0:2], 16) / 255.0, int(text[2:4], 16) / 255.0,
            int(text[4:6], 16) / 255.0, alpha)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))


def shade(c, f):
    """f < 1 darkens towards black, f > 1 lightens towards white."""
    if f <= 1:
        return (c[0] * f, c[1] * f, c[2] * f, c[3])
    t = f - 1
    return (c[0] + (1 - c[0]) * t, c[1] + (1 - c[1]) * t, c[2] + (1 - c[2]) * t, c[3])


class Linear:
    """Linear gradient between two points of the design grid."""

    def __init__(self, p0, p1, stops):
        self.p0, self.p1 = p0, p1
        self.stops = [(o, rgb(c) if isinstance(c, str) else c) for o, c in stops]

    def at(self, x, y):
        dx, dy = self.p1[0] - self.p0[0], self.p1[1] - self.p0[1]
        d2 = dx * dx + dy * dy
        t = 0.0 if d2 == 0 else ((x - self.p0[0]) * dx + (y - self.p0[1]) * dy) / d2
        return _stop_colour(self.stops, t)


class Radial:
    """Radial gradient around a centre of the design grid."""

    def __init__(self, centre, radius, stops):
        self.c, self.r = centre, radius
        self.stops = [(o, rgb(c) if isinstance(c, str) else c) for o, c in stops]

    def at(self, x, y):
        t = math.hypot(x - self.c[0], y - self.c[1]) / self.r
        return _stop_colour(self.stops, t)


def _stop_colour(stops, t):
    if t <= stops[0][0]:
        return stops[0][1]
    for (o0, c0), (o1, c1) in zip(stops, stops[1:]):
        if t <= o1:
            return mix(c0, c1, (t - o0) / (o1 - o0) if o1 > o0 else 1.0)
    return stops[-1][1]


# ---------------------------------------------------------------- paths

class Path:
    """Sub-paths of points on the design grid. Curves are flattened finely."""

    def __init__(self):
        self.subpaths = []
        self._cur = None

    # --- building
    def move(self, x, y):
        self._cur = [(x, y)]
        self.subpaths.append(self._cur)
        return self

    def line(self, x, y):
        self._cur.append((x, y))
        return self

    def cubic(self, x1, y1, x2, y2, x, y, steps=24):
        x0, y0 = self._cur[-1]
        for i in range(1, steps + 1):
            t = i / steps
            u = 1 - t
            self._cur.append((u ** 3 * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t ** 3 * x,
                              u ** 3 * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t ** 3 * y))
        return self

    def quad(self, x1, y1, x, y, steps=20):
        x0, y0 = self._cur[-1]
        for i in range(1, steps + 1):
            t = i / steps
            u = 1 - t
            self._cur.append((u * u * x0 + 2 * u * t * x1 + t * t * x,
                              u * u * y0 + 2 * u * t * y1 + t * t * y))
        return self

    def arc(self, cx, cy, rx, ry, a0, a1, steps=None):
        """Elliptic arc from angle a0 to a1 (degrees, clockwise on screen)."""
        if steps is None:
            steps = max(8, int(abs(a1 - a0) / 6))
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            p = (cx + rx * math.cos(a), cy + ry * math.sin(a))
            if self._cur is None:
                self.move(*p)
            else:
                self._cur.append(p)
        return self

    def close(self):
        self._cur = None
        return self

    # --- shapes
    def rect(self, x, y, w, h):
        return self.poly([(x, y), (x + w, y), (x + w, y + h), (x, y + h)])

    def rrect(self, x, y, w, h, r):
        r = min(r, w / 2, h / 2)
        self._cur = None
        self.arc(x + w - r, y + r, r, r, -90, 0)
        self.arc(x + w - r, y + h - r, r, r, 0, 90)
        self.arc(x + r, y + h - r, r, r, 90, 180)
        self.arc(x + r, y + r, r, r, 180, 270)
        return self.close()

    def ellipse(self, cx, cy, rx, ry):
        self._cur = None
        steps = max(24, int(2 * math.pi * max(rx, ry) * 6))
        self.arc(cx, cy, rx, ry, 0, 360, steps)
        return self.close()

    def circle(self, cx, cy, r):
        return self.ellipse(cx, cy, r, r)

    def poly(self, pts):
        self._cur = None
        self.move(*pts[0])
        for p in pts[1:]:
            self.line(*p)
        return self.close()

    def svg(self, d):
        """A subset of SVG path data: M L H V C Q Z, absolute and relative."""
        tokens = _tokenise(d)
        i = 0
        cmd = None
        start = (0.0, 0.0)
        cx = cy = 0.0
        while i < len(tokens):
            if isinstance(tokens[i], str):
                cmd = tokens[i]
                i += 1
            rel = cmd.islower()
            c = cmd.upper()
            bx, by = (cx, cy) if rel else (0.0, 0.0)
            if c == 'Z':
                cx, cy = start
                self.close()
                continue
            if c == 'M':
                cx, cy = bx + tokens[i], by + tokens[i + 1]
                i += 2
                self.move(cx, cy)
                start = (cx, cy)
                cmd = 'l' if rel else 'L'
            elif c == 'L':
                cx, cy = bx + tokens[i], by + tokens[i + 1]
                i += 2
                self.line(cx, cy)
            elif c == 'H':
                cx = bx + tokens[i]
                i += 1
                self.line(cx, cy)
            elif c == 'V':
                cy = by + tokens[i]
                i += 1
                self.line(cx, cy)
            elif c == 'C':
                a = [tokens[i + k] for k in range(6)]
                i += 6
                self.cubic(bx + a[0], by + a[1], bx + a[2], by + a[3], bx + a[4], by + a[5])
                cx, cy = bx + a[4], by + a[5]
            elif c == 'Q':
                a = [tokens[i + k] for k in range(4)]
                i += 4
                self.quad(bx + a[0], by + a[1], bx + a[2], by + a[3])
                cx, cy = bx + a[2], by + a[3]
            else:
                raise ValueError('unsupported path command ' + cmd)
        return self

    # --- transforms (return a new path)
    def mapped(self, fn):
        p = Path()
        p.subpaths = [[fn(x, y) for x, y in sp] for sp in self.subpaths]
        return p

    def moved(self, dx, dy):
        return self.mapped(lambda x, y: (x + dx, y + dy))

    def scaled(self, sx, sy=None, about=(0, 0)):
        sy = sx if sy is None else sy
        ax, ay = about
        return self.mapped(lambda x, y: (ax + (x - ax) * sx, ay + (y - ay) * sy))

    def rotated(self, deg, about=(8, 8)):
        a = math.radians(deg)
        ca, sa = math.cos(a), math.sin(a)
        ax, ay = about
        return self.mapped(lambda x, y: (ax + (x - ax) * ca - (y - ay) * sa,
                                         ay + (x - ax) * sa + (y - ay) * ca))

    def reversed(self):
        p = Path()
        p.subpaths = [list(reversed(sp)) for sp in self.subpaths]
        return p

    def __add__(self, other):
        p = Path()
        p.subpaths = [list(sp) for sp in self.subpaths] + [list(sp) for sp in other.subpaths]
        return p


def _tokenise(d):
    out = []
    num = ''
    for ch in d:
        if ch.isalpha() and ch not in 'eE':
            if num:
                out.append(float(num))
                num = ''
            out.append(ch)
        elif ch in ' ,\n\t':
            if num:
                out.append(float(num))
                num = ''
        elif ch == '-' and num and num[-1] not in 'eE':
            out.append(float(num))
            num = '-'
        elif ch == '.' and '.' in num and num[-1] not in 'eE':
            out.append(float(num))
            num = '0.'
        else:
            num += ch
    if num:
        out.append(float(num))
    return out


def compound(outer, *holes):
    """One path of an outer contour with holes, oriented for the non-zero rule."""
    p = Path()
    for sp in outer.subpaths:
        p.subpaths.append(_oriented(sp))
    for h in holes:
        for sp in h.subpaths:
            p.subpaths.append(list(reversed(_oriented(sp))))
    return p


def _area(sp):
    a = 0.0
    for (x0, y0), (x1, y1) in zip(sp, sp[1:] + sp[:1]):
        a += x0 * y1 - x1 * y0
    return a / 2


def _oriented(sp):
    return sp if _area(sp) >= 0 else list(reversed(sp))


def stroke_path(path, width, closed=False, cap='butt', join='round'):
    """The outline of a stroked path as a fillable path (union by non-zero)."""
    out = Path()
    hw = width / 2
    for sp in path.subpaths:
        pts = [p for i, p in enumerate(sp) if i == 0 or p != sp[i - 1]]
        if closed and len(pts) > 2 and pts[0] != pts[-1]:
            pts = pts + [pts[0]]
        segs = list(zip(pts, pts[1:]))
        for idx, ((x0, y0), (x1, y1)) in enumerate(segs):
            dx, dy = x1 - x0, y1 - y0
            length = math.hypot(dx, dy)
            if length == 0:
                continue
            ux, uy = dx / length, dy / length
            nx, ny = -uy * hw, ux * hw
            ex0 = ex1 = 0.0
            if cap == 'square':
                if idx == 0 and not closed:
                    ex0 = hw
                if idx == len(segs) - 1 and not closed:
                    ex1 = hw
            ax, ay = x0 - ux * ex0, y0 - uy * ex0
            bx, by = x1 + ux * ex1, y1 + uy * ex1
            quad = [(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)]
            out.subpaths.append(_oriented(quad))
        joints = pts[1:-1] if not closed else pts[:-1]
        if join == 'round':
            for (x, y) in joints:
                out.subpaths.append(_oriented(Path().circle(x, y, hw).subpaths[0]))
        elif join == 'miter':
            n = len(pts)
            for k in range(1, n - 1 if not closed else n):
                p0 = pts[k - 1]
                p1 = pts[k % (n - 1)] if closed else pts[k]
                p2 = pts[(k + 1) % (n - 1)] if closed else pts[k + 1]
                out.subpaths.extend(_miter(p0, p1, p2, hw))
        if cap == 'round' and not closed and pts:
            for (x, y) in (pts[0], pts[-1]):
                out.subpaths.append(_oriented(Path().circle(x, y, hw).subpaths[0]))
    return out


def _miter(p0, p1, p2, hw):
    """Fills the outer wedge of a joint so that the corner is sharp."""
    d0 = (p1[0] - p0[0], p1[1] - p0[1])
    d1 = (p2[0] - p1[0], p2[1] - p1[1])
    l0, l1 = math.hypot(*d0), math.hypot(*d1)
    if l0 == 0 or l1 == 0:
        return []
    n0 = (-d0[1] / l0 * hw, d0[0] / l0 * hw)
    n1 = (-d1[1] / l1 * hw, d1[0] / l1 * hw)
    out = []
    for s in (1, -1):
        a = (p1[0] + s * n0[0], p1[1] + s * n0[1])
        b = (p1[0] + s * n1[0], p1[1] + s * n1[1])
        # Intersection of the two offset lines.
        den = d0[0] * d1[1] - d0[1] * d1[0]
        if abs(den) < 1e-9:
            continue
        t = ((b[0] - a[0]) * d1[1] - (b[1] - a[1]) * d1[0]) / den
        m = (a[0] + d0[0] * t, a[1] + d0[1] * t)
        if math.hypot(m[0] - p1[0], m[1] - p1[1]) > hw * 4:
            continue
        tri = [p1, a, m, b]
        if abs(_area(tri)) > 1e-9:
            out.append(_oriented(tri))
    return out


# ---------------------------------------------------------------- canvas

class Canvas:
    """Premultiplied RGBA floats; `scale` pixels per design unit."""

    def __init__(self, width, height, scale=1):
        self.w, self.h, self.s = width, height, scale
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]
        # Outlines are one device pixel wide at every scale of 1 or more.
        self.o = 1.0 / scale

    def _coverage(self, path):
        s = self.s
        rows = {}
        for sp in path.subpaths:
            if len(sp) < 2:
                continue
            pts = [(x * s, y * s) for x, y in sp]
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if y0 == y1:
                    continue
                d = 1
                if y0 > y1:
                    x0, y0, x1, y1, d = x1, y1, x0, y0, -1
                e = (x0, y0, x1, y1, d)
                for r in range(max(0, int(math.floor(y0))), min(self.h, int(math.ceil(y1)))):
                    rows.setdefault(r, []).append(e)
        cov = {}
        for r, edges in rows.items():
            acc = [0.0] * (self.w + 1)
            for k in range(SUBSAMPLES):
                y = r + (k + 0.5) / SUBSAMPLES
                xs = []
                for x0, y0, x1, y1, d in edges:
                    if y0 <= y < y1:
                        xs.append((x0 + (y - y0) * (x1 - x0) / (y1 - y0), d))
                if not xs:
                    continue
                xs.sort()
                wind = 0
                for j, (x, d) in enumerate(xs):
                    before = wind
                    wind += d
                    if before == 0 and wind != 0:
                        xa = x
                    elif before != 0 and wind == 0:
                        _span(acc, xa, x, self.w)
            for i in range(self.w):
                if acc[i] > 0:
                    cov[(i, r)] = min(1.0, acc[i] / SUBSAMPLES)
        return cov

    def fill(self, path, paint, opacity=1.0):
        cov = self._coverage(path)
        for (x, y), c in cov.items():
            if callable(getattr(paint, 'at', None)):
                col = paint.at((x + 0.5) / self.s, (y + 0.5) / self.s)
            else:
                col = paint
            a = col[3] * c * opacity
            if a <= 0:
                continue
            p = self.px[y * self.w + x]
            k = 1 - a
            p[0] = col[0] * a + p[0] * k
            p[1] = col[1] * a + p[1] * k
            p[2] = col[2] * a + p[2] * k
            p[3] = a + p[3] * k

    def stroke(self, path, paint, width=1.0, closed=False, cap='butt', join='round', opacity=1.0):
        self.fill(stroke_path(path, width, closed, cap, join), paint, opacity)

    def shape(self, path, fill=None, outline=None, width=None, join='miter'):
        """Fill, then an outline drawn inside the shape's edge (crisp at 1x)."""
        width = self.o if width is None else width
        if fill is not None:
            self.fill(path, fill)
        if outline is not None:
            self.stroke(inset(path, width / 2), outline, width, closed=True, join=join)

    def set(self, x, y, colour):
        self.px[y * self.w + x] = [colour[0] * colour[3], colour[1] * colour[3],
                                   colour[2] * colour[3], colour[3]]

    def blit(self, other, dx, dy):
        for y in range(other.h):
            for x in range(other.w):
                tx, ty = x + dx, y + dy
                if 0 <= tx < self.w and 0 <= ty < self.h:
                    src = other.px[y * other.w + x]
                    dst = self.px[ty * self.w + tx]
                    k = 1 - src[3]
                    self.px[ty * self.w + tx] = [src[i] + dst[i] * k for i in range(4)]

    # --- output
    def rgba_bytes(self):
        out = bytearray()
        for p in self.px:
            a = p[3]
            if a <= 0:
                out += b'\0\0\0\0'
                continue
            out += bytes(_b(p[i] / a) for i in range(3)) + bytes([_b(a)])
        return bytes(out)

    def keyed_rgb_bytes(self, key=(255, 0, 255), threshold=0.5):
        """24-bit pixels on a key colour: a pixel at least `threshold` covered
        keeps its own colour, any other pixel becomes the key colour."""
        out = bytearray()
        for p in self.px:
            a = p[3]
            if a < threshold:
                out += bytes(key)
            else:
                out += bytes(_b(p[i] / a) for i in range(3))
        return bytes(out)


def _span(acc, xa, xb, w):
    if xb <= 0 or xa >= w:
        return
    xa = max(0.0, xa)
    xb = min(float(w), xb)
    ia, ib = int(xa), int(xb)
    if ia == ib:
        acc[ia] += xb - xa
        return
    acc[ia] += ia + 1 - xa
    for i in range(ia + 1, ib):
        acc[i] += 1.0
    if ib < w:
        acc[ib] += xb - ib


def _b(v):
    return max(0, min(255, int(round(v * 255))))


def inset(path, d):
    """Moves every edge of each closed sub-path inwards by d (positive area
    orientation is taken as inside to the left on screen, i.e. clockwise)."""
    out = Path()
    for sp in path.subpaths:
        pts = [p for i, p in enumerate(sp) if i == 0 or p != sp[i - 1]]
        if len(pts) > 2 and pts[0] == pts[-1]:
            pts = pts[:-1]
        n = len(pts)
        if n < 3:
            continue
        sign = 1 if _area(pts) > 0 else -1
        res = []
        for i in range(n):
            p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % n]
            n0 = _normal(p0, p1, d * sign)
            n1 = _normal(p1, p2, d * sign)
            a0 = (p0[0] + n0[0], p0[1] + n0[1])
            a1 = (p1[0] + n0[0], p1[1] + n0[1])
            b0 = (p1[0] + n1[0], p1[1] + n1[1])
            b1 = (p2[0] + n1[0], p2[1] + n1[1])
            m = _intersect(a0, a1, b0, b1)
            res.append(m if m is not None else b0)
        out.subpaths.append(res)
    return out


def _normal(p0, p1, d):
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    length = math.hypot(dx, dy) or 1.0
    # Screen coordinates (y down): with positive area the inside is to the right.
    return (-dy / length * d, dx / length * d)


def _intersect(a0, a1, b0, b1):
    d0 = (a1[0] - a0[0], a1[1] - a0[1])
    d1 = (b1[0] - b0[0], b1[1] - b0[1])
    den = d0[0] * d1[1] - d0[1] * d1[0]
    if abs(den) < 1e-9:
        return None
    t = ((b0[0] - a0[0]) * d1[1] - (b0[1] - a0[1]) * d1[0]) / den
    return (a0[0] + d0[0] * t, a0[1] + d0[1] * t)


# ---------------------------------------------------------------- PNG

def write_png(path, width, height, data, alpha):
    """`data`: rows of RGB or RGBA bytes, top to bottom."""
    bpp = 4 if alpha else 3
    raw = bytearray()
    stride = width * bpp
    for y in range(height):
        raw.append(0)
        raw += data[y * stride:(y + 1) * stride]

    def chunk(tag, body):
        c = struct.pack('>I', len(body)) + tag + body
        return c + struct.pack('>I', zlib.crc32(tag + body) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6 if alpha else 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def read_png(path):
    """Reads the 8-bit RGB/RGBA PNGs this module writes: (w, h, rgba bytes)."""
    with open(path, 'rb') as f:
        data = f.read()
    pos = 8
    idat = b''
    while pos < len(data):
        n = struct.unpack('>I', data[pos:pos + 4])[0]
        tag = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        if tag == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
        elif tag == b'IDAT':
            idat += body
        pos += 12 + n
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    prev = bytearray(stride)
    out = bytearray()
    i = 0
    for _ in range(h):
        ftype = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if ftype == 1:
                line[x] = (line[x] + a) & 255
            elif ftype == 2:
                line[x] = (line[x] + b) & 255
            elif ftype == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pr) & 255
        prev = line
        if bpp == 3:
            for x in range(w):
                out += line[x * 3:x * 3 + 3] + b'\xff'
        else:
            out += line
    return w, h, bytes(out)
