#!/usr/bin/env python3
"""Writes the OBJ model sources, their sidecars and the database lists of data/models.

The sources it writes are ordinary OBJ files and can be edited in any 3D tool afterwards; this
script is how the first versions were made, and running it again rewrites them. Coordinates are
built here in the game's frame (x right, y up, z forward, feet unless a sidecar says otherwise)
and written in the OBJ frame (z negated, faces in the mirrored order), so that the compiler's
mirror gives back exactly the vertex order chosen here.

    python3 data/models/make_sources.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def stamp(path, header):
    """The shared writers stamp this script's name; a file another script wrote says so."""
    with open(path) as f:
        lines = f.readlines()
    if lines and lines[0].startswith("# written by"):
        lines[0] = header
    with open(path, "w") as f:
        f.writelines(lines)


def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def newell(pts):
    n = [0.0, 0.0, 0.0]
    for i in range(len(pts)):
        a, b = pts[i], pts[(i + 1) % len(pts)]
        n[0] += (a[1] - b[1]) * (a[2] + b[2])
        n[1] += (a[2] - b[2]) * (a[0] + b[0])
        n[2] += (a[0] - b[0]) * (a[1] + b[1])
    return n


def centroid(pts):
    return tuple(sum(p[k] for p in pts) / len(pts) for k in range(3))


class Mesh:
    def __init__(self):
        self.v = []
        self.faces = []  # (group, [vertex indices] in stored order)

    def vert(self, p):
        self.v.append(tuple(float(c) for c in p))
        return len(self.v) - 1

    def face(self, group, idx):
        """A face whose front is given by the right-hand rule of the order in the game frame."""
        self.faces.append((group, list(idx)))

    def face_toward(self, group, idx, direction):
        pts = [self.v[i] for i in idx]
        if dot(newell(pts), direction) < 0:
            idx = list(reversed(idx))
        self.face(group, idx)

    def upright(self, k, textured):
        """Turns face k's corner list so that a picture stands upright and reads as painted on
        its front: the texture table's cells start at the picture's top left and run clockwise
        as the front is seen, so the face starts at its top left corner: the one whose next edge
        runs most nearly right and whose edge before it most nearly up (up is up, or forward
        on a level face). A face with a `texture` statement keeps its first written corner
        first, which is the last of this list."""
        g, idx = self.faces[k]
        pts = [self.v[i] for i in idx]
        n = newell(pts)
        size = math.sqrt(dot(n, n))
        up = (0.0, 1.0, 0.0) if abs(n[1]) < 0.9 * size else (0.0, 0.0, 1.0)
        right = (n[1] * up[2] - n[2] * up[1], n[2] * up[0] - n[0] * up[2], n[0] * up[1] - n[1] * up[0])

        def along(a, b, direction):
            d = sub(b, a)
            return dot(d, direction) / (math.sqrt(dot(d, d)) * math.sqrt(dot(direction, direction)))

        m = len(idx)
        first = max(range(m), key=lambda i: (along(pts[i], pts[(i + 1) % m], right) +
                                             along(pts[i - 1], pts[i], up), -i))
        turned = idx[first:] + idx[:first]
        self.faces[k] = (g, turned[1:] + turned[:1] if textured else turned)

    def solid(self, group, idx_faces):
        """Faces of a convex solid, each turned to face away from its centre."""
        allv = sorted({i for f in idx_faces for i in f})
        c = centroid([self.v[i] for i in allv])
        for f in idx_faces:
            fc = centroid([self.v[i] for i in f])
            self.face_toward(group, f, sub(fc, c))

    def box(self, group, lo, hi):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        p = [self.vert((x, y, z)) for x in (x0, x1) for y in (y0, y1) for z in (z0, z1)]
        # index = xi*4 + yi*2 + zi
        quads = [(0, 1, 3, 2), (4, 5, 7, 6), (0, 1, 5, 4), (2, 3, 7, 6), (0, 2, 6, 4), (1, 3, 7, 5)]
        self.solid(group, [[p[i] for i in q] for q in quads])

    def slab(self, group, outline, y0, y1):
        """A flat convex outline (x, z points in order) extruded from height y0 to y1."""
        lo = [self.vert((x, y0, z)) for x, z in outline]
        hi = [self.vert((x, y1, z)) for x, z in outline]
        n = len(outline)
        faces = [lo, hi] + [[lo[i], lo[(i + 1) % n], hi[(i + 1) % n], hi[i]] for i in range(n)]
        self.solid(group, faces)

    def fin(self, group, outline, x0, x1):
        """A convex outline (z, y points) extruded across x0..x1 (vertical fins)."""
        lo = [self.vert((x0, y, z)) for z, y in outline]
        hi = [self.vert((x1, y, z)) for z, y in outline]
        n = len(outline)
        faces = [lo, hi] + [[lo[i], lo[(i + 1) % n], hi[(i + 1) % n], hi[i]] for i in range(n)]
        self.solid(group, faces)

    def loft(self, group, rings, caps=True):
        """Rings of equal point counts (or single apex points) joined by quads: a convex body
        when the rings are scaled copies of one outline along a convex profile."""
        idx = [[self.vert(p) for p in r] for r in rings]
        faces = []
        for a, b in zip(idx, idx[1:]):
            if len(a) == 1 and len(b) == 1:
                continue
            if len(a) == 1:
                faces += [[a[0], b[(i + 1) % len(b)], b[i]] for i in range(len(b))]
            elif len(b) == 1:
                faces += [[a[i], a[(i + 1) % len(a)], b[0]] for i in range(len(a))]
            else:
                n = len(a)
                faces += [[a[i], a[(i + 1) % n], b[(i + 1) % n], b[i]] for i in range(n)]
        if caps:
            if len(idx[0]) > 2:
                faces.append(idx[0])
            if len(idx[-1]) > 2:
                faces.append(idx[-1])
        self.solid(group, faces)

    def write(self, path, by="make_sources.py"):
        with open(path, "w") as out:
            out.write("# written by %s\n" % by)
            for x, y, z in self.v:
                out.write("v %s %s %s\n" % (fmt(x), fmt(y), fmt(-z)))
            group = None
            for g, idx in self.faces:
                if g != group:
                    out.write("g %s\n" % g)
                    group = g
                out.write("f %s\n" % " ".join(str(i + 1) for i in reversed(idx)))


def fmt(c):
    s = ("%.4f" % c).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def ring(cx, cy, z, rx, ry, n=8, start=0.0, half=False):
    pts = []
    if half:
        for i in range(n + 1):
            a = math.pi * i / n
            pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a), z))
    else:
        for i in range(n):
            a = start + 2 * math.pi * i / n
            pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a), z))
    return pts


def level_ring(cx, y, cz, rx, rz, n=8, start=0.0):
    """A ring lying level at height y round (cx, cz): the outline of an upright body's slice."""
    return [(cx + rx * math.cos(start + 2 * math.pi * i / n), y, cz + rz * math.sin(start + 2 * math.pi * i / n))
            for i in range(n)]


class Sidecar:
    def __init__(self, name):
        self.lines = ["name %s" % name]

    def add(self, line):
        self.lines.append(line)
        return self

    def write(self, path, by="make_sources.py"):
        with open(path, "w") as out:
            out.write("# written by %s\n" % by)
            out.write("\n".join(self.lines) + "\n")


def write_db(folder, dbfile, name, models, units=False, by="make_sources.py"):
    with open(os.path.join(folder, dbfile), "w") as out:
        out.write("# written by %s\nname %s\n" % (by, name))
        if units:
            out.write("units\n")
        for m in models:
            out.write("model %s\n" % m)


def colours(sc, table):
    for g, c in table.items():
        sc.add("colour %s %s" % (g, " ".join(str(v) for v in c)))


def skin(sc, m, table):
    """The 3D cards' skin of a model: `skin` lines for (group, texture table entry) pairs, which
    leave the model's tree and normals as they are without them (the simulation reads them).
    An entry's four corners go onto a face's vertices in their order, so only the triangles and
    quads of a group wear it; a larger face (the cap of an octagonal turret, a ship's deck
    outline) keeps its plain colour. Groups the model does not have are left out."""
    present = set(g for g, _ in m.faces)
    for g, entry in table:
        if g in present:
            sc.add("skin %s %d" % (g, entry))
    return sc


# --------------------------------------------------------------------------- the world scene

CELL = 0x200000
HALF = 0x100000


def world_scene(folder):
    os.makedirs(folder, exist_ok=True)
    files = []

    # TERR: the terrain tile; its heights come from the cell being drawn.
    m = Mesh()
    v0 = m.vert((HALF, 0, -HALF)); v1 = m.vert((HALF, 0, HALF)); v2 = m.vert((0, 0, 0))
    v3 = m.vert((-HALF, 0, HALF)); v4 = m.vert((-HALF, 0, -HALF))
    up = (0, 1, 0)
    m.face_toward("t0", [v3, v1, v2], up)   # high-z edge
    m.face_toward("t1", [v0, v4, v2], up)   # low-z edge
    m.face_toward("t2", [v1, v0, v2], up)   # high-x edge
    m.face_toward("t3", [v4, v3, v2], up)   # low-x edge
    m.write(os.path.join(folder, "terr.obj"))
    sc = Sidecar("TERR").add("obj terr.obj").add("class -1").add("flags inactive").add("scale 1").add("tree back")
    for t in range(4):
        sc.add("group t%d %d" % (t, t))
    sc.add("colour * 80 120 60").write(os.path.join(folder, "terr.model"))
    files.append("terr.model")

    # TERRw: the water tile of the 3D cards, a quad at height 0 (common quad order).
    m = Mesh()
    q = [m.vert((HALF, 0, -HALF)), m.vert((-HALF, 0, -HALF)), m.vert((-HALF, 0, HALF)), m.vert((HALF, 0, HALF))]
    m.face_toward("water", q, up)
    m.write(os.path.join(folder, "terrw.obj"))
    Sidecar("TERRw").add("obj terrw.obj").add("class -1").add("flags inactive").add("scale 1") \
        .add("colour water 20 48 100").write(os.path.join(folder, "terrw.model"))

    # SKY: a dome seen from inside, the top cap (group 0) over three bands down to the horizon.
    m = Mesh()
    R, H, n = 30000000, 12000000, 16
    lat = [0.0, 6.0, 16.0, 36.0]
    rings_ = [[m.vert((R * math.cos(math.radians(b)) * math.cos(2 * math.pi * i / n), H * math.sin(math.radians(b)) / math.sin(math.radians(36)),
                       R * math.cos(math.radians(b)) * math.sin(2 * math.pi * i / n))) for i in range(n)] for b in lat]
    for k in range(3):
        a, b = rings_[k], rings_[k + 1]
        for i in range(n):
            quad = [a[i], a[(i + 1) % n], b[(i + 1) % n], b[i]]
            c = centroid([m.v[j] for j in quad])
            m.face_toward("band%d" % (k + 1), quad, (-c[0], -c[1], -c[2]))
    m.face_toward("top", rings_[3], (0, -1, 0))
    m.write(os.path.join(folder, "sky.obj"))
    sc = Sidecar("SKY").add("obj sky.obj").add("class -1").add("flags inactive selflit").add("scale 1")
    sc.add("group top 0").add("group band1 1").add("group band2 2").add("group band3 3")
    colours(sc, {"top": (40, 90, 230), "band1": (150, 180, 230), "band2": (110, 150, 230), "band3": (70, 120, 235)})
    sc.add("unlit *").write(os.path.join(folder, "sky.model"))

    # EARTH: fifteen discs of ground beyond the terrain, the farthest (largest) first (groups
    # 4..18), each nearer one painted over the one before, so that a band hidden by the detail
    # setting leaves the band beyond it showing rather than a hole. The nearest lies under the
    # camera: the software mode draws no tile for a cell under water, so it is also the sea
    # seen through those cells.
    m = Mesh()
    n = 16
    for band in range(15):
        outer = 60000000 if band == 0 else 26000000 - band * 1000000
        a = [m.vert((outer * math.cos(2 * math.pi * i / n), -2000, outer * math.sin(2 * math.pi * i / n))) for i in range(n)]
        m.face_toward("band%02d" % band, a, up)
    m.write(os.path.join(folder, "earth.obj"))
    sc = Sidecar("EARTH").add("obj earth.obj").add("class -1").add("flags inactive").add("scale 1")
    for band in range(15):
        sc.add("group band%02d %d" % (band, band + 4))
    sc.add("colour * 0 20 30").write(os.path.join(folder, "earth.model"))

    # SUN: the day disc below the midnight position (group 0), the moon opposite (group 1).
    m = Mesh()
    D, r = 20000000, 900000
    sun = [m.vert((r * math.cos(2 * math.pi * i / 12), -D, r * math.sin(2 * math.pi * i / 12))) for i in range(12)]
    moon = [m.vert((0.6 * r * math.cos(2 * math.pi * i / 12), D, 0.6 * r * math.sin(2 * math.pi * i / 12))) for i in range(12)]
    m.face_toward("day", sun, (0, 1, 0))
    m.face_toward("night", moon, (0, -1, 0))
    m.write(os.path.join(folder, "sun.obj"))
    sc = Sidecar("SUN").add("obj sun.obj").add("class -1").add("flags inactive selflit").add("scale 1")
    sc.add("group day 0").add("group night 1").add("double *").add("unlit *")
    colours(sc, {"day": (255, 255, 230), "night": (220, 225, 240)})
    sc.write(os.path.join(folder, "sun.model"))

    # STARS0..2: points on the sphere, bright, medium and faint sets.
    seed = [12345]

    def rnd():
        seed[0] = (seed[0] * 1103515245 + 12345) & 0x7FFFFFFF
        return seed[0] / 0x7FFFFFFF

    for s, count in enumerate((40, 90, 160)):
        m = Mesh()
        for _ in range(count):
            zc = rnd() * 2 - 1
            a = rnd() * 2 * math.pi
            rr = math.sqrt(1 - zc * zc)
            m.vert((20000000 * rr * math.cos(a), 20000000 * zc, 20000000 * rr * math.sin(a)))
        m.write(os.path.join(folder, "stars%d.obj" % s))
        Sidecar("STARS%d" % s).add("obj stars%d.obj" % s).add("class -1").add("flags inactive").add("scale 1") \
            .add("points").write(os.path.join(folder, "stars%d.model" % s))

    # CLOUD0..4: cloud layer tiles around the camera.
    offsets = [(0, 0), (0x2000000, 0), (-0x2000000, 0), (0, 0x2000000), (0, -0x2000000)]
    for k, (ox, oz) in enumerate(offsets):
        m = Mesh()
        s = 0x1000000
        q = [m.vert((s, 0, -s)), m.vert((-s, 0, -s)), m.vert((-s, 0, s)), m.vert((s, 0, s))]
        m.face_toward("cloud", q, (0, -1, 0))
        m.write(os.path.join(folder, "cloud%d.obj" % k))
        Sidecar("CLOUD%d" % k).add("obj cloud%d.obj" % k).add("class -1").add("flags inactive").add("scale 1") \
            .add("position %d 1200000 %d" % (ox, oz)).add("group cloud 0").add("double cloud") \
            .add("colour cloud 235 235 240 170").write(os.path.join(folder, "cloud%d.model" % k))

    # The software mode's cloud tiles: the same five tiles as scattered patches of cloud, since
    # its flat polygons cannot show the texture's gaps; one whole sheet would be an opaque
    # ceiling hiding the sky and the stars. The 3D cards keep the textured quad.
    cseed = [2024]

    def crnd():
        cseed[0] = (cseed[0] * 1103515245 + 12345) & 0x7FFFFFFF
        return cseed[0] / 0x7FFFFFFF

    for k, (ox, oz) in enumerate(offsets):
        m = Mesh()
        s = 0x1000000
        for _ in range(9):
            r = 1500000 + crnd() * 2500000
            cx = (crnd() * 2 - 1) * (s - r)
            cz = (crnd() * 2 - 1) * (s - r)
            turn = crnd() * math.pi
            sides = 7
            patch = [m.vert((cx + r * (1.0 if i % 2 == 0 else 0.7) * math.cos(turn + 2 * math.pi * i / sides),
                             0, cz + r * (1.0 if i % 2 == 0 else 0.7) * math.sin(turn + 2 * math.pi * i / sides)))
                     for i in range(sides)]
            m.face_toward("cloud", patch, (0, -1, 0))
        m.write(os.path.join(folder, "cloudp%d.obj" % k))
        Sidecar("CLOUD%d" % k).add("obj cloudp%d.obj" % k).add("class -1").add("flags inactive").add("scale 1") \
            .add("position %d 1200000 %d" % (ox, oz)).add("group cloud 0").add("double cloud") \
            .add("colour cloud 235 235 240 170").write(os.path.join(folder, "cloudp%d.model" % k))

    # Ground clutter: 64 holders (each with a nearer level) and four shapes per surface kind.
    m = Mesh()
    m.box("holder", (-10, 0, -10), (10, 20, 10))
    m.write(os.path.join(folder, "gcobj.obj"))
    Sidecar("GCLOD").add("obj gcobj.obj").add("class -1").write(os.path.join(folder, "gclod.model"))
    Sidecar("GCOBJ00").add("obj gcobj.obj").add("class -1").add("flags inactive far").add("repeat 64") \
        .add("lod 2400000 gclod.model").write(os.path.join(folder, "gcobj.model"))
    # The shapes, solid for the software mode; the 3D cards draw the trees as two crossed cards
    # wearing the trees' cut-out pictures (texture table entries 44, 45 and 40).
    shapes = {}
    m = Mesh()
    m.box("trunk", (-1.5, 0, -1.5), (1.5, 8, 1.5))
    m.loft("crown", [level_ring(0, 6, 0, 9, 9, 6), [(0, 40, 0)]])
    shapes["conifer"] = (m, {"trunk": (90, 60, 30), "crown": (30, 80, 35)})
    m = Mesh()
    m.box("trunk", (-1.5, 0, -1.5), (1.5, 12, 1.5))
    m.loft("crown", [[(0, 10, 0)], level_ring(0, 18, 0, 12, 12, 6), level_ring(0, 28, 0, 10, 10, 6), [(0, 34, 0)]], caps=False)
    shapes["broadleaf"] = (m, {"trunk": (90, 60, 30), "crown": (50, 100, 40)})
    m = Mesh()
    m.box("trunk", (-0.8, 0, -0.8), (0.8, 26, 0.8))
    m.loft("crown", [[(0, 22, 0)], level_ring(0, 27, 0, 9, 9, 6), [(0, 31, 0)]], caps=False)
    shapes["palm"] = (m, {"trunk": (110, 84, 56), "crown": (56, 100, 40)})
    m = Mesh()
    m.box("walls", (-15, 0, -10), (15, 12, 10))
    m.fin("roof", [(-11, 12), (11, 12), (0, 20)], -16, 16)
    shapes["farmhouse"] = (m, {"walls": (200, 190, 170), "roof": (150, 60, 40)})
    m = Mesh()
    m.loft("rock", [level_ring(0, 0, 0, 10, 8, 5, 0.3), level_ring(0, 5, 0, 7, 5, 5, 0.3), [(1, 9, 0)]])
    shapes["rock"] = (m, {"rock": (125, 120, 110)})
    skins = {"farmhouse": [("walls", 105), ("roof", 114)]}
    # The cards: (picture entry, height and width in feet); each picture fills its card.
    cards = {"conifer": (44, 40), "broadleaf": (45, 34), "palm": (40, 36)}
    # The four shapes of each surface kind (GCA..GCD with the kind's number): trees and a house
    # on the grass of fields and towns, forest, conifers and rocks up the mountains, and palms
    # on the hills and shores (the coast's and the rivers' banks are of that kind).
    plain = ("conifer", "broadleaf", "farmhouse", "rock")
    by_kind = {1: ("broadleaf", "conifer", "farmhouse", "broadleaf"),
               3: ("conifer", "broadleaf", "conifer", "conifer"),
               5: ("conifer", "palm", "broadleaf", "rock"),
               6: ("conifer", "rock", "conifer", "rock"),
               11: ("conifer", "rock", "conifer", "conifer")}
    for name, (mesh, _) in shapes.items():
        mesh.write(os.path.join(folder, "gc_%s.obj" % name))
    for name, (entry, size) in cards.items():
        m = Mesh()
        h = size / 2.0
        # Corners in the order of the entry's table: top left, top right, bottom right, bottom
        # left as the card's front is seen, so the picture stands upright from either side.
        m.face("card", [m.vert((h, size, 0)), m.vert((-h, size, 0)), m.vert((-h, 0, 0)), m.vert((h, 0, 0))])
        m.face("card", [m.vert((0, size, -h)), m.vert((0, size, h)), m.vert((0, 0, h)), m.vert((0, 0, -h))])
        m.write(os.path.join(folder, "gc_%s_card.obj" % name))
    rest = {False: ["gcobj.model"], True: ["gcobj.model"]}
    for v, letter in enumerate("ABCD"):
        # Runs of kinds wearing one shape share one sidecar, its copies numbered by kind.
        runs = []
        for kind in range(16):
            shape = by_kind.get(kind, plain)[v]
            if runs and runs[-1][1] == shape:
                runs[-1][2] += 1
            else:
                runs.append([kind, shape, 1])
        for first, shape, count in runs:
            for cards_drawn in (False, True):
                card = cards_drawn and shape in cards
                model = "gc%s%02d%s.model" % (letter.lower(), first, "c" if card else "")
                if cards_drawn and not card:
                    model = "gc%s%02d.model" % (letter.lower(), first)
                rest[cards_drawn].append(model)
                if cards_drawn and not card:
                    continue  # the same sidecar as the software mode's
                sc = Sidecar("GC%s%02d" % (letter, first)).add("obj gc_%s%s.obj" % (shape, "_card" if card else ""))
                sc.add("class -1").add("flags inactive")
                if count > 1:
                    sc.add("repeat %d" % count)
                if card:
                    sc.add("double card").add("colour card 255 255 255").add("skin card %d" % cards[shape][0])
                else:
                    colours(sc, shapes[shape][1])
                    skin(sc, shapes[shape][0], skins.get(shape, []))
                sc.write(os.path.join(folder, model))

    scene = ["terr.model", "sky.model", "earth.model", "sun.model", "stars0.model", "stars1.model",
             "stars2.model"]
    write_db(folder, "stdobj.db", "STDOBJ", scene + ["cloudp%d.model" % k for k in range(5)] + rest[False])
    write_db(folder, "stdobj3d.db", "STDOBJ.3D",
             scene[:1] + ["terrw.model"] + scene[1:] + ["cloud%d.model" % k for k in range(5)] + rest[True])


# --------------------------------------------------------------------------- the S/V-41

GREY = (150, 156, 162)
DARK = (70, 74, 80)


def sv41_parts(m, detailed):
    """The fighter: a delta wing, one fin, a canopy; the nose points to +z. Lengths in feet."""
    # Fuselage, nose at z = +26.
    prof = [(26, 0.0), (21, 1.2), (15, 2.3), (8, 2.9), (-6, 3.0), (-18, 2.8), (-24, 2.2)]
    n = 8 if detailed else 6
    rings_ = []
    for z, r in prof:
        rings_.append([(0, 0.5, z)] if r == 0 else ring(0, 0.5, z, r, r * 0.85, n, math.pi / n))
    m.loft("hull", rings_)
    # The tail's cap has more corners than a panel picture: it keeps the plain colour, as do
    # the canopy's ends below.
    m.faces[-1] = ("hullcap", m.faces[-1][1])
    if detailed:
        # Markings on the hull's panels (face 8 x segment + side: segment 0 is the nose cone,
        # side 0 the upper right of the ring, counting over the top to side 7 on the right):
        # NAVY on the rear fuselage's upper sides, the roundel ahead of it, the type number on
        # the tail cone's sides.
        for (segment, side), g in (((4, 0), "hullnavy"), ((4, 2), "hullnavy"), ((3, 0), "hullstar"),
                                   ((3, 2), "hullstar"), ((5, 3), "hulltype"), ((5, 7), "hulltype")):
            k = n * segment + side
            m.faces[k] = (g, m.faces[k][1])
            m.upright(k, textured=True)
    # Delta wings (left x < 0, right x > 0), thin slabs from the fuselage side to the tips.
    for side, name in ((-1, "wingl"), (1, "wingr")):
        outline = [(side * 2.5, 9), (side * 15.5, -15), (side * 15.5, -17.5), (side * 2.5, -17.5)]
        m.slab(name, [(x, z) for x, z in (outline if side > 0 else list(reversed(outline)))], -0.2, 0.35)
    # Fin.
    m.fin("fin", [(-6, 2.5), (-23.5, 2.5), (-23.5, 13), (-19, 13)], -0.3, 0.3)
    for k in (-6, -5):  # the fin's sides, its badge upright on both
        m.upright(len(m.faces) + k, textured=True)
    # Canopy (group 120).
    m.loft("canopy", [ring(0, 2.6, 17, 0.6, 0.5, 4, half=True), ring(0, 2.6, 14, 1.5, 1.7, 4, half=True),
                      ring(0, 2.6, 9, 1.2, 1.2, 4, half=True)])
    m.faces[-2] = ("canopyend", m.faces[-2][1])
    m.faces[-1] = ("canopyend", m.faces[-1][1])
    # Engine nozzles (exhaust 104, 105) and flames (106, 107), twin engines. The detailed
    # nozzles are twelve-sided, and their open ends (115, 116) are faces of their own: twelve
    # corners for the nozzle picture's twelve-point circle.
    for side, ex, fl, end in ((-1, "exhaustl", "flamel", "nozzlel"), (1, "exhaustr", "flamer", "nozzler")):
        cx = side * 1.2
        if detailed:
            m.loft(ex, [ring(cx, 0.3, -24, 1.0, 1.0, 12), ring(cx, 0.3, -25.5, 0.9, 0.9, 12)])
            m.faces[-1] = (end, m.faces[-1][1])  # the rear cap, the loft's last face
        m.loft(fl, [ring(cx, 0.3, -25.6, 0.8, 0.8, 6), [(cx, 0.3, -33)]])
    # Navigation lights, red on the left tip (108) and green on the right (109).
    for side, g in ((-1, "navred"), (1, "navgreen")):
        x = side * 15.7
        a, b, c = m.vert((x, 0.5, -15.2)), m.vert((x, 0.5, -16.4)), m.vert((x, 0.9, -15.8))
        m.face_toward(g, [a, b, c], (side, 0, 0))
    # Speed brakes (110 left, 111 right) behind the canopy.
    m.slab("brakel", [(-1.4, 2), (-0.3, 2), (-0.3, -2), (-1.4, -2)], 3.0, 3.2)
    m.slab("braker", [(0.3, 2), (1.4, 2), (1.4, -2), (0.3, -2)], 3.0, 3.2)
    # Arresting hook (103).
    m.box("hook", (-0.15, -2.0, -23), (0.15, -1.6, -16))
    # Refuelling probe (118) and gun port (119).
    m.box("probe", (1.6, 1.6, 18), (1.9, 1.9, 25))
    m.box("gunport", (-2.6, -0.4, 12), (-2.2, 0.0, 15))
    # Weapon attach points (group 90): stations 1..10 except the gun (5).
    st = [(-11, -12), (-8, -7), (-5, -5), (-2.2, -3), (2.2, -3), (5, -5), (8, -7), (11, -12), (0, 4)]
    for k in range(0, 9, 3):
        tri = [m.vert((x, -0.5 - 0.05 * i, z)) for i, (x, z) in enumerate(st[k:k + 3])]
        m.face_toward("attach", tri, (0, -1, 0))
    if not detailed:
        # Stores on the main model (groups 140..159, two per station).
        for s in range(10):
            x = -12 + s * 2.6
            for k in range(2):
                z = -6 - k * 5
                m.box("store%d" % (140 + 2 * s + k), (x - 0.4, -1.6, z - 2.0), (x + 0.4, -0.8, z + 2.0))
        return
    # Gear (100 nose, 101 left, 102 right) and gear doors (114).
    m.box("gearnose", (-0.3, -4.2, 17.4), (0.3, -1.8, 18.0))
    m.box("gearnose", (-0.5, -5.2, 17.0), (0.5, -4.2, 18.4))
    for side, g in ((-1, "gearleft"), (1, "gearright")):
        x = side * 5.5
        m.box(g, (x - 0.3, -4.5, -8.3), (x + 0.3, -0.2, -7.7))
        m.box(g, (x - 0.6, -5.6, -9.0), (x + 0.6, -4.5, -7.0))
        m.slab("doors", [(x + side * 0.4, -5), (x + side * 1.6, -5), (x + side * 1.6, -10), (x + side * 0.4, -10)] if side > 0
               else [(x + side * 1.6, -5), (x + side * 0.4, -5), (x + side * 0.4, -10), (x + side * 1.6, -10)], -1.3, -0.9)
    # Stabilators (112 left, 113 right) and flaps (123 left, 124 right).
    m.slab("stabl", [(-8.5, -20.5), (-3.2, -18.5), (-3.2, -24), (-8.5, -24)], 0.0, 0.25)
    m.slab("stabr", [(3.2, -18.5), (8.5, -20.5), (8.5, -24), (3.2, -24)], 0.0, 0.25)
    m.slab("flapl", [(-13, -17.6), (-4, -17.6), (-4, -19.6), (-13, -19.6)], -0.1, 0.2)
    m.slab("flapr", [(4, -17.6), (13, -17.6), (13, -19.6), (4, -19.6)], -0.1, 0.2)
    # Side number (210 tens, 211 units) on the left of the nose.
    for k, g in enumerate(("numtens", "numunits")):
        z0 = 14.5 - k * 1.8
        q = [m.vert((-2.95, 0.2, z0)), m.vert((-2.95, 0.2, z0 - 1.5)), m.vert((-2.95, 1.6, z0 - 1.5)), m.vert((-2.95, 1.6, z0))]
        m.face_toward(g, q, (-1, 0, 0))


SV41_GROUPS = {
    "hull": 12, "wingl": 12, "wingr": 12, "fin": 12, "canopy": 120, "exhaustl": 104, "exhaustr": 105,
    "flamel": 106, "flamer": 107, "navred": 108, "navgreen": 109, "brakel": 110, "braker": 111,
    "hook": 103, "probe": 118, "gunport": 119, "attach": 90, "gearnose": 100, "gearleft": 101,
    "gearright": 102, "doors": 114, "stabl": 112, "stabr": 113, "flapl": 123, "flapr": 124,
    "numtens": 210, "numunits": 211, "hullnavy": 12, "hullstar": 12, "hulltype": 12, "hullcap": 12, "canopyend": 120,
    "nozzlel": 115, "nozzler": 116,
}
SV41_COLOURS = {
    "hull": GREY, "wingl": GREY, "wingr": GREY, "fin": GREY, "canopy": (40, 60, 80), "exhaustl": DARK,
    "exhaustr": DARK, "flamel": (255, 170, 60, 200), "flamer": (255, 170, 60, 200), "navred": (255, 30, 30),
    "navgreen": (30, 255, 60), "brakel": GREY, "braker": GREY, "hook": DARK, "probe": DARK, "gunport": DARK,
    "attach": DARK, "gearnose": DARK, "gearleft": DARK, "gearright": DARK, "doors": GREY, "stabl": GREY,
    "stabr": GREY, "flapl": GREY, "flapr": GREY, "numtens": (230, 230, 230), "numunits": (230, 230, 230),
    "hullnavy": GREY, "hullstar": GREY, "hulltype": GREY, "hullcap": GREY, "canopyend": (40, 60, 80), "nozzlel": DARK, "nozzler": DARK,
}


# The texture table entries the 3D cards put on the S/V-41's groups.
SV41_TEXTURES = (("hull", 150), ("wingl", 152), ("wingr", 152), ("fin", 9), ("canopy", 190),
                 ("hullnavy", 157), ("hullstar", 159), ("hulltype", 156), ("nozzlel", 15), ("nozzler", 15))
# The detailed model's skin: panels on the tail's and the wings' moving surfaces and the gear
# doors, a warning edge on the speed brakes, stripes on the hook and a port's frame on the gun.
# The side number starts as 01; the game gives each aircraft its own.
SV41_SKINS = (("stabl", 160), ("stabr", 161), ("flapl", 186), ("flapr", 187), ("brakel", 158),
              ("braker", 158), ("doors", 188), ("hook", 194), ("probe", 162), ("gunport", 185),
              ("numtens", 140), ("numunits", 141))


def sv41(folder):
    os.makedirs(folder, exist_ok=True)
    for detailed, base in ((False, "sv41"), (True, "sv41h")):
        m = Mesh()
        sv41_parts(m, detailed)
        m.write(os.path.join(folder, base + ".obj"))
        sc = Sidecar("SV41" if not detailed else "SV41h").add("obj %s.obj" % base).add("class 8").add("root hull")
        if not detailed:
            # Stored above the loader's drape height (below 10 every vertex under it would be
            # moved onto the terrain); the flight places the aircraft itself.
            sc.add("position 0 12 0")
        groups = dict(SV41_GROUPS)
        cols = dict(SV41_COLOURS)
        if not detailed:
            for s in range(10):
                for k in range(2):
                    groups["store%d" % (140 + 2 * s + k)] = 140 + 2 * s + k
                    cols["store%d" % (140 + 2 * s + k)] = (200, 200, 195)
            sc.add("lod 240000 sv41h.model")
        for g in sorted({g for g, _ in m.faces}):
            sc.add("group %s %d" % (g, groups[g]))
        colours(sc, {g: c for g, c in cols.items() if g in {f for f, _ in m.faces}})
        sc.add("unlit navred").add("unlit navgreen").add("double navred").add("double navgreen")
        sc.add("whole attach").add("whole numtens").add("whole numunits").add("whole hullcap").add("whole canopyend")
        sc.add("# The skin of the 3D cards (texture table entries): panelled grey over the hull, plain")
        sc.add("# panels on the wings, the squadron's badge on the fin, tinted glass over the cockpit;")
        sc.add("# on the detailed model markings on the hull and the nozzles' open ends.")
        present = {f for f, _ in m.faces}
        for g, t in SV41_TEXTURES:
            if g in present:
                sc.add("texture %s %d" % (g, t))
        if detailed:
            skin(sc, m, SV41_SKINS)
        sc.write(os.path.join(folder, base + ".model"))

    # Shadows: flat outlines just above the ground.
    m = Mesh()
    out = [(0, 26), (15.5, -15), (15.5, -17.5), (-15.5, -17.5), (-15.5, -15)]
    m.face_toward("shadow", [m.vert((x, 0.3, z)) for x, z in out], (0, 1, 0))
    m.write(os.path.join(folder, "sv41shadow.obj"))
    Sidecar("~SV41").add("obj sv41shadow.obj").add("class 8").add("flags unshaded").add("unlit *") \
        .add("colour * 20 20 20 160").write(os.path.join(folder, "sv41shadow.model"))
    m = Mesh()
    m.face_toward("shadow", [m.vert(p) for p in ((1.5, 0.3, 1.5), (-1.5, 0.3, 1.5), (-1.5, 0.3, -1.5), (1.5, 0.3, -1.5))], (0, 1, 0))
    m.write(os.path.join(folder, "seatshadow.obj"))
    Sidecar("~SV41e").add("obj seatshadow.obj").add("class 8").add("flags unshaded").add("unlit *") \
        .add("colour * 20 20 20 160").write(os.path.join(folder, "seatshadow.model"))

    # Ejection seat: seat (101) and rocket (103); its nearer level also carries the parachute (102).
    for detailed, base in ((False, "seat"), (True, "seath")):
        m = Mesh()
        m.box("seat", (-1, 0, -1), (1, 1.2, 1))
        m.box("seat", (-1, 1.2, -1), (1, 4, -0.6))
        m.loft("rocket", [ring(0, -0.5, -1.4, 0.3, 0.3, 6), ring(0, -0.5, 0.6, 0.3, 0.3, 6)])
        if detailed:
            # The canopy: a dome of 3 rings of 12 points and its top (37 vertices).
            rr = [[(x, 20 + 3.0 * k, y) for x, y, _ in ring(0, 0, 0, 10 - 3.0 * k, 10 - 3.0 * k, 12)] for k in range(3)]
            m.loft("chute", rr + [[(0, 28.5, 0)]], caps=True)
        m.write(os.path.join(folder, base + ".obj"))
        sc = Sidecar("SV41e" if not detailed else "SV41eh").add("obj %s.obj" % base).add("class 8")
        if not detailed:
            sc.add("position 0 12 0")
        sc.add("group seat 101").add("group rocket 103")
        colours(sc, {"seat": (60, 60, 55), "rocket": (120, 120, 120)})
        if detailed:
            sc.add("group chute 102").add("colour chute 240 120 30").add("double chute")
        else:
            sc.add("lod 120000 seath.model")
        sc.write(os.path.join(folder, base + ".model"))

    # Wreck pieces: the nose section, a wing and the tail.
    wrecks = []
    m = Mesh(); m.loft("piece", [[(0, 0.5, 10)], ring(0, 0.5, 5, 2.3, 2.0, 6), ring(0, 0.5, -6, 2.9, 2.5, 6)])
    wrecks.append(("SV41a", "wrecka", m, (0, 12, 1200)))
    m = Mesh(); m.slab("piece", [(0, 12), (13, -12), (13, -14), (0, -14)], -0.2, 0.35)
    wrecks.append(("SV41b", "wreckb", m, (900, 12, -600)))
    m = Mesh(); m.fin("piece", [(4, 0), (-8, 0), (-8, 10), (-4, 10)], -0.3, 0.3)
    wrecks.append(("SV41c", "wreckc", m, (0, 240, -2400)))
    for name, base, mesh, pos in wrecks:
        mesh.write(os.path.join(folder, base + ".obj"))
        Sidecar(name).add("obj %s.obj" % base).add("class 8").add("position %d %d %d" % pos) \
            .add("colour * 60 60 58").write(os.path.join(folder, base + ".model"))

    write_db(folder, "sv41.db", "SV41", ["sv41.model", "sv41shadow.model", "seat.model", "seatshadow.model",
                                         "wrecka.model", "wreckb.model", "wreckc.model"])


# --------------------------------------------------------------------------- stores

def missile(m, length, radius, fins, colour_group="body"):
    h = length / 2
    m.loft(colour_group, [[(0, 0, h)], ring(0, 0, h - radius * 3, radius, radius, 6),
                          ring(0, 0, -h, radius, radius, 6)])
    span = radius * fins
    for k, (dx, dy) in enumerate(((1, 0), (0, 1), (-1, 0), (0, -1))):
        pts = [(-h + radius * 4, 0), (-h, 0), (-h, span), (-h + radius * 1.5, span)]
        q = [m.vert((dx * (radius + s), dy * (radius + s), z)) for z, s in pts]
        m.face_toward("fins", q, (-dy, dx, 0))


def bomb(m, length, radius, guided=False):
    h = length / 2
    m.loft("body", [[(0, 0, h)], ring(0, 0, h - radius * 1.5, radius * 0.8, radius * 0.8, 8),
                    ring(0, 0, h - radius * 3, radius, radius, 8), ring(0, 0, -h + radius * 2, radius, radius, 8),
                    ring(0, 0, -h, radius * 0.5, radius * 0.5, 8)])
    for k, (dx, dy) in enumerate(((0.7, 0.7), (-0.7, 0.7), (-0.7, -0.7), (0.7, -0.7))):
        span = radius * 1.2
        pts = [(-h + radius * 2.5, 0.3 * radius), (-h - radius * 0.3, 0.3 * radius), (-h - radius * 0.3, span), (-h + radius * 0.6, span)]
        q = [m.vert((dx * s, dy * s, z)) for z, s in pts]
        m.face_toward("fins", q, (-dy, dx, 0))
    if guided:
        m.loft("seeker", [ring(0, 0, h, radius * 0.4, radius * 0.4, 6), ring(0, 0, h + radius * 1.5, radius * 0.4, radius * 0.4, 6)])


MISSILES = ("AIM9L", "AIM120", "AGM65", "AGM88", "AGM62", "SCUD", "SA2")


def stores(folder):
    os.makedirs(folder, exist_ok=True)
    specs = {
        "AIM9L": lambda m: missile(m, 9.4, 0.21, 2.0),
        "AIM120": lambda m: missile(m, 12.0, 0.29, 1.6),
        "AGM65": lambda m: missile(m, 8.2, 0.5, 1.6),
        "AGM88": lambda m: missile(m, 13.7, 0.42, 1.5),
        "AGM62": lambda m: missile(m, 11.3, 0.6, 2.2),
        "MK82LD": lambda m: bomb(m, 7.3, 0.45),
        "MK82HD": lambda m: bomb(m, 7.3, 0.45),
        "MK82LGB": lambda m: bomb(m, 10.8, 0.45, True),
        "MK83LD": lambda m: bomb(m, 9.8, 0.6),
        "MK83LGB": lambda m: bomb(m, 12.0, 0.6, True),
        "MK84LD": lambda m: bomb(m, 12.8, 0.75),
        "MK84LGB": lambda m: bomb(m, 14.2, 0.75, True),
        "CBU59": lambda m: bomb(m, 7.7, 0.55),
        "B57": lambda m: bomb(m, 10.0, 0.5),
        "BLU107": lambda m: bomb(m, 8.0, 0.4),
        "FUEL": lambda m: bomb(m, 15.0, 1.0),
        "AGMLNK": lambda m: bomb(m, 9.0, 0.5),
        "FLIR": lambda m: m.loft("body", [ring(0, 0, 3, 0.4, 0.4, 8), ring(0, 0, -3, 0.5, 0.5, 8)]),
        "SCUD": lambda m: missile(m, 37.0, 1.5, 1.2),
        "SA2": lambda m: missile(m, 35.0, 1.0, 2.0),
    }
    cols = {"body": (215, 215, 205), "fins": (180, 180, 175), "seeker": (60, 60, 60)}
    special = {"FUEL": (190, 190, 190), "SCUD": (90, 110, 70), "SA2": (230, 230, 230), "B57": (60, 60, 60)}
    files = []
    for name, build in specs.items():
        m = Mesh()
        build(m)
        base = name.lower()
        m.write(os.path.join(folder, base + ".obj"))
        sc = Sidecar(name).add("obj %s.obj" % base).add("class 9").add("double fins")
        c = dict(cols)
        if name in special:
            c["body"] = special[name]
        colours(sc, {g: v for g, v in c.items() if g in {f for f, _ in m.faces}})
        # The missiles' bodies wear the missile's picture on the 3D cards (texture 29).
        if name in MISSILES:
            skin(sc, m, [("body", 29)])
        sc.write(os.path.join(folder, base + ".model"))
        files.append(base + ".model")
    # The rotary cannon: six barrels of 12 points each around a drum.
    m = Mesh()
    for b in range(6):
        a = 2 * math.pi * b / 6
        cx, cy = 0.25 * math.cos(a), 0.25 * math.sin(a)
        m.loft("barrels", [ring(cx, cy, 3, 0.06, 0.06, 6), ring(cx, cy, -1, 0.06, 0.06, 6)])
    m.loft("drum", [ring(0, 0, -1, 0.4, 0.4, 8), ring(0, 0, -2.5, 0.4, 0.4, 8)])
    m.write(os.path.join(folder, "m61a.obj"))
    # One gun model per gun of a flight: every armed aircraft, gun vehicle and patrol boat of the
    # busiest campaign mission, and the six gun sites the theatre brings along with them.
    Sidecar("M61A").add("obj m61a.obj").add("class 9").add("repeat 32").add("colour * 70 70 70") \
        .write(os.path.join(folder, "m61a.model"))
    files.append("m61a.model")
    write_db(folder, "stores.db", "STORES", files)


# --------------------------------------------------------------------------- theatre databases

# The airbases in station order (ILS00/BASE00 first): place number, x and z in feet.
AIRBASES = [
    (4, -203054, 55584), (2, 61583, 255364), (5, -236235, 566845), (3, -233232, 164820),
    (6, -363750, 202284), (7, -183962, 293600), (8, 36466, 393953),
]
BUILDINGS = {2: "BLDG57", 3: "BLDG54", 4: "BLDG53", 5: "BLDG78", 6: "BLDG67", 7: "BLDG74", 8: "BLDG55"}


def theatre(folder):
    os.makedirs(folder, exist_ok=True)
    L, W = 9000, 150  # runway length and width in feet, north-south
    files = []

    # Runway: the root polygon's corners are near 1, near 2, far 2, far 1 (the lights follow them).
    m = Mesh()
    q = [m.vert((W / 2, 0.5, -L / 2)), m.vert((-W / 2, 0.5, -L / 2)), m.vert((-W / 2, 0.5, L / 2)), m.vert((W / 2, 0.5, L / 2))]
    m.face("runway", q)

    def mark(x0, z0, x1, z1):
        m.face("marks", [m.vert((x1, 1.0, z0)), m.vert((x0, 1.0, z0)), m.vert((x0, 1.0, z1)), m.vert((x1, 1.0, z1))])
    # The centre line's dashes, wide enough to be seen along the runway at a low eye height.
    for k in range(24):
        z = -L / 2 + 500 + k * (L - 1000) / 23.5
        mark(-3, z, 3, z + 120)
    # The side stripes, broken where the centre dashes leave gaps.
    for side in (-1, 1):
        x = side * (W / 2 - 4)
        mark(x - 1.5, -L / 2 + 20, x + 1.5, L / 2 - 20)
    for toward in (1, -1):
        end = -toward * L / 2
        # The threshold: eight bars either side of the centre line.
        for k in range(8):
            x = 6 + k * 8.5
            for side in (-1, 1):
                a, b = sorted((side * x, side * (x + 5.5)))
                z0, z1 = sorted((end + toward * 20, end + toward * 170))
                mark(a, z0, b, z1)
        # The aiming point 1,000 feet in and the touchdown zone's pairs of bars at 500 and 1,500.
        for (dz, bars, width, length) in ((500, 3, 5, 75), (1000, 1, 30, 150), (1500, 2, 5, 75)):
            for side in (-1, 1):
                for k in range(bars):
                    x = 20 + k * 9 if width < 10 else 22
                    a, b = sorted((side * x, side * (x + width)))
                    z0, z1 = sorted((end + toward * dz, end + toward * (dz + length)))
                    mark(a, z0, b, z1)
    apron = [m.vert((W / 2 + 800, 0.4, -1500)), m.vert((W / 2 + 200, 0.4, -1500)), m.vert((W / 2 + 200, 0.4, 1500)), m.vert((W / 2 + 800, 0.4, 1500))]
    m.face("apron", apron)
    m.write(os.path.join(folder, "runway.obj"))

    # Hangar and control building: the airbase as a target (root group: collapses).
    h = Mesh()
    h.slab("roof", [(W / 2 + 900, 200), (W / 2 + 1100, 200), (W / 2 + 1100, -200), (W / 2 + 900, -200)], 0, 60)
    h.box("tower", (W / 2 + 880, 0, 400), (W / 2 + 920, 90, 440))
    h.box("cab", (W / 2 + 870, 90, 390), (W / 2 + 930, 105, 450))
    h.write(os.path.join(folder, "hangar.obj"))

    # Landing system, placed at the runway's centre for an approach from the south: localizer
    # (100) a vertical plane on the centre line facing east, glide slope (101) a plane facing up
    # that rises 3 degrees toward the south from the touchdown point, 500 feet past the southern
    # threshold (4,000 feet short of the station, where the station's distance reads 0). Their
    # normals give the deviations their signs: right of the centre line and above the slope are
    # positive. The carrier's system has its touchdown point at its own origin (the wires).
    def landing_system(touchdown, name):
        s = Mesh()
        far = 60000
        a = [s.vert((0, 0, L / 2)), s.vert((0, 0, touchdown - far)), s.vert((0, 3000, touchdown - far)), s.vert((0, 3000, L / 2))]
        s.face_toward("localizer", a, (1, 0, 0))
        rise = far * math.tan(math.radians(3))
        g = [s.vert((2000, 0, touchdown)), s.vert((-2000, 0, touchdown)), s.vert((-2000, rise, touchdown - far)), s.vert((2000, rise, touchdown - far))]
        s.face_toward("glideslope", g, (0, 1, 0))
        s.write(os.path.join(folder, name))

    landing_system(-L / 2 + 500, "ils.obj")

    # Base: regions of the runway (1, 2), the approach ends (3, 4), the field (5), the pattern
    # corners (104, in ascending vertex order), taxi routes (27, 30) and the refuelling apron (24).
    b = Mesh()

    def region(group, x0, z0, x1, z1, y=0.0):
        q = [b.vert((x1, y, z0)), b.vert((x0, y, z0)), b.vert((x0, y, z1)), b.vert((x1, y, z1))]
        b.face(group, q)

    region("north", -400, 0, 400, L / 2 + 2000)
    region("south", -400, -L / 2 - 2000, 400, 0)
    region("northend", -400, L / 2, 400, L / 2 + 8000)
    region("southend", -400, -L / 2 - 8000, 400, -L / 2)
    region("field", -3000, -L / 2 - 1000, 3000, L / 2 + 1000)
    # Pattern: five corners at 1,500 feet, left-hand circuit, in ascending vertex order.
    pat = [(0, -L / 2 - 15000), (-9000, -L / 2 - 9000), (-9000, L / 2 + 9000), (0, L / 2 + 15000), (6000, 0)]
    pidx = [b.vert((x, 1500, z)) for x, z in pat]
    b.face_toward("pattern", pidx, (0, 1, 0))
    for gname, pts in (("taxi1", [(0, -L / 2 + 300), (W / 2 + 300, -L / 2 + 300), (W / 2 + 400, -1200)]),
                       ("taxi2", [(0, L / 2 - 300), (W / 2 + 300, L / 2 - 300), (W / 2 + 400, 1200)])):
        tidx = [b.vert((x, 0.2, z)) for x, z in pts]
        b.face_toward(gname, tidx, (0, 1, 0))
    fuel = [b.vert((W / 2 + 800, 0.6, -200)), b.vert((W / 2 + 500, 0.6, -200)), b.vert((W / 2 + 500, 0.6, 200)), b.vert((W / 2 + 800, 0.6, 200))]
    b.face("refuel", fuel)
    b.write(os.path.join(folder, "base.obj"))

    def base_sidecar(name, position):
        sc = Sidecar(name).add("obj base.obj").add("class -1").add("flags hidden").add("position %d 0 %d" % position)
        for gname, gid in (("north", 1), ("south", 2), ("northend", 3), ("southend", 4), ("field", 5),
                           ("pattern", 104), ("taxi1", 27), ("taxi2", 30)):
            sc.add("group %s %d" % (gname, gid))
        sc.add("strip taxi1").add("strip taxi2").add("loop pattern").add("surface refuel 24").add("double *")
        return sc

    def ils_sidecar(name, position, obj="ils.obj"):
        return Sidecar(name).add("obj " + obj).add("class -1").add("flags hidden").add("position %d 0 %d" % position) \
            .add("group localizer 100").add("group glideslope 101").add("double *")

    for k, (place, xf, zf) in enumerate(AIRBASES):
        x, z = xf * 120, zf * 120
        nn = "%02d" % k
        Sidecar("RUNW%sA" % nn).add("obj runway.obj").add("class 2").add("position %d 0 %d" % (x, z)) \
            .add("surface runway 4").add("surface apron 4").add("group marks 4") \
            .add("colour runway 60 60 62").add("colour marks 235 235 235").add("colour apron 110 110 105") \
            .add("# On the 3D cards: asphalt on the runway, concrete slabs on the apron.") \
            .add("texture runway 34").add("texture apron 66") \
            .write(os.path.join(folder, "runw%s.model" % nn))
        sc = Sidecar(BUILDINGS[place]).add("obj hangar.obj").add("class 8").add("position %d 0 %d" % (x, z)) \
            .add("root roof").add("group roof 16").add("group tower 16").add("group cab 16") \
            .add("colour roof 150 150 140").add("colour tower 200 195 180").add("colour cab 40 70 90") \
            .add("# On the 3D cards: the hangar's doors and walls, a building of offices, its glazed top.")
        skin(sc, h, [("roof", 117), ("tower", 104), ("cab", 109)]).write(os.path.join(folder, "bldg%s.model" % nn))
        ils_sidecar("ILS" + nn, (x, z)).write(os.path.join(folder, "ils%s.model" % nn))
        base_sidecar("BASE" + nn, (x, z)).write(os.path.join(folder, "base%s.model" % nn))
        files += ["runw%s.model" % nn, "bldg%s.model" % nn, "ils%s.model" % nn, "base%s.model" % nn]
    # Control tower: a shaft, a glazed cab and the turning radar bar (group 100) on the cab roof.
    # One model with no nearer level: the tower's blink light and turning bar belong to the first
    # level of detail, which would otherwise be the nearer one only, so the light would go out
    # (and the bar stop) beyond its distance and jump in height at the switch. Beside each
    # airbase's building, north of it.
    t = Mesh()
    t.box("shaft", (-15, 0, -15), (15, 80, 15))
    t.box("cab", (-22, 80, -22), (22, 96, 22))
    t.box("radar", (-12, 97, -1.5), (12, 101, 1.5))
    t.write(os.path.join(folder, "tower.obj"))
    TOWER = (W / 2 + 1000, 900)

    def tower_sidecar(sc):
        sc.add("class 8").add("root shaft").add("group shaft 16").add("group cab 16") \
            .add("colour shaft 190 185 170").add("colour cab 40 70 90")
        return skin(sc, t, [("shaft", 102), ("cab", 109), ("radar", 64)])

    # Visual approach slope indicator: three bars of light boxes on the left of the runway at the
    # touchdown zone (500 feet past the southern threshold), seen by an approach from the south:
    # the downwind bar (100), the middle bar (101) and the upwind bar (102), each six lights in
    # two staggered rows along a low housing. The lights are the housing's six vertices, the
    # first of each bar on one line along the runway, so that the bearing from the middle bar's
    # first light to the downwind bar's is the approach heading.
    v = Mesh()
    touchdown = -L / 2 + 500
    edge = -W / 2 - 40
    for group, z in (("downwind", touchdown - 350), ("middle", touchdown + 350), ("upwind", touchdown + 1050)):
        lights = [(edge, z), (edge - 50, z - 3), (edge - 100, z - 3), (edge - 150, z), (edge - 100, z + 3), (edge - 50, z + 3)]
        v.face_toward(group, [v.vert((x, 3, zz)) for x, zz in lights], (0, 1, 0))
    v.write(os.path.join(folder, "vasi.obj"))

    for k, (place, xf, zf) in enumerate(AIRBASES):
        x, z = xf * 120, zf * 120
        nn = "%02d" % k
        tower_sidecar(Sidecar("TOWR" + nn).add("obj tower.obj")
                      .add("position %d 0 %d" % (x + TOWER[0] * 120, z + TOWER[1] * 120))
                      .add("group radar 100").add("colour radar 220 220 220")) \
            .write(os.path.join(folder, "towr%s.model" % nn))
        Sidecar("VASI" + nn).add("obj vasi.obj").add("class 0").add("position %d 0 %d" % (x, z)) \
            .add("group downwind 100").add("group middle 101").add("group upwind 102") \
            .add("colour * 70 70 66").add("double *") \
            .write(os.path.join(folder, "vasi%s.model" % nn))
        files += ["towr%s.model" % nn, "vasi%s.model" % nn]

    # The training range north of Tarsley: two buildings and a flow station close together in
    # the middle of one terrain cell, the station's wreck and its fire hidden until it burns.
    RANGE = (43800, 340800)
    rb = Mesh()
    rb.box("walls", (-40, 0, -25), (40, 30, 25))
    rb.slab("roof", [(-42, -27), (42, -27), (42, 27), (-42, 27)], 30, 33)
    rb.write(os.path.join(folder, "range_building.obj"))
    for nn, (dx, dz), walls in (("80", (-120, 0), 101), ("81", (120, 0), 103)):
        sc = Sidecar("BLDG" + nn).add("obj range_building.obj").add("class 8") \
            .add("position %d 0 %d" % ((RANGE[0] + dx) * 120, (RANGE[1] + dz) * 120)) \
            .add("root walls").add("group walls 16").add("group roof 16") \
            .add("colour walls 170 160 140").add("colour roof 90 90 95")
        skin(sc, rb, [("walls", walls), ("roof", 115)]).write(os.path.join(folder, "bldg%s.model" % nn))
        files.append("bldg%s.model" % nn)
    def level(y, r, n):
        return [(r * math.cos(2 * math.pi * i / n), y, r * math.sin(2 * math.pi * i / n)) for i in range(n)]

    fs = Mesh()
    fs.loft("tank", [level(0, 30, 12), level(36, 30, 12), level(42, 18, 12)])
    fs.box("pipes", (30, 2, -3), (90, 8, 3))
    fs.write(os.path.join(folder, "flow_station.obj"))
    fw = Mesh()
    fw.loft("wreck", [level(0, 34, 10), level(6, 26, 10)])
    fw.write(os.path.join(folder, "flow_wreck.obj"))
    ff = Mesh()
    # The flame: a ring just below the ground under a tip high above it; the tip and the upper
    # ring rise as the fire grows. On the 3D cards each facet wears the flame's picture. The wreck and the fire take the station's height when they
    # appear (inactive models are not settled on the ground when the map loads).
    ff.loft("fire", [level(-2, 28, 8), level(40, 20, 8), [(0, 110, 0)]])
    ff.write(os.path.join(folder, "flow_fire.obj"))
    station = "position %d 0 %d" % (RANGE[0] * 120, (RANGE[1] + 140) * 120)
    Sidecar("FLOW00").add("obj flow_station.obj").add("class 8").add(station) \
        .add("root tank").add("group tank 17").add("group pipes 17") \
        .add("colour tank 200 200 190").add("colour pipes 120 110 100").add("skin pipes 64") \
        .write(os.path.join(folder, "flow00.model"))
    Sidecar("FLOWa00").add("obj flow_wreck.obj").add("class 1").add("flags inactive").add(station) \
        .add("colour wreck 40 36 32").write(os.path.join(folder, "flowa00.model"))
    Sidecar("FLOWb00").add("obj flow_fire.obj").add("class 1").add("flags inactive unshaded").add(station) \
        .add("unlit fire").add("double fire").add("colour fire 255 140 30").add("skin fire 21") \
        .write(os.path.join(folder, "flowb00.model"))
    files += ["flow00.model", "flowa00.model", "flowb00.model"]

    # The two territories, outlined in the x-z plane: RED the friendly south-east (the carrier's
    # coast, Ostmar, Brennick, Tarsley and the Merrow bridge), BLUE the enemy's north and west
    # (the training range, Dunmere, Pellith and the targets beyond). They share the border line;
    # the open sea around them belongs to neither. Convex pieces of one group each; no surfaces,
    # hidden and unsettled like the landing systems, so nothing draws, hits or stands on them.
    WEST, EAST, SOUTH, NORTH = -950000, 330000, -60000, 900000
    BORDER = [(-270000, SOUTH), (-270000, 190000), (-140000, 270000), (60000, 300000), (EAST, 300000)]

    def territory(name, filename, pieces):
        a = Mesh()
        for piece in pieces:
            a.face_toward("area", [a.vert((x, 0, z)) for x, z in piece], (0, 1, 0))
        a.write(os.path.join(folder, filename + ".obj"))
        Sidecar(name).add("obj %s.obj" % filename).add("class -1").add("flags hidden") \
            .add("position 0 0 0").add("group area 1").write(os.path.join(folder, filename + ".model"))
        files.append(filename + ".model")

    territory("RED", "area_red", [BORDER + [(EAST, SOUTH)]])
    territory("BLUE", "area_blue", [
        [(WEST, SOUTH), (BORDER[0][0], SOUTH), (BORDER[1][0], NORTH), (WEST, NORTH)],
        [BORDER[1], BORDER[2], (BORDER[2][0], NORTH), (BORDER[1][0], NORTH)],
        [BORDER[2], BORDER[3], (BORDER[3][0], NORTH), (BORDER[2][0], NORTH)],
        [BORDER[3], BORDER[4], (EAST, NORTH), (BORDER[3][0], NORTH)],
    ])

    # The carrier brings its own landing system and deck base (its database), and the map
    # objects of the theatre's other units follow (make_units.py writes them).
    from make_units import theatre_units
    files += theatre_units(folder)
    for t in (0, 1, 2):  # training, network and campaign theatres
        write_db(folder, "tdb%d00.db" % t, "TDB%d00" % t, files, units=True)


if __name__ == "__main__":
    world_scene(os.path.join(HERE, "stdobj"))
    sv41(os.path.join(HERE, "sv41"))
    stores(os.path.join(HERE, "stores"))
    theatre(os.path.join(HERE, "theatre"))
