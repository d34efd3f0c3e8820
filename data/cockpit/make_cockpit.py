#!/usr/bin/env python3
"""Writes the OBJ sources, sidecars and database lists of the cockpit model.

The cockpit is authored in world units (sidecar scale 1) in the game's frame (x right, y up,
z forward; OBJ z is its negative). The game re-bases the model so that the point (0, 2790, 19980)
becomes its origin and puts that origin on the aircraft's position; the pilot's eye is then 490
units above and 2220 ahead of it, at EYE below. Group 100 is the canopy frame (bow and rear arch),
group 101 the canopy rails and the sill: the game shades both by the aircraft's attitude. Group 102
is the instrument panel and its glare shield. COCKPITL (low detail) leaves out the rear arch and
the rails.
"""
import os

EYE = (0, 3280, 22200)
PADLOCK_DROP = 180  # the padlock view's eye below the pilot's
HERE = os.path.dirname(os.path.abspath(__file__))


class Obj:
    def __init__(self):
        self.v = []
        self.index = {}
        self.faces = []  # (group, indices)

    def point(self, p):
        # Shared corners are one vertex: the moving groups of a model hold at most 99.
        key = tuple(round(c) for c in p)
        if key not in self.index:
            self.v.append(key)
            self.index[key] = len(self.v)
        return self.index[key]

    def quad(self, group, a, b, c, d):
        self.faces.append((group, [self.point(a), self.point(b), self.point(c), self.point(d)]))

    def box(self, group, lo, hi):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        c = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
             (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
        for q in ((0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (3, 7, 6, 2), (0, 4, 7, 3), (1, 2, 6, 5)):
            self.quad(group, *[c[i] for i in q])

    def ribbon(self, group, points, z, half=16):
        """A flat band of width 2 x half along a polyline of (x, y) points in the plane z."""
        edges = []
        for i, (x, y) in enumerate(points):
            ax, ay = points[max(i - 1, 0)]
            bx, by = points[min(i + 1, len(points) - 1)]
            dx, dy = bx - ax, by - ay
            length = max((dx * dx + dy * dy) ** 0.5, 1)
            nx, ny = -dy / length * half, dx / length * half
            edges.append(((x + nx, y + ny, z), (x - nx, y - ny, z)))
        for (a, b), (c, d) in zip(edges, edges[1:]):
            self.quad(group, a, c, d, b)

    def write(self, path, by="make_cockpit.py"):
        with open(path, "w") as f:
            f.write("# written by %s\n" % by)
            for x, y, z in self.v:
                f.write("v %d %d %d\n" % (round(x), round(y), round(-z)))
            group = None
            for g, idx in self.faces:
                if g != group:
                    f.write("g %s\n" % g)
                    group = g
                f.write("f %s\n" % " ".join(str(i) for i in idx))


def arch(m, group, z, width, low, high, segments=6):
    """An inverted U of bars: two posts from `low` rising to a rounded top at `high`."""
    ex, ey, _ = EYE
    import math
    pts = []
    for i in range(segments + 1):
        t = math.pi * i / segments
        pts.append((ex - math.cos(t) * width, ey + low + (high - low) * math.sin(t)))
    base = [(ex - width * 1.1, ey + low - 90)] + pts + [(ex + width * 1.1, ey + low - 90)]
    m.ribbon(group, base, z)


def cockpit(detailed):
    m = Obj()
    ex, ey, ez = EYE
    # Canopy bow ahead of the eye, framing the head-up display.
    arch(m, "bow", ez + 330, 190, -60, 230, 8 if detailed else 4)
    # Instrument panel and glare shield well below the line of sight. The padlock view looks from
    # PADLOCK_DROP below the eye through a wide lens whose centre stands high on the screen, and
    # it has only this model for a cockpit: the shield's edge must come low on the screen, under
    # the view ahead and just above the two displays' panes, not across the view.
    top = ey - PADLOCK_DROP - 190
    m.box("panel", (ex - 200, top - 280, ez + 300), (ex + 200, top - 10, ez + 360))
    m.box("panel", (ex - 210, top - 30, ez + 240), (ex + 210, top, ez + 380))
    # The sill between the panel and the rails.
    m.box("rail", (ex - 225, top - 60, ez + 200), (ex + 225, top - 30, ez + 240))
    if detailed:
        # Rear arch behind the seat and the rails along both sides of the canopy.
        arch(m, "rear", ez - 420, 230, -40, 260, 8)
        for side in (-1, 1):
            x = ex + side * 225
            m.box("rail", (x - 20, ey - 190, ez - 430), (x + 20, ey - 150, ez + 330))
            m.box("rail", (x - 30, ey - 420, ez - 430), (x + 30, ey - 190, ez - 380))
    return m


def sidecar(path, obj, groups):
    lines = ["# written by make_cockpit.py", "name COCKPIT", "obj %s" % obj, "scale 1",
             "flags inactive", "tree front", "double *"]
    for name, gid, colour in groups:
        lines.append("group %s %d" % (name, gid))
        lines.append("colour %s %d %d %d" % ((name,) + colour))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


FRAME = (70, 74, 80)
RAIL = (56, 60, 66)
PANEL = (28, 30, 32)


def main():
    for detailed, stem in ((True, "cockpit"), (False, "cockpitl")):
        cockpit(detailed).write(os.path.join(HERE, stem + ".obj"))
        groups = [("bow", 100, FRAME), ("panel", 102, PANEL), ("rail", 101, RAIL)]
        if detailed:
            groups.append(("rear", 100, FRAME))
        sidecar(os.path.join(HERE, stem + ".model"), stem + ".obj", groups)
    for member, stem in (("COCKPIT", "cockpit"), ("COCKPITL", "cockpitl"), ("COCKPIT.3D", "cockpit")):
        listing = "cockpit3d.db" if member.endswith(".3D") else stem + ".db"
        with open(os.path.join(HERE, listing), "w") as f:
            f.write("# written by make_cockpit.py\nname %s\nmodel %s.model\n" % (member, stem))


if __name__ == "__main__":
    main()
