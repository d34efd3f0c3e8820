#!/usr/bin/env python3
"""Writes the first versions of the cockpit's vector shapes (shapes/*.shapes, compiled by
mkshapes) and of the attitude ball (ball.obj, ball.model, balldb.db, compiled by mk3d).

Shapes of the 2D layer are laid out for a 1024 x 768 screen: GLASS and INS80..INS87 in screen
pixels with y = -row (the game moves them to the main view's centre), MMD80, MFD80 and HSI80
about the centre of their display. Edit the .shapes files directly; this script only made them.
"""
import math
import os

from make_cockpit import Obj

HERE = os.path.dirname(os.path.abspath(__file__))
SHAPES = os.path.join(HERE, "shapes")


def pts(points):
    return " ".join("%d,%d" % (round(x), round(y)) for x, y in points)


def write(name, header, shapes):
    with open(os.path.join(SHAPES, name + ".shapes"), "w") as f:
        f.write("# written by make_instruments.py\n")
        for line in header.strip().splitlines():
            f.write("# %s\n" % line)
        for sid, colour, kind, points in shapes:
            f.write("shape %d %d %s %s\n" % (sid, colour, kind, pts(points)))


def circle(radius, start=90.0, steps=48, cx=0.0, cy=0.0):
    return [(cx + radius * math.cos(math.radians(start - 360.0 * i / steps)),
             cy + radius * math.sin(math.radians(start - 360.0 * i / steps)))
            for i in range(steps + 1)]


def square_minus(half, inner):
    """One polygon that fills a square but not the closed path `inner` (even-odd filling): the
    square, a bridge to the inner path's first point, the inner path, the bridge back."""
    square = [(-half, half), (half, half), (half, -half), (-half, -half), (-half, half)]
    return square + inner + [inner[0], (-half, half)]


def mirror(points):
    return [(1024 - x, y) for x, y in points]


def glass():
    # The combiner's edges catch the light: three lines along each side of the glass.
    left = [(350 + 3 * i, -444, 354 + 3 * i, 0) for i in range(3)]
    shapes = []
    for sid, (x1, y1, x2, y2) in zip((856, 857, 858), left):
        shapes.append((sid, 2, "line", [(x1, y1), (x2, y2)]))
    for sid, (x1, y1, x2, y2) in zip((21, 20, 19), left):
        shapes.append((sid, 2, "line", mirror([(x1, y1), (x2, y2)])))
    write("GLASS", "The head-up display's glass: the edges of the combiner, coloured by the cockpit.",
          shapes)


def frames():
    black = 246
    # 0: forward. The coaming of the glare shield, the lamp strip on it and the combiner posts.
    coaming = [(150, -450), (874, -450), (860, -428), (820, -418), (204, -418), (164, -428)]
    post = [(338, -450), (349, -450), (353, 0), (342, 0)]
    write("INS80", "Cockpit frame, looking forward.",
          [(1, black, "fill", coaming), (2, black, "fill", post), (3, black, "fill", mirror(post))])
    # 1..3 look right, 5..7 left: the cockpit sill along the bottom, higher towards the front.
    sills = {
        1: [(0, -500), (380, -548), (1024, -660), (1024, -768), (0, -768)],
        2: [(0, -598), (1024, -692), (1024, -768), (0, -768)],
        3: [(0, -660), (640, -628), (1024, -596), (1024, -768), (0, -768)],
    }
    for n, sill in sills.items():
        write("INS8%d" % n, "Cockpit frame, looking %d degrees right." % (45 * n),
              [(1, black, "fill", sill)])
        write("INS8%d" % (8 - n), "Cockpit frame, looking %d degrees left." % (45 * n),
              [(1, black, "fill", mirror(sill))])
    # 4: back. The rear canopy arch over the seat.
    outer = [(512 + 640 * math.cos(math.radians(a)), -860 + 640 * math.sin(math.radians(a)))
             for a in range(20, 161, 10)]
    inner = [(512 + 596 * math.cos(math.radians(a)), -860 + 596 * math.sin(math.radians(a)))
             for a in range(160, 19, -10)]
    write("INS84", "Cockpit frame, looking back: the canopy's rear arch.",
          [(1, black, "fill", outer + inner)])


def masks():
    write("MMD80", "Mask of the weapons display's round seeker picture (drawn in colour 12).",
          [(1, 12, "fill", square_minus(98, circle(92)))])
    # The radar's ground sector: a fan of radius S from a point S/2 below the centre (S = 171 at
    # 1024 wide), cut to the square of the display.
    s = 171
    apex = (0.0, -s / 2.0)
    fan = [apex] + [(apex[0] + s * math.sin(math.radians(a)), apex[1] + s * math.cos(math.radians(a)))
                    for a in range(-60, 61, 5)] + [apex]
    half = 98
    clipped = []
    for x, y in fan:
        clipped.append((max(-half + 1, min(half - 1, x)), max(-half + 1, min(half - 1, y))))
    write("MFD80", "Mask of the radar display's ground sector (drawn in colour 12).",
          [(1, 12, "fill", square_minus(half, clipped))])
    inner = [(-115, 115), (-115, -115), (115, -115), (115, 115)]
    write("HSI80", "Frame over the situation display's map: the edge of the map's square (its colour is set\n"
          "to the display's background), the bezel ring of the compass and the lubber line. The\n"
          "square's corners stay open: the range scale and the steering texts stand there.",
          [(1, 246, "fill", square_minus(117, inner)),
           (2, 252, "loop", circle(113, steps=64)[:-1]),
           (3, 254, "line", [(0, 113), (0, 101)])])


def ball():
    """The attitude ball: sky above the horizon, earth below, a white horizon band and pitch
    rings every 30 degrees; 12 meridians."""
    r = 5400
    m = Obj()
    lats = [-90, -62, -58, -32, -28, -3, 3, 28, 32, 58, 62, 90]

    def band(lo_, hi):
        if hi - lo_ <= 6:
            return "horizon" if lo_ < 0 < hi else "ring"
        return "sky" if lo_ >= 0 else "earth"
    meridians = 12

    def at(lat, lon):
        # Shared corners are one vertex (the writer merges equal points): the poles too.
        la, lo = math.radians(lat), 2 * math.pi * lon / meridians
        return m.point((r * math.cos(la) * math.sin(lo), r * math.sin(la),
                        -r * math.cos(la) * math.cos(lo)))

    for lo_, hi in zip(lats, lats[1:]):
        g = band(lo_, hi)
        for j in range(meridians):
            a, b = at(lo_, j), at(lo_, j + 1)
            c, d = at(hi, j + 1), at(hi, j)
            # Faces run anticlockwise seen from outside (their fronts face out: the ball is
            # seen from outside, and only the faces turned to the eye are drawn); the poles
            # close in triangles.
            quad = [a, b, c, d]
            quad = [v for k, v in enumerate(quad) if v not in quad[:k]]
            m.faces.append((g, quad))
    m.write(os.path.join(HERE, "ball.obj"), "make_instruments.py")
    with open(os.path.join(HERE, "ball.model"), "w") as f:
        f.write("# written by make_instruments.py\nname BALL\nobj ball.obj\nscale 1\n"
                "flags inactive selflit\ntree bsp\n"
                "colour sky 96 140 200\ncolour ring 150 180 220\ncolour earth 180 124 62\n"
                "colour horizon 236 236 236\n")
    with open(os.path.join(HERE, "balldb.db"), "w") as f:
        f.write("# written by make_instruments.py\nname BALLDB\nmodel ball.model\n")


def main():
    os.makedirs(SHAPES, exist_ok=True)
    glass()
    frames()
    masks()
    ball()


if __name__ == "__main__":
    main()
