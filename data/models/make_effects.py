#!/usr/bin/env python3
"""Writes the OBJ sources, sidecars and database lists of the effect pools (data/models/effects).

Like make_sources.py this made the first versions of ordinary OBJ sources that can be edited in
any 3D tool afterwards; running it again rewrites them. Coordinates are world units (the sidecars
say `scale 1`), built in the game's frame (x right, y up, z forward).

Shapes that the game scales to an effect's size (the splash, the crater) or fits to a destroyed
model (rubble, the burst tank) are authored at a unit size of 8192: the game multiplies each
vertex by the size / 8192. Models whose vertices the game rewrites keep them in a fixed order:
the smoke and fire puffs are the first 64 vertices, the trail bands' eight corners are written
in the order the game fills them, the strike column's top is vertex 1, and the mushroom cloud's
vertices 9-15 (glows) and 18, 19, 21, 23, 25 (flattened to the ground) are where the blast
looks for them.

    python3 data/models/make_effects.py
"""
import math
import os

from make_sources import Mesh, Sidecar, write_db

HERE = os.path.dirname(os.path.abspath(__file__))
BY = "make_effects.py"
UNIT = 8192.0


def circle(r, n, y=0.0, start=0.0):
    return [(r * math.cos(start + 2 * math.pi * i / n), y, r * math.sin(start + 2 * math.pi * i / n))
            for i in range(n)]


def sidecar(folder, file, name, obj, lines):
    sc = Sidecar(name)
    sc.add("obj %s" % obj)
    sc.add("scale 1")
    for line in lines:
        sc.add(line)
    sc.write(os.path.join(folder, file), by=BY)


def points_model(folder, stem, name, count, radius, repeat):
    """A model of points only: particles the game places itself."""
    m = Mesh()
    for x, y, z in circle(radius, count):
        m.vert((x, y, z))
    m.write(os.path.join(folder, stem + ".obj"), by=BY)
    sidecar(folder, stem + ".model", name, stem + ".obj",
            ["class -1", "flags inactive", "points", "radius %d" % radius, "repeat %d" % repeat])


def splash(folder):
    """The water splash: a pale ring on the water, a crown of spray sheets flaring out and a
    central column; groups 101 (the ring) and 102..106 (the spray) are recoloured by the game."""
    m = Mesh()
    up = (0, 1, 0)
    inner, outer = circle(0.36 * UNIT, 12, 20), circle(0.86 * UNIT, 12, 20, math.pi / 12)
    a = [m.vert(p) for p in inner]
    b = [m.vert(p) for p in outer]
    for i in range(12):
        m.face_toward("ring", [a[i], a[(i + 1) % 12], b[i]], up)
        m.face_toward("ring", [a[(i + 1) % 12], b[(i + 1) % 12], b[i]], up)
    # Twelve sheets of spray, each leaning out from the foot of the column.
    for i in range(12):
        a0, a1 = 2 * math.pi * (i - 0.45) / 12, 2 * math.pi * (i + 0.45) / 12
        r0, r1 = 0.3 * UNIT, 0.62 * UNIT
        h = UNIT * (0.55 + 0.12 * ((i * 5) % 3))
        foot = [(r0 * math.cos(a0), 0, r0 * math.sin(a0)), (r0 * math.cos(a1), 0, r0 * math.sin(a1))]
        top = [(r1 * math.cos(a1), h, r1 * math.sin(a1)), (r1 * math.cos(a0), h, r1 * math.sin(a0))]
        idx = [m.vert(p) for p in foot + top]
        mid = (math.cos((a0 + a1) / 2), 0, math.sin((a0 + a1) / 2))
        m.face_toward("spray%d" % (103 + i % 4), idx, mid)
    # The column: a tapered square shaft.
    square = ((-1, -1), (1, -1), (1, 1), (-1, 1))
    lo = [m.vert((0.17 * UNIT * x, 0, 0.17 * UNIT * z)) for x, z in square]
    hi = [m.vert((0.07 * UNIT * x, UNIT, 0.07 * UNIT * z)) for x, z in square]
    for i in range(4):
        j = (i + 1) % 4
        c = m.v[lo[i]]
        d = m.v[lo[j]]
        m.face_toward("column", [lo[i], lo[j], hi[j], hi[i]], ((c[0] + d[0]) / 2, 0, (c[2] + d[2]) / 2))
    m.face_toward("column", hi, up)
    m.write(os.path.join(folder, "spla.obj"), by=BY)
    lines = ["class -1", "flags inactive", "tree front", "double *", "repeat 8",
             "group ring 101", "colour ring 84 142 156", "group column 102",
             "colour column 250 252 255"]
    for g in range(103, 107):
        lines += ["group spray%d %d" % (g, g), "colour spray%d 240 246 250" % g]
    sidecar(folder, "spla.model", "SPLAOBJ", "spla.obj", lines)
    # The 3D cards' splash: foam on the ring, spray on the sheets and the column.
    skins = ["skin ring 25", "skin column 24"] + ["skin spray%d 24" % g for g in range(103, 107)]
    sidecar(folder, "spla3d.model", "SPLAOBJ", "spla.obj", lines + skins)


def band(folder, stem, name, colour, repeat):
    """A smoke-trail segment: two crossed quads (flat, then upright) whose eight corners the game
    moves to the ends of the segment: back left, back right, front right, front left, then back
    low, back high, front high, front low. The band wears no picture in any mode: its colour
    is the fog-shaded grey the game gives it and its alpha fades with age, so the trail reads
    as one continuous ribbon (a puff stretched along each segment left a gap at every joint)."""
    m = Mesh()
    w, length = 240.0, 4800.0
    flat = [m.vert(p) for p in ((-w, 0, 0), (w, 0, 0), (w, 0, length), (-w, 0, length))]
    upright = [m.vert(p) for p in ((0, -w, 0), (0, w, 0), (0, w, length), (0, -w, length))]
    m.face_toward("smoke", flat, (0, 1, 0))
    m.face_toward("smoke", upright, (1, 0, 0))
    m.write(os.path.join(folder, stem + ".obj"), by=BY)
    sidecar(folder, stem + ".model", name, stem + ".obj",
            ["class -1", "flags inactive unshaded", "tree front", "double *", "unlit *",
             "colour * %s" % colour, "radius 1200000", "repeat %d" % repeat])


def strike(folder):
    """Where a round strikes: a thin pyramid whose apex (vertex 1) the game raises and lets fall
    back, the spray or dust thrown up; vertex 0 marks the foot."""
    m = Mesh()
    m.vert((0, 0, 0))
    top = m.vert((0, 1200, 0))
    base = [m.vert((x, 0, z)) for x, z in ((-260, -260), (260, -260), (260, 260), (-260, 260))]
    for i in range(4):
        j = (i + 1) % 4
        c = ((m.v[base[i]][0] + m.v[base[j]][0]) / 2, 300, (m.v[base[i]][2] + m.v[base[j]][2]) / 2)
        m.face_toward("column", [base[i], base[j], top], c)
    m.write(os.path.join(folder, "strk.obj"), by=BY)
    sidecar(folder, "strk.model", "STRKOBJ", "strk.obj",
            ["class -1", "flags inactive", "tree front", "double *", "points", "group column 0",
             "colour column 180 155 50", "radius 12000", "repeat 32"])


def flame(folder):
    """A muzzle or exhaust flame: crossed diamonds along the model's axis, a yellow core in an
    orange sheath, self-lit; on the 3D cards both wear the flame's picture (texture 21)."""
    m = Mesh()
    for group, length, width in (("sheath", 520.0, 150.0), ("core", 300.0, 70.0)):
        flat = [m.vert(p) for p in ((0, 0, -length), (width, 0, 0), (0, 0, length), (-width, 0, 0))]
        upright = [m.vert(p) for p in ((0, 0, -length), (0, width, 0), (0, 0, length), (0, -width, 0))]
        m.face_toward(group, flat, (0, 1, 0))
        m.face_toward(group, upright, (1, 0, 0))
    m.write(os.path.join(folder, "flam.obj"), by=BY)
    sidecar(folder, "flam.model", "FLAMOBJ", "flam.obj",
            ["class -1", "flags inactive selflit", "tree front", "double *", "unlit *",
             "colour sheath 255 138 30", "colour core 255 236 150", "skin sheath 21",
             "skin core 21", "repeat 32"])


def wake(folder):
    """A ship's wake: two long strips of foam spreading from the stern."""
    m = Mesh()
    for side in (-1, 1):
        pts = [(side * 300, 8, 0), (side * 2400, 8, -24000), (side * 1600, 8, -24000), (side * 60, 8, 0)]
        idx = [m.vert(p) for p in pts]
        m.face_toward("foam", idx, (0, 1, 0))
    m.write(os.path.join(folder, "wake.obj"), by=BY)
    sidecar(folder, "wake.model", "WAKEOBJ", "wake.obj",
            ["class -1", "flags inactive", "tree front", "double *", "colour foam 214 226 230",
             "repeat 8"])


def crater(folder):
    """A crater, flat on the ground: a ring of thrown-out earth, then the scorched pit drawn over
    its inner edge (the game draws it in this order). The earth reaches a little past half the
    unit size, the blackened pit a third of it."""
    m = Mesh()
    up = (0, 1, 0)
    n = 16
    rim_in = [m.vert(p) for p in circle(0.3 * UNIT, n)]
    rim_out = [m.vert((x * (1 + 0.12 * ((i * 7) % 3 - 1)), 0, z * (1 + 0.12 * ((i * 7) % 3 - 1))))
               for i, (x, _, z) in enumerate(circle(0.55 * UNIT, n, 0, math.pi / n))]
    for i in range(n):
        j = (i + 1) % n
        m.face_toward("ejecta", [rim_in[i], rim_in[j], rim_out[i]], up)
        m.face_toward("ejecta", [rim_in[j], rim_out[j], rim_out[i]], up)
    centre = m.vert((0, 0, 0))
    pit = [m.vert(p) for p in circle(0.34 * UNIT, n, 0, math.pi / n / 2)]
    for i in range(n):
        m.face_toward("pit", [centre, pit[i], pit[(i + 1) % n]], up)
    core = m.vert((0, 0, 0))
    scorch = [m.vert(p) for p in circle(0.16 * UNIT, 8)]
    for i in range(8):
        m.face_toward("scorch", [core, scorch[i], scorch[(i + 1) % 8]], up)
    m.write(os.path.join(folder, "crtr.obj"), by=BY)
    lines = ["class -1", "flags inactive", "tree front", "colour ejecta 128 104 72",
             "colour pit 74 62 50", "colour scorch 40 35 31", "repeat 32"]
    sidecar(folder, "crtr.model", "CRTROBJ", "crtr.obj", lines)
    # The 3D cards' crater: the crater picture over the thrown-out earth and the pit.
    sidecar(folder, "crtr3d.model", "CRTROBJ", "crtr.obj", lines + ["skin ejecta 23", "skin pit 23"])


def rubble(folder):
    """A collapsed building: a heap of broken concrete, slabs leaning on it and two stumps of
    wall, to be stretched over the destroyed building's own size."""
    m = Mesh()
    U = UNIT
    # The heap: a truncated pyramid, lopsided.
    lo = [(-U, 0, -U), (U, 0, -U), (U, 0, U), (-U, 0, U)]
    hi = [(-0.55 * U, 0.3 * U, -0.35 * U), (0.45 * U, 0.26 * U, -0.5 * U),
          (0.5 * U, 0.22 * U, 0.4 * U), (-0.4 * U, 0.34 * U, 0.55 * U)]
    a = [m.vert(p) for p in lo]
    b = [m.vert(p) for p in hi]
    faces = [[b[0], b[1], b[2]], [b[0], b[2], b[3]]]
    for i in range(4):
        j = (i + 1) % 4
        faces += [[a[i], a[j], b[j]], [a[i], b[j], b[i]]]
    m.solid("heap", faces)
    # Slabs lying across the heap.
    m.slab("slab", [(-0.9 * U, -0.2 * U), (-0.1 * U, -0.6 * U), (0.0, -0.45 * U), (-0.8 * U, -0.05 * U)],
           0.28 * U, 0.36 * U)
    m.slab("slab", [(0.1 * U, 0.2 * U), (0.85 * U, 0.1 * U), (0.9 * U, 0.3 * U), (0.15 * U, 0.42 * U)],
           0.2 * U, 0.27 * U)
    # Stumps of wall still standing at two corners.
    m.box("wall", (-U, 0, -U), (-0.45 * U, 0.75 * U, -0.86 * U))
    m.box("wall", (0.8 * U, 0, 0.2 * U), (U, 0.55 * U, U))
    m.box("beam", (-0.2 * U, 0.3 * U, -0.05 * U), (0.7 * U, 0.4 * U, 0.05 * U))
    m.write(os.path.join(folder, "bldg.obj"), by=BY)
    sidecar(folder, "bldg.model", "BLDGOBJ", "bldg.obj",
            ["class 8", "flags inactive", "colour heap 96 90 82", "colour slab 132 126 116",
             "colour wall 118 110 100", "colour beam 52 46 42", "repeat 16"])


def burst_tank(folder):
    """A burst storage tank: a ring of torn, blackened wall panels of uneven height around a
    collapsed roof, to be stretched over the destroyed tank's size."""
    m = Mesh()
    U = UNIT
    n = 10
    for i in range(n):
        a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
        h = U * (0.18 + 0.1 * ((i * 3) % 4))
        pts = [(U * math.cos(a0), 0, U * math.sin(a0)), (U * math.cos(a1), 0, U * math.sin(a1)),
               (U * math.cos(a1), h, U * math.sin(a1)), (U * math.cos(a0), h, U * math.sin(a0))]
        idx = [m.vert(p) for p in pts]
        mid = (math.cos((a0 + a1) / 2), 0, math.sin((a0 + a1) / 2))
        m.face_toward("wall%d" % (i % 2), idx, mid)
    # The roof fallen in, tilted, and the scorched floor.
    floor = [m.vert((x, 20, z)) for x, _, z in circle(0.96 * U, n, 0, math.pi / n)]
    m.face_toward("floor", floor, (0, 1, 0))
    roof = [m.vert((x, 0.05 * U + 0.12 * (x / U + 1) * U, z)) for x, _, z in circle(0.7 * U, 8)]
    m.face_toward("roof", roof, (0, 1, 0))
    m.write(os.path.join(folder, "tank.obj"), by=BY)
    sidecar(folder, "tank.model", "TANKOBJ", "tank.obj",
            ["class 8", "flags inactive", "double wall0", "double wall1",
             "colour wall0 60 56 52", "colour wall1 84 78 70", "colour floor 34 30 28",
             "colour roof 72 66 60", "repeat 16"])


def sphere(m, group, r, rings=5, segments=8, shades=1, turn=0):
    """A ball of `rings` bands; with several shades its facets take groups group0, group1, ...
    in a pattern that `turn` moves round the ball."""
    bottom = m.vert((0, -r, 0))
    bands = []
    for k in range(1, rings):
        lat = -math.pi / 2 + math.pi * k / rings
        bands.append([m.vert((r * math.cos(lat) * math.cos(2 * math.pi * s / segments), r * math.sin(lat),
                              r * math.cos(lat) * math.sin(2 * math.pi * s / segments)))
                      for s in range(segments)])
    top = m.vert((0, r, 0))

    def name(k, s):
        return group if shades == 1 else "%s%d" % (group, (k * 3 + s + turn) % shades)

    for s in range(segments):
        t = (s + 1) % segments
        faces = [(0, [bottom, bands[0][t], bands[0][s]])]
        for k in range(len(bands) - 1):
            faces.append((k + 1, [bands[k][s], bands[k][t], bands[k + 1][t], bands[k + 1][s]]))
        faces.append((rings - 1, [bands[-1][s], bands[-1][t], top]))
        for k, f in faces:
            c = [sum(m.v[i][j] for i in f) / len(f) for j in range(3)]
            m.face_toward(name(k, s), f, c)


FIRE = [(255, 250, 226), (255, 236, 150), (255, 204, 80), (252, 164, 44), (236, 118, 28),
        (200, 80, 22), (150, 58, 20), (96, 44, 26)]


def fireball_frame(folder, frame, chain):
    """Frame `frame` of the fireball: a white-hot ball growing and cooling through the first
    frames, then four frames of a churning ball of flame and smoke."""
    m = Mesh()
    if frame < 8:
        r = 22000 + 21000 * frame
    else:
        r = 170000 + 8000 * (frame % 2)
    sphere(m, "fire", r, rings=6, segments=10, shades=3, turn=frame)
    stem = "nucf%02d" % frame
    m.write(os.path.join(folder, stem + ".obj"), by=BY)
    # Three shades of fire over the facets; from frame 8 on the pattern turns from frame to frame
    # and the ball churns, darkening towards smoke.
    lines = ["class 8", "flags inactive selflit", "unlit *"]
    # On the 3D cards every facet wears the fireball's cell of the nuclear picture (texture 30).
    lines += ["skin fire%d 30" % k for k in range(3)]
    first = min(frame // 2, 3) if frame < 8 else 3 + frame % 3
    for k in range(3):
        lines.append("colour fire%d %d %d %d" % ((k,) + FIRE[first + k]))
    if chain:
        lines.append("lod 1 %s.model" % chain)
    name = "NUCSEQ" if frame == 0 else "NUCF%02d" % frame
    sidecar(folder, stem + ".model", name, stem + ".obj", lines)


def mushroom(folder):
    """The nuclear cloud's stem and base surge. Vertices 0-7 the stem, 8 its top, 9-15 the glow
    points round the foot, 16-25 the rim of the surge (18, 19, 21, 23 and 25 are pressed flat by
    the blast), 26 the surge's crown; group 0 a flash disc the blast hides. Its first sub-model is
    the fireball, which the blast places and draws on its own (the level-of-detail distance of 1
    keeps it from standing in for the cloud). On the 3D cards the stem wears the cell of the
    nuclear picture for the rising column (texture 31), the surge the one for the dust (32), the
    fireball the one for the fire (30)."""
    m = Mesh()
    stem_lo = [m.vert(p) for p in circle(14000, 4, 0, math.pi / 4)]
    stem_hi = [m.vert(p) for p in circle(7000, 4, 170000, math.pi / 4)]
    m.vert((0, 170000, 0))
    for p in circle(30000, 7):
        m.vert(p)
    rim = [m.vert((x, 9000 if i % 2 == 0 else 4000, z)) for i, (x, _, z) in enumerate(circle(52000, 10))]
    crown = m.vert((0, 16000, 0))
    for i in range(4):
        j = (i + 1) % 4
        c = ((m.v[stem_lo[i]][0] + m.v[stem_lo[j]][0]) / 2, 0, (m.v[stem_lo[i]][2] + m.v[stem_lo[j]][2]) / 2)
        m.face_toward("stem", [stem_lo[i], stem_lo[j], stem_hi[j], stem_hi[i]], c)
    for i in range(10):
        m.face_toward("surge", [crown, rim[i], rim[(i + 1) % 10]], (0, 1, 0))
    flash = [m.vert(p) for p in circle(20000, 6, 60)]
    m.face_toward("flash", flash, (0, 1, 0))
    m.write(os.path.join(folder, "nucobj.obj"), by=BY)
    sidecar(folder, "nucobj.model", "NUCOBJ", "nucobj.obj",
            ["class 8", "flags inactive", "points", "double surge", "group stem 1",
             "group surge 2", "group flash 0", "colour stem 118 98 80", "colour surge 156 136 110",
             "colour flash 255 255 230", "skin stem 31", "skin surge 32", "lod 1 nucfb.model",
             "repeat 4"])
    ball = Mesh()
    sphere(ball, "ball", 20000)
    ball.write(os.path.join(folder, "nucfb.obj"), by=BY)
    sidecar(folder, "nucfb.model", "NUCFB", "nucfb.obj",
            ["class 8", "flags inactive selflit", "unlit *", "colour * 255 250 226",
             "skin ball 30"])


def main():
    folder = os.path.join(HERE, "effects")
    os.makedirs(folder, exist_ok=True)
    splash(folder)
    points_model(folder, "fire", "FIREOBJ", 64, 600, 8)
    points_model(folder, "grnd", "GRNDOBJ", 64, 600, 8)
    points_model(folder, "fuel", "FUELOBJ", 64, 600, 8)
    points_model(folder, "flar", "FLAROBJ", 1, 6000, 32)
    band(folder, "misl", "MISLOBJ", "214 214 210", 128)
    band(folder, "burn", "BURNOBJ", "64 64 64", 32)
    strike(folder)
    flame(folder)
    wake(folder)
    crater(folder)
    rubble(folder)
    burst_tank(folder)
    mushroom(folder)
    for frame in range(12):
        # NUCSEQ (frame 0) leads to frame 11, then down to frame 1.
        chain = {0: "nucf11"}.get(frame, "nucf%02d" % (frame - 1) if frame > 1 else None)
        fireball_frame(folder, frame, chain)
    dbs = [("splash.db", "SPLADB", "spla"), ("splash3d.db", "SPLADB.3D", "spla3d"),
           ("fire.db", "FIREDB", "fire"), ("grnd.db", "GRNDDB", "grnd"),
           ("misl.db", "MISLDB", "misl"), ("burn.db", "BURNDB", "burn"),
           ("fuel.db", "FUELDB", "fuel"), ("wake.db", "WAKEDB", "wake"),
           ("strk.db", "STRKDB", "strk"), ("flar.db", "FLARDB", "flar"),
           ("bldg.db", "BLDGDB", "bldg"), ("tank.db", "TANKDB", "tank"),
           ("crater.db", "CRTRDB", "crtr"), ("crater3d.db", "CRTRDB.3D", "crtr3d"),
           ("flam.db", "FLAMDB", "flam")]
    for file, name, stem in dbs:
        write_db(folder, file, name, [stem + ".model"], by=BY)
    for file, name in (("nuclear.db", "NUCDB"), ("nuclear3d.db", "NUCDB.3D")):
        write_db(folder, file, name, ["nucobj.model", "nucf00.model"], by=BY)


if __name__ == "__main__":
    main()
