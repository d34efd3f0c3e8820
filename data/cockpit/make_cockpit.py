#!/usr/bin/env python3
"""Writes the OBJ sources, sidecars and database lists of the cockpit model.

The cockpit is authored in world units (sidecar scale 1) in the game's frame (x right, y up,
z forward; OBJ z is its negative). The game re-bases the model so that the point (0, 2790, 19980)
becomes its origin and puts that origin on the aircraft's position; the pilot's eye is then 490
units above and 2220 ahead of it, at EYE below. Group 100 is the canopy frame (bow and rear arch),
group 101 the canopy rails and the coaming's rim: the game shades both by the aircraft's attitude. Group 2 is the
instrument panel and its glare shield. COCKPITL (low detail) leaves out the rear arch and the
rails.

The panel wears the forward panel picture (panel_forward.svg): its glare shield, bezels, screens,
keys and lamps become flat faces in the picture's fixed cockpit colours, laid out in a plane ahead
of the padlock view's eye so that, looking ahead, each lands where the picture has it on the
screen: the padlock view draws the two displays there over this model, as the forward view draws
them over the picture. Each face keeps the picture's palette slot (so the instrument lighting
shades it as it shades the picture) and takes no light; the faces are drawn in the picture's own
order, back to front.
"""
import math
import os
import xml.etree.ElementTree as ET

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


# The cockpit's fixed colours (the flight palette's slots 1-21) that the panel picture is drawn in.
FIXED_SLOTS = {
    0xFEFEFE: 1, 0x9CB5CC: 2, 0x8C929A: 3, 0x7F848C: 4, 0x72767D: 5, 0x65696E: 6, 0x585B60: 7,
    0x4B4E51: 8, 0x393A3D: 9, 0x313234: 10, 0x242526: 11, 0x000F00: 12, 0xA67D0D: 13,
    0x330E0E: 14, 0x181818: 15, 0xFFEC10: 16, 0x101010: 17, 0xCC7014: 18, 0x000000: 19,
    0x80460C: 20, 0x331C05: 21,
}
# The picture's layout: a 1024 x 768 screen, the view ahead above row 450. The padlock view's lens
# (a quarter turn wide) has its centre at column 512, row 160 of that screen, its focal length
# half the width.
SCREEN_W, SCREEN_H, VIEW_ROW, PANEL_TOP_ROW = 1024, 768, 160, 450
PANEL_DEPTH = 600  # the picture's plane ahead of the padlock view's eye
SVG_NS = "{http://www.w3.org/2000/svg}"
MIN_SHAPE = 6  # picture pixels: smaller dots and slivers stay the picture's own
PANEL_GROUP = 2  # a still group: the ids from 100 up are the moving parts' (each at most 99 corners)


def colour_of(text, gradients):
    """A fill or stroke as a fixed colour, or None (no paint, or a colour off the cockpit's)."""
    if not text or text == "none":
        return None
    if text.startswith("url(#"):
        stops = gradients.get(text[5:-1], [])
        return stops[0] if stops else None
    value = int(text.lstrip("#"), 16)
    return value if value in FIXED_SLOTS else None


def picture_shapes(path):
    """The panel picture's shapes above its bottom row, in drawing order: (colour, corners) with
    corners in picture pixels. Rectangles and circles (their stroke first, as a ring under the
    fill), the glare shield's outline; text, thin lines and dots are left to the picture."""
    root = ET.parse(path).getroot()
    gradients = {}
    for g in root.iter(SVG_NS + "linearGradient"):
        gradients[g.get("id")] = [int(st.get("stop-color").lstrip("#"), 16)
                                  for st in g.iter(SVG_NS + "stop")]
    shapes = []
    for e in root.iter():
        tag = e.tag[len(SVG_NS):] if e.tag.startswith(SVG_NS) else e.tag
        fill = colour_of(e.get("fill"), gradients)
        stroke = colour_of(e.get("stroke"), gradients)
        width = float(e.get("stroke-width", "0")) if stroke is not None else 0.0
        if tag == "rect":
            x, y = float(e.get("x")), float(e.get("y"))
            w, h = float(e.get("width")), float(e.get("height"))
            if y >= SCREEN_H or min(w, h) < MIN_SHAPE:
                continue
            y1 = min(y + h, SCREEN_H)
            if width > 0:
                d = width / 2
                shapes.append((stroke, [(x - d, y - d), (x + w + d, y - d), (x + w + d, y1 + d), (x - d, y1 + d)]))
            if fill is not None:
                d = width / 2
                shapes.append((fill, [(x + d, y + d), (x + w - d, y + d), (x + w - d, y1 - d), (x + d, y1 - d)]))
        elif tag == "circle":
            cx, cy, r = float(e.get("cx")), float(e.get("cy")), float(e.get("r"))
            if cy - r >= SCREEN_H or 2 * r < MIN_SHAPE:
                continue
            sides = 12 if r > 8 else 6
            ring = lambda rr: [(cx + rr * math.cos(2 * math.pi * k / sides),
                                cy + rr * math.sin(2 * math.pi * k / sides)) for k in range(sides)]
            if width > 0:
                shapes.append((stroke, ring(r + width / 2)))
            if fill is not None:
                shapes.append((fill, ring(r - width / 2)))
        elif tag == "path" and fill is not None and e.get("d", "").startswith("M0 450 H1024"):
            # The glare shield: its lower edge curves in at both ends.
            shapes.append((fill, [(0, 450), (1024, 450), (1024, 492), (1000, 504), (960, 508),
                                  (64, 508), (24, 504), (0, 492)]))
    return shapes


def panel_point(column, row):
    """The point of the picture's plane that the padlock view sees at a picture pixel."""
    ex, ey, ez = EYE
    k = PANEL_DEPTH / (SCREEN_W / 2)
    return (ex + (column - SCREEN_W / 2) * k, ey - PADLOCK_DROP + (VIEW_ROW - row) * k, ez + PANEL_DEPTH)


def panel(m):
    """The panel's face from the top of the picture's panel to the bottom of the screen, then every
    shape of the picture on it. Returns the groups used, by colour."""
    used = []

    def face(colour, corners):
        name = "p%06X" % colour
        if name not in used:
            used.append(name)
        m.faces.append((name, [m.point(panel_point(c, r)) for c, r in corners]))

    face(0x4B4E51, [(0, PANEL_TOP_ROW), (SCREEN_W, PANEL_TOP_ROW), (SCREEN_W, SCREEN_H), (0, SCREEN_H)])
    # The coaming's rim along the shield's top edge, in the frame's shade (group 101).
    rim = [(0, PANEL_TOP_ROW - 6), (SCREEN_W, PANEL_TOP_ROW - 6), (SCREEN_W, PANEL_TOP_ROW + 2), (0, PANEL_TOP_ROW + 2)]
    m.faces.append(("rail", [m.point(panel_point(c, r)) for c, r in rim]))
    for colour, corners in picture_shapes(os.path.join(HERE, "panel_forward.svg")):
        face(colour, corners)
    return used


def cockpit(detailed):
    m = Obj()
    ex, ey, ez = EYE
    # Canopy bow ahead of the eye, framing the head-up display.
    arch(m, "bow", ez + 330, 190, -60, 230, 8 if detailed else 4)
    # The instrument panel: the padlock view looks from PADLOCK_DROP below the eye through a wide
    # lens whose centre stands high on the screen, and it has only this model for a cockpit.
    panel_groups = panel(m)
    if detailed:
        # Rear arch behind the seat and the rails along both sides of the canopy.
        arch(m, "rear", ez - 420, 230, -40, 260, 8)
        for side in (-1, 1):
            x = ex + side * 225
            m.box("rail", (x - 20, ey - 190, ez - 430), (x + 20, ey - 150, ez + 330))
            m.box("rail", (x - 30, ey - 420, ez - 430), (x + 30, ey - 190, ez - 380))
    return m, panel_groups


def sidecar(path, obj, groups, panel_groups):
    lines = ["# written by make_cockpit.py", "name COCKPIT", "obj %s" % obj, "scale 1",
             "flags inactive", "tree front", "double *"]
    for name, gid, colour in groups:
        lines.append("group %s %d" % (name, gid))
        lines.append("colour %s %d %d %d" % ((name,) + colour))
    for name in panel_groups:
        value = int(name[1:], 16)
        lines.append("group %s %d" % (name, PANEL_GROUP))
        lines.append("colour %s %d %d %d" % (name, value >> 16, (value >> 8) & 255, value & 255))
        lines.append("palette %s %d" % (name, FIXED_SLOTS[value]))
        lines.append("unlit %s" % name)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


FRAME = (70, 74, 80)
RAIL = (56, 60, 66)


def main():
    for detailed, stem in ((True, "cockpit"), (False, "cockpitl")):
        model, panel_groups = cockpit(detailed)
        model.write(os.path.join(HERE, stem + ".obj"))
        groups = [("bow", 100, FRAME), ("rail", 101, RAIL)]
        if detailed:
            groups.append(("rear", 100, FRAME))
        sidecar(os.path.join(HERE, stem + ".model"), stem + ".obj", groups, panel_groups)
    for member, stem in (("COCKPIT", "cockpit"), ("COCKPITL", "cockpitl"), ("COCKPIT.3D", "cockpit")):
        listing = "cockpit3d.db" if member.endswith(".3D") else stem + ".db"
        with open(os.path.join(HERE, listing), "w") as f:
            f.write("# written by make_cockpit.py\nname %s\nmodel %s.model\n" % (member, stem))


if __name__ == "__main__":
    main()
