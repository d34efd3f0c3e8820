#!/usr/bin/env python3
"""Writes the OBJ sources, sidecars and database lists of the unit kinds that are not aircraft
(data/models/units/<kind>/): the ground vehicles, the gun vehicles, the missile sites, the ships
and the rotorcraft, one database per kind, named by the kind.

Every database holds its models at the world's origin (the sea, where the loader's settling
changes nothing); the simulation moves them to where the unit stands. What the simulation looks
up in them:

    vehicles       KIND (root face: the target class; box collider), KINDa/b/c wreck parts
                   (inactive until the vehicle is destroyed); tanks: group 100 the muzzle
                   (vertex 0) and the point behind it (vertex 1), groups 111-113 extra kit
                   hidden at the start; water units: group 100 the wake
    gun vehicles   KIND and KINDa, the gun (inactive until placed on the hull)
    SAM sites      SAMn the command post, SAMnP / SAMnP3 the radar, SAMn1..6 the launchers
                   (group 100 the missile on the rail), each in the sector of 60 degrees it
                   covers; GRAL the short-range launcher; SS1C the ballistic missile truck
                   (group 100 the missile)
    ships          the part lists of the ship kinds: hull (deck surfaces), wake (groups 100,
                   101) in both render-mode forms, tower (group 100 the turning radar); the
                   carrier's deck has its arresting-wire area (surface 9), two bow catapults
                   (surface 10, their first edge along the stroke), the landing aid (group 110),
                   its landing system CILS and deck base CBAS, deck vehicles and parked aircraft
    rotorcraft     KIND (far level) and its nearer level, both with rotor groups 100-103, the
                   theatre markings 200-204 and a shadow ~KIND

Dimensions are feet (x right, y up, z forward).

    python3 data/models/make_units.py
"""
import math
import os

from make_sources import Mesh, Sidecar, skin, stamp, write_db

HERE = os.path.dirname(os.path.abspath(__file__))
UNITS = os.path.join(HERE, "units")
HEADER = "# written by make_units.py\n"


def restamp(path):
    stamp(path, HEADER)


# The texture table entries the 3D cards put on the units' groups (make_sources.skin): the
# camouflage on vehicle bodies, the vehicle panels (VC_*) on their parts, the site's own picture
# on a missile site, hull plating, deck and wake on ships, metal on guns and masts.
CAMO1, CAMO2 = 112, 113
SAM_ENTRIES = {"SAM1": 124, "SAM2": 123, "SAM3": 122, "SAM4": 121, "SAM5": 120}
VEHICLE_PARTS = {"cargo": 90, "glass": 99, "tracks": 85, "gun": 98, "kit": 94, "plough": 93,
                 "drums": 97, "cradle": 100, "missile": 29, "barrels": 64, "mount": 88, "bags": 92,
                 "floor": 86, "works": 96, "deck": 91, "wake": 63}
SHIP_PARTS = {"hull": 55, "deck": 52, "works": 58, "worktop": 54, "kit": 64, "wake": 63, "foam": 25,
              "bow": 37,
              "tower": 58, "upper": 59, "bridge": 53, "mast": 64, "radar": 118, "guns": 64,
              "housing": 60, "body": 95, "top": 94, "jet": 64, "roof": 52, "funnel": 64, "tanks": 61,
              "wires": 53, "catapult": 49, "lines": 48, "wirelines": 50}


def vehicle_skin(camo):
    parts = {"hull": camo, "cab": camo, "turret": camo} if camo else {}
    parts.update(VEHICLE_PARTS)
    return parts


class Kind:
    """One database: its folder, the models it lists, and the writers of its files; `skins`
    gives the texture table entry of each group name its models carry on the 3D cards."""

    def __init__(self, code, skins=None):
        self.code = code
        self.folder = os.path.join(UNITS, code.lower())
        os.makedirs(self.folder, exist_ok=True)
        self.models = []
        self.meshes = {}
        self.skins = dict(skins or {})

    def mesh(self, m, name):
        path = os.path.join(self.folder, name + ".obj")
        m.write(path)
        restamp(path)
        self.meshes[name + ".obj"] = m
        return name + ".obj"

    def sidecar(self, sc, name, listed=True):
        obj = next((line[4:] for line in sc.lines if line.startswith("obj ")), None)
        if obj in self.meshes and self.skins:
            skin(sc, self.meshes[obj], list(self.skins.items()))
        path = os.path.join(self.folder, name + ".model")
        sc.write(path)
        restamp(path)
        if listed:
            self.models.append(name + ".model")

    def finish(self):
        path = os.path.join(self.folder, self.code.lower() + ".db")
        write_db(self.folder, self.code.lower() + ".db", self.code, self.models)
        restamp(path)


def centre_of(m, idx):
    return tuple(sum(m.v[i][k] for i in idx) / len(idx) for k in range(3))


def prism(m, outline, y0, y1, sides, top=None, bottom=None):
    """A convex outline (x, z points, any turning) extruded from y0 to y1; the top and bottom
    faces may belong to groups of their own (deck surfaces)."""
    lo = [m.vert((x, y0, z)) for x, z in outline]
    hi = [m.vert((x, y1, z)) for x, z in outline]
    n = len(outline)
    c = centre_of(m, lo + hi)
    m.face_toward(bottom or sides, lo, (0, -1, 0))
    m.face_toward(top or sides, hi, (0, 1, 0))
    for i in range(n):
        f = [lo[i], lo[(i + 1) % n], hi[(i + 1) % n], hi[i]]
        fc = centre_of(m, f)
        m.face_toward(sides, f, (fc[0] - c[0], fc[1] - c[1], fc[2] - c[2]))


def tapered(m, group, lo_outline, hi_outline, y0, y1):
    """A solid between two convex outlines of equal point counts at two heights (a turret, a
    superstructure with sloped sides)."""
    lo = [m.vert((x, y0, z)) for x, z in lo_outline]
    hi = [m.vert((x, y1, z)) for x, z in hi_outline]
    n = len(lo)
    faces = [lo, hi] + [[lo[i], lo[(i + 1) % n], hi[(i + 1) % n], hi[i]] for i in range(n)]
    m.solid(group, faces)


def anchor(m, sc, at):
    """Makes the model's origin the point `at` (feet; a part's place on its ship): the vertices
    move the other way and the sidecar gives the position. A part standing on a deck counts its
    place from the deck, not from the water line, wherever the scene sorts it."""
    ax, ay, az = at
    m.v = [(x - ax, y - ay, z - az) for (x, y, z) in m.v]
    sc.add("position %d %d %d" % (round(ax * 120), round(ay * 120), round(az * 120)))
    return sc


def rect(x0, z0, x1, z1):
    return [(x0, z0), (x1, z0), (x1, z1), (x0, z1)]


def octagon(cx, cz, rx, rz):
    return [(cx + rx * math.cos(math.pi / 8 + i * math.pi / 4), cz + rz * math.sin(math.pi / 8 + i * math.pi / 4))
            for i in range(8)]


def barrel(m, group, base, length, heading_deg, elevation_deg, r=0.4, n=4):
    """A slim square tube from `base` along a heading and elevation (guns, rails)."""
    h, e = math.radians(heading_deg), math.radians(elevation_deg)
    d = (math.sin(h) * math.cos(e), math.sin(e), math.cos(h) * math.cos(e))
    # Two axes across the tube.
    side = (math.cos(h), 0.0, -math.sin(h))
    up = (d[1] * side[2] - d[2] * side[1], d[2] * side[0] - d[0] * side[2], d[0] * side[1] - d[1] * side[0])
    rings = []
    for t in (0.0, length):
        ring = []
        for i in range(n):
            a = 2 * math.pi * (i + 0.5) / n
            ca, sa = math.cos(a) * r, math.sin(a) * r
            ring.append(tuple(base[k] + d[k] * t + side[k] * ca + up[k] * sa for k in range(3)))
        rings.append(ring)
    m.loft(group, rings)
    return tuple(base[k] + d[k] * length for k in range(3))


def wheel(m, group, cx, cz, y, r, width, side):
    """A wheel as an octagonal disc standing across x at (cx, cz)."""
    x0, x1 = (cx, cx + width * side) if side > 0 else (cx + width * side, cx)
    outline = [(cz + r * math.cos(math.pi / 8 + i * math.pi / 4), y + r * math.sin(math.pi / 8 + i * math.pi / 4))
               for i in range(8)]
    m.fin(group, outline, x0, x1)


def muzzle(m, tip, back):
    """The muzzle marker of a shell gun: a small triangle whose first vertex is the muzzle and
    whose second lies behind it along the barrel."""
    a = m.vert(tip)
    b = m.vert(back)
    c = m.vert((tip[0], tip[1] + 0.5, tip[2] - 0.5))
    m.face("muzzle", [a, b, c])


def wreck_parts(kind, colour, size):
    """Three wreck pieces of a destroyed vehicle: a burnt hull section, a running-gear piece and
    a plate, where they sat on the vehicle."""
    pieces = [
        ("a", [(-size * 0.5, -size * 0.6), (size * 0.5, -size * 0.6), (size * 0.6, size * 0.3), (-size * 0.4, size * 0.6)],
         0, size * 0.35, (0, size * 0.3, 0)),
        ("b", octagon(0, 0, size * 0.25, size * 0.25), 0, size * 0.15, (size * 0.4, size * 0.1, -size * 0.3)),
        ("c", rect(-size * 0.3, -size * 0.2, size * 0.3, size * 0.2), 0, size * 0.06, (-size * 0.2, size * 0.5, size * 0.2)),
    ]
    for suffix, outline, y0, y1, at in pieces:
        m = Mesh()
        prism(m, outline, y0, y1, "piece")
        obj = kind.mesh(m, "wreck" + suffix)
        sc = Sidecar(kind.code + suffix).add("obj " + obj).add("class 1").add("flags inactive") \
            .add("position %d %d %d" % tuple(int(round(c * 120)) for c in at)) \
            .add("colour piece %d %d %d" % colour)
        kind.sidecar(sc, "wreck" + suffix)


def vehicle_sidecar(kind, obj, groups, colours_, extra=()):
    sc = Sidecar(kind.code).add("obj " + obj).add("class 8").add("flags box").add("root hull") \
        .add("group hull 59")
    for g, gid in groups:
        sc.add("group %s %d" % (g, gid))
    for g, c in colours_.items():
        sc.add("colour %s %s" % (g, " ".join(str(v) for v in c)))
    for line in extra:
        sc.add(line)
    kind.sidecar(sc, kind.code.lower())


# --------------------------------------------------------------------------- land vehicles

def wheeled(code, length, width, height, cab, colour, wheels, extra=None, cargo=None):
    """A wheeled vehicle: chassis, cab (fraction of the length at the front), optional cargo box,
    wheels at the given z positions."""
    k = Kind(code, vehicle_skin(CAMO2 if colour[0] > 150 else CAMO1))
    m = Mesh()
    L, W = length / 2, width / 2
    ground = 1.2
    prism(m, rect(-W, -L, W, L), ground, ground + height * 0.35, "hull")
    cz = L - length * cab
    tapered(m, "cab", rect(-W, cz, W, L), rect(-W * 0.85, cz, W * 0.85, L - length * cab * 0.35),
            ground + height * 0.35, ground + height)
    tapered(m, "glass", rect(-W * 0.8, L - length * cab * 0.4, W * 0.8, L - length * cab * 0.35),
            rect(-W * 0.78, L - length * cab * 0.4, W * 0.78, L - length * cab * 0.36), ground + height * 0.62, ground + height * 0.95)
    if cargo:
        prism(m, rect(-W * 0.98, -L + 0.3, W * 0.98, cz - 0.5), ground + height * 0.35, ground + height * cargo, "cargo")
    for z in wheels:
        wheel(m, "wheels", W, z, 1.2, 1.2, 0.8, 1)
        wheel(m, "wheels", -W, z, 1.2, 1.2, 0.8, -1)
    if extra:
        extra(m)
    obj = k.mesh(m, code.lower())
    cols = {"hull": colour, "cab": colour, "glass": (50, 70, 90), "wheels": (30, 30, 30)}
    if cargo:
        cols["cargo"] = (110, 105, 70)
    if extra:
        cols["kit"] = (60, 60, 55)
    vehicle_sidecar(k, obj, [("cab", 59), ("glass", 59), ("wheels", 59), ("cargo", 59), ("kit", 59)], cols)
    wreck_parts(k, (38, 34, 30), max(length, width) * 0.4)
    k.finish()


def tracked(code, length, width, hull_h, colour, turret=None, gun=None, kit=False):
    """A tracked vehicle: the track blocks either side, the hull between and above them, an
    optional turret with its gun; tanks carry the muzzle marker and extra kit (111-113)."""
    k = Kind(code, vehicle_skin(CAMO2 if colour[0] > 150 else CAMO1))
    m = Mesh()
    L, W = length / 2, width / 2
    tw = width * 0.22
    for side in (-1, 1):
        x0, x1 = (W - tw, W) if side > 0 else (-W, -W + tw)
        prism(m, [(x0, -L + 1.5), (x1, -L + 1.5), (x1, L - 1.5), (x0, L - 1.5)], 0.0, 2.6, "tracks")
    tapered(m, "hull", rect(-W + tw, -L, W - tw, L), rect(-W + tw * 0.2, -L + 1, W - tw * 0.2, L - 3), 0.8, hull_h)
    if turret:
        tl, tw2, th = turret
        tapered(m, "turret", octagon(0, -length * 0.05, tw2 / 2, tl / 2), octagon(0, -length * 0.08, tw2 / 2.6, tl / 2.6),
                hull_h, hull_h + th)
        if gun:
            glen, gel = gun
            base = (0, hull_h + th * 0.5, -length * 0.05 + tl * 0.4)
            tip = barrel(m, "gun", base, glen, 0, gel, r=0.35)
            d = glen
            back = tuple(base[i] + (tip[i] - base[i]) * (d - 3) / d for i in range(3))
            muzzle(m, tip, back)
    if kit:
        prism(m, octagon(-W * 0.5, -L - 1.2, 1.0, 1.0), 2.0, 3.6, "drums")  # 111 fuel drums
        prism(m, octagon(W * 0.5, -L - 1.2, 1.0, 1.0), 2.0, 3.6, "drums")
        prism(m, rect(-W + 0.5, L + 0.3, W - 0.5, L + 2.5), 0.2, 1.4, "plough")  # 112 mine plough
        if turret:
            prism(m, octagon(turret[1] * 0.25, -length * 0.08, 0.6, 0.6), hull_h + turret[2], hull_h + turret[2] + 1.6, "crew")
    obj = k.mesh(m, code.lower())
    cols = {"hull": colour, "tracks": (45, 42, 38)}
    groups = [("tracks", 59)]
    if turret:
        cols["turret"] = tuple(max(0, c - 12) for c in colour)
        groups.append(("turret", 59))
    if gun:
        cols["gun"] = (55, 58, 50)
        cols["muzzle"] = (55, 58, 50)
        groups += [("gun", 59), ("muzzle", 100)]
    extra = ["whole muzzle", "double muzzle"] if gun else []
    if kit:
        cols.update({"drums": (70, 80, 50), "plough": (60, 60, 55), "crew": (90, 100, 70)})
        groups += [("drums", 111), ("plough", 112), ("crew", 113)]
    vehicle_sidecar(k, obj, groups, cols, extra)
    wreck_parts(k, (34, 32, 28), max(length, width) * 0.4)
    k.finish()
    return k


def sports_car():
    def spoiler(m):
        prism(m, rect(-3.0, -7.4, 3.0, -6.6), 3.6, 3.9, "kit")
    k = Kind("DIAB", vehicle_skin(None))
    m = Mesh()
    tapered(m, "hull", rect(-3.3, -7.0, 3.3, 7.0), rect(-3.0, -6.6, 3.0, 7.4), 1.0, 2.6)
    tapered(m, "cab", rect(-2.9, -3.0, 2.9, 2.2), rect(-2.3, -2.2, 2.3, 0.6), 2.6, 3.9)
    tapered(m, "glass", rect(-2.5, 0.6, 2.5, 2.0), rect(-2.2, 0.55, 2.2, 0.62), 2.9, 3.8)
    spoiler(m)
    for z in (-4.5, 4.6):
        wheel(m, "wheels", 3.3, z, 1.1, 1.1, 0.9, 1)
        wheel(m, "wheels", -3.3, z, 1.1, 1.1, 0.9, -1)
    obj = k.mesh(m, "diab")
    vehicle_sidecar(k, obj, [("cab", 59), ("glass", 59), ("wheels", 59), ("kit", 59)],
                    {"hull": (200, 30, 25), "cab": (200, 30, 25), "glass": (40, 50, 70),
                     "wheels": (25, 25, 25), "kit": (40, 40, 40)})
    wreck_parts(k, (40, 30, 28), 6)
    k.finish()


def land_vehicles():
    sports_car()
    wheeled("TRAN", 26, 8, 10, 0.3, (95, 100, 70), (-9, -5, 8), cargo=0.95)
    wheeled("HUMV", 15.5, 7, 6, 0.55, (175, 160, 120), (-5, 5))
    wheeled("JEEP", 11.5, 5.4, 5.5, 0.6, (90, 105, 65), (-3.5, 3.5))

    def apc_top(m):
        prism(m, octagon(0, 1.5, 1.6, 1.6), 7.0, 8.2, "kit")
        barrel(m, "kit", (0, 7.6, 3.0), 5.0, 0, 3, r=0.2)
    wheeled("BT60", 24, 9.3, 7.0, 0.9, (100, 110, 80), (-8, -3, 3, 8), extra=apc_top)
    tracked("MTLB", 21, 9.3, 6.0, (105, 110, 85))
    tracked("T72A", 22.5, 11.8, 5.2, (95, 100, 70), turret=(11, 9, 2.8), gun=(21, 2), kit=True)
    tracked("M1A1", 26, 12, 5.8, (170, 155, 115), turret=(15, 10.5, 2.6), gun=(17.5, 2), kit=True)


# --------------------------------------------------------------------------- slow hulls

def ship_hull_outline(length, beam, bow=0.25, stern=0.05):
    """A hull seen from above, bow at +z: parallel sides tapering to a point ahead and a narrower
    transom behind."""
    L, B = length / 2, beam / 2
    bz = L - length * bow
    return [(-B * 0.8, -L), (B * 0.8, -L), (B, -L + length * stern), (B, bz), (B * 0.55, L - length * bow * 0.35),
            (0, L), (-B * 0.55, L - length * bow * 0.35), (-B, bz), (-B, -L + length * stern)]


def wake_obj(k, length, beam, name):
    """The wake: a foaming stern wave (101) in a trail of churned water (100) hardly wider than
    the hull, and the two thin arms of the wave the hull throws off, spreading at about 20
    degrees each side; flat on the water. The trail and arms are narrow: drawn in one flat colour
    (the software mode) a wide slab would lie over the sea like a pale raft."""
    m = Mesh()
    L, B = length / 2, beam / 2
    up = (0, 1, 0)
    m.face_toward("wake", [m.vert((-B * 0.8, 0.6, -L)), m.vert((B * 0.8, 0.6, -L)),
                           m.vert((B * 1.3, 0.6, -L - length * 0.8)), m.vert((-B * 1.3, 0.6, -L - length * 0.8))], up)
    arm = length * 0.6
    spread = math.tan(math.radians(20))
    for side in (-1, 1):
        x0, z0 = side * B * 0.9, -L + length * 0.1
        x1, z1 = x0 + side * arm * spread, z0 - arm
        w = max(B * 0.08, 2)
        m.face_toward("wake", [m.vert((x0, 0.6, z0)), m.vert((x0 + side * w, 0.6, z0)),
                               m.vert((x1 + side * w, 0.6, z1)), m.vert((x1, 0.6, z1))], up)
    m.face_toward("foam", [m.vert((-B * 0.7, 0.9, -L - 2)), m.vert((B * 0.7, 0.9, -L - 2)),
                           m.vert((B * 1.1, 0.9, -L - length * 0.25)), m.vert((-B * 1.1, 0.9, -L - length * 0.25))], up)
    # The bow wave, one crest each side (foam to the game: group 101).
    for side in (-1, 1):
        bowz = L - length * 0.05
        m.face_toward("bow", [m.vert((0, 0.9, bowz + 3)), m.vert((side * B * 1.05, 0.9, bowz - length * 0.2)),
                              m.vert((side * B * 1.2, 0.9, bowz - length * 0.3))], up)
    return k.mesh(m, name)


def wake_sidecars(k, prefix, obj):
    for suffix in ("", "x"):
        sc = Sidecar(prefix + suffix).add("obj " + obj).add("class 1").add("group wake 100") \
            .add("group foam 101").add("group bow 101").add("unlit *").add("double *") \
            .add("colour wake 70 96 108").add("colour foam 200 212 214").add("colour bow 200 212 214")
        k.sidecar(sc, (prefix + suffix).lower())


def slow_hull(code, length, beam, deck, colour, superstructure, extra=None):
    k = Kind(code, SHIP_PARTS)
    m = Mesh()
    prism(m, ship_hull_outline(length, beam), -12, deck, "hull", top="deck", bottom="keel")
    for (x0, z0, x1, z1, h) in superstructure:
        prism(m, rect(x0, z0, x1, z1), deck, deck + h, "works", top="worktop")
    if extra:
        extra(m, deck)
    # The wake trails the hull on the water and shows while it makes way.
    L, B = length / 2, beam / 2
    m.face_toward("wake", [m.vert((-B * 0.8, 0.6, -L - 1)), m.vert((B * 0.8, 0.6, -L - 1)),
                           m.vert((B * 3, 0.6, -L - length)), m.vert((-B * 3, 0.6, -L - length))], (0, 1, 0))
    obj = k.mesh(m, code.lower())
    # The keel is the hull's first face: the root of the tree, as it was before it had a group.
    sc = Sidecar(code).add("obj " + obj).add("class 8").add("root keel").add("group hull 59") \
        .add("group keel 59").add("colour keel %d %d %d" % colour).add("surface deck 4").add("surface worktop 4").add("group works 59").add("group kit 59") \
        .add("group wake 100").add("unlit wake").add("double wake") \
        .add("colour hull %d %d %d" % colour).add("colour deck 120 118 110").add("colour works %d %d %d" % colour) \
        .add("colour worktop 140 140 135").add("colour kit 70 70 70").add("colour cross 200 30 30") \
        .add("group cross 59").add("double cross").add("colour wake 220 230 232")
    k.sidecar(sc, code.lower())
    k.finish()


def hulls():
    def crosses(m, deck):
        for side in (-1, 1):
            x = side * 35.2
            for (z0, z1, y0, y1) in ((-12, 12, deck - 22, deck - 14), (-4, 4, deck - 30, deck - 6)):
                q = [m.vert((x, y0, z0)), m.vert((x, y0, z1)), m.vert((x, y1, z1)), m.vert((x, y1, z0))]
                m.face_toward("cross", q, (side, 0, 0))
    slow_hull("HOSP", 520, 70, 34, (235, 235, 230),
              [(-24, -150, 24, 40, 30), (-14, -120, 14, 10, 52)], crosses)

    def well_deck(m, deck):
        prism(m, rect(28, -40, 42, 170), deck, deck + 70, "works", top="worktop")
        barrel(m, "kit", (38, deck + 70, 60), 40, 0, 90, r=1.2)
    slow_hull("ASLT", 600, 90, 50, (125, 130, 135), [], well_deck)

    def turrets(m, deck):
        for z, h in ((240, 0), (160, 6), (-230, 0)):
            heading = 0 if z > 0 else 180
            tapered(m, "kit", octagon(0, z, 18, 16), octagon(0, z, 14, 12), deck + h, deck + h + 10)
            for dx in (-5, 0, 5):
                barrel(m, "kit", (dx, deck + h + 5, z + (10 if z > 0 else -10)), 45, heading, 4, r=0.9)
    slow_hull("BSHP", 880, 108, 36, (120, 125, 130),
              [(-30, -120, 30, 90, 26), (-18, -70, 18, 60, 50), (-10, -30, 10, 20, 90)], turrets)


# --------------------------------------------------------------------------- gun vehicles

def gun_model(k, guns, pedestal, colour=(60, 62, 58)):
    """The gun of a gun vehicle, drawn at the hull's origin (it is placed on the hull): a mount
    and its barrels raised 30 degrees."""
    m = Mesh()
    px, py, pz, r = pedestal
    tapered(m, "mount", octagon(px, pz, r, r), octagon(px, pz, r * 0.75, r * 0.75), py, py + r * 0.9)
    for dx in guns:
        barrel(m, "barrels", (px + dx, py + r * 0.6, pz + r * 0.3), 12, 0, 30, r=0.25)
    obj = k.mesh(m, k.code.lower() + "a")
    sc = Sidecar(k.code + "a").add("obj " + obj).add("class 8").add("flags inactive") \
        .add("colour mount %d %d %d" % colour).add("colour barrels 40 40 40")
    k.sidecar(sc, k.code.lower() + "a")


def gun_vehicles():
    # The AAA emplacement: a ring of sandbags round a gun pit, the twin gun in it.
    k = Kind("AAAS", vehicle_skin(CAMO2))
    m = Mesh()
    for i in range(8):
        a0, a1 = 2 * math.pi * i / 8, 2 * math.pi * (i + 0.8) / 8
        outline = [(14 * math.sin(a0), 14 * math.cos(a0)), (18 * math.sin(a0), 18 * math.cos(a0)),
                   (18 * math.sin(a1), 18 * math.cos(a1)), (14 * math.sin(a1), 14 * math.cos(a1))]
        prism(m, outline, 0, 3.5, "hull" if i == 0 else "bags")
    prism(m, octagon(0, 0, 13.5, 13.5), 0, 0.4, "floor")
    vehicle_sidecar(k, k.mesh(m, "aaas"), [("bags", 59), ("floor", 59)],
                    {"hull": (150, 135, 100), "bags": (150, 135, 100), "floor": (90, 85, 70)})
    gun_model(k, (-0.8, 0.8), (0, 0.4, 0, 3.0))
    k.finish()

    # ZSU-23: a tracked hull with the turret of four guns.
    k = Kind("ZS23", vehicle_skin(CAMO1))
    m = Mesh()
    for side in (-1, 1):
        x0, x1 = (3.8, 5.3) if side > 0 else (-5.3, -3.8)
        prism(m, [(x0, -9.5), (x1, -9.5), (x1, 9.5), (x0, 9.5)], 0, 2.4, "tracks")
    tapered(m, "hull", rect(-3.8, -10.5, 3.8, 10.5), rect(-4.9, -9.5, 4.9, 8), 0.8, 5.2)
    vehicle_sidecar(k, k.mesh(m, "zs23"), [("tracks", 59)], {"hull": (100, 108, 78), "tracks": (45, 42, 38)})
    gun_model(k, (-1.6, -0.6, 0.6, 1.6), (0, 5.2, -1, 3.6), (100, 108, 78))
    k.finish()

    # Patrol gunboat and hovercraft: water units with their wakes (100) and a gun forward.
    for code, length, beam, colour, skirt in (("BOAT", 110, 21, (125, 130, 135), False),
                                              ("HOVR", 88, 40, (140, 140, 120), True)):
        k = Kind(code, dict(vehicle_skin(None), hull=SHIP_PARTS["hull"]))
        m = Mesh()
        if skirt:
            prism(m, octagon(0, 0, beam / 2, length / 2), 0, 5, "hull", top="deck")
            prism(m, rect(-beam * 0.3, -length * 0.3, beam * 0.3, length * 0.25), 5, 14, "works")
            for x in (-beam * 0.25, beam * 0.25):
                prism(m, rect(x - 0.6, -length * 0.48, x + 0.6, -length * 0.38), 5, 18, "kit")
        else:
            prism(m, ship_hull_outline(length, beam), -2, 7, "hull", top="deck")
            prism(m, rect(-6, -20, 6, 12), 7, 16, "works")
            barrel(m, "kit", (0, 16, -5), 18, 0, 90, r=0.4)
        L, B = length / 2, beam / 2
        m.face_toward("wake", [m.vert((-B * 0.8, 0.6, -L - 1)), m.vert((B * 0.8, 0.6, -L - 1)),
                               m.vert((B * 3, 0.6, -L - length * 1.2)), m.vert((-B * 3, 0.6, -L - length * 1.2))], (0, 1, 0))
        vehicle_sidecar(k, k.mesh(m, code.lower()), [("works", 59), ("kit", 59), ("wake", 100)],
                        {"hull": colour, "deck": (95, 95, 90), "works": colour, "kit": (60, 60, 60),
                         "wake": (220, 230, 232)}, ["surface deck 4", "unlit wake", "double wake"])
        gun_model(k, (-0.5, 0.5), (0, 7 if not skirt else 14, length * 0.3, 2.2), colour)
        k.finish()


# --------------------------------------------------------------------------- missile sites

def launcher(m, heading, rails, missile_len, missile_r, base_r):
    """A launcher standing at the origin: its base, the rails raised 30 degrees toward its
    sector, and the missiles on them (group 100)."""
    tapered(m, "base", octagon(0, 0, base_r, base_r), octagon(0, 0, base_r * 0.7, base_r * 0.7), 0, base_r * 0.6)
    h = math.radians(heading)
    for i in range(rails):
        dx = (i - (rails - 1) / 2) * missile_r * 3.2
        b = (dx * math.cos(h), base_r * 0.6 + 1.5, -dx * math.sin(h))
        barrel(m, "rail", b, missile_len * 0.8, heading, 30, r=missile_r * 0.4)
        mb = (b[0], b[1] + missile_r * 1.3, b[2])
        tip = barrel(m, "missile", mb, missile_len, heading, 30, r=missile_r, n=6)


def sam_site(code, launchers, rails, missile_len, missile_r, radar_kind, colour):
    own = SAM_ENTRIES[code]
    k = Kind(code, {"hull": own, "base": own, "roof": 115, "van": 87, "dish": 118, "mast": 64,
                    "rail": 64, "missile": 29})
    # The command post: a low bunker with a van on it.
    m = Mesh()
    prism(m, rect(-16, -10, 16, 10), 0, 7, "hull", top="roof")
    prism(m, rect(-8, -6, 8, 6), 7, 13, "van")
    sc = Sidecar(code).add("obj " + k.mesh(m, code.lower())).add("class 8").add("flags box").add("root hull") \
        .add("group hull 59").add("group roof 59").add("group van 59") \
        .add("colour hull %d %d %d" % colour).add("colour roof 110 110 100").add("colour van 90 100 80")
    k.sidecar(sc, code.lower())
    # The radar: a mast and a dish or a rotating bar, beside the post. Both render modes' forms
    # are the same model: nothing of the simulation may depend on the mode.
    m = Mesh()
    prism(m, octagon(22, 0, 1.2, 1.2), 0, 22, "mast")
    if radar_kind == "dish":
        tapered(m, "dish", octagon(22, 1.2, 7, 7), octagon(22, 2.4, 3.5, 3.5), 22, 32)
    else:
        prism(m, rect(10, -1, 34, 1.5), 22, 27, "dish")
    for suffix in ("P", "P3"):
        sc = Sidecar(code + suffix).add("obj " + k.mesh(m, code.lower() + "radar")).add("class 8") \
            .add("colour mast 80 80 75").add("colour dish 190 195 185").add("double dish")
        k.sidecar(sc, code.lower() + suffix.lower())
    # The launchers, one per 60-degree sector, 180 feet out.
    for i in range(launchers):
        heading = i * 60
        m = Mesh()
        launcher(m, heading, rails, missile_len, missile_r, 5)
        obj = k.mesh(m, "launcher%d" % (i + 1))
        a = math.radians(heading)
        sc = Sidecar("%s%d" % (code, i + 1)).add("obj " + obj).add("class 8").add("root base") \
            .add("position %d 0 %d" % (round(180 * math.sin(a) * 120), round(180 * math.cos(a) * 120))) \
            .add("group base 59").add("group rail 59").add("group missile 100") \
            .add("colour base 95 100 80").add("colour rail 70 70 70").add("colour missile 225 225 220")
        k.sidecar(sc, "launcher%d" % (i + 1))
    k.finish()


def missile_sites():
    sam_site("SAM1", 2, 4, 10, 0.5, "bar", (110, 115, 85))
    sam_site("SAM2", 3, 3, 19, 0.8, "dish", (105, 110, 80))
    sam_site("SAM3", 4, 2, 20, 0.9, "bar", (110, 110, 90))
    sam_site("SAM4", 6, 1, 35, 1.3, "dish", (115, 115, 95))
    sam_site("SAM5", 6, 1, 35, 1.3, "bar", (120, 118, 100))

    # GRAL: a short-range launcher on a wheeled chassis.
    k = Kind("GRAL", vehicle_skin(CAMO1))
    m = Mesh()
    prism(m, rect(-4.5, -11, 4.5, 11), 1.2, 4.5, "hull")
    prism(m, rect(-4.3, 7, 4.3, 11), 4.5, 8.5, "cab")
    tapered(m, "mount", octagon(0, -3, 2.6, 2.6), octagon(0, -3, 2, 2), 4.5, 6.5)
    for dx in (-1.6, 1.6):
        barrel(m, "missile", (dx, 7.5, -6), 9, 0, 20, r=0.45, n=6)
    for z in (-7, 0, 7):
        wheel(m, "wheels", 4.5, z, 1.2, 1.2, 0.8, 1)
        wheel(m, "wheels", -4.5, z, 1.2, 1.2, 0.8, -1)
    vehicle_sidecar(k, k.mesh(m, "gral"), [("cab", 59), ("mount", 59), ("missile", 59), ("wheels", 59)],
                    {"hull": (100, 108, 80), "cab": (100, 108, 80), "mount": (80, 85, 70),
                     "missile": (220, 220, 215), "wheels": (30, 30, 30)})
    k.finish()

    # SS1C: the ballistic missile on its erector truck (group 100 the missile).
    k = Kind("SS1C", vehicle_skin(CAMO1))
    m = Mesh()
    prism(m, rect(-5, -18, 5, 18), 1.4, 5, "hull")
    tapered(m, "cab", rect(-5, 11, 5, 18), rect(-4.5, 12, 4.5, 17), 5, 10)
    prism(m, rect(-1.5, -17, 1.5, 9), 5, 6.2, "cradle")
    barrel(m, "missile", (0, 8, -18), 33, 0, 0, r=1.4, n=8)
    for z in (-13, -7, 2, 8, 14):
        wheel(m, "wheels", 5, z, 1.4, 1.4, 0.9, 1)
        wheel(m, "wheels", -5, z, 1.4, 1.4, 0.9, -1)
    vehicle_sidecar(k, k.mesh(m, "ss1c"), [("cab", 59), ("cradle", 59), ("missile", 100), ("wheels", 59)],
                    {"hull": (95, 105, 75), "cab": (95, 105, 75), "cradle": (70, 70, 65),
                     "missile": (200, 205, 190), "wheels": (30, 30, 30)})
    k.finish()


# --------------------------------------------------------------------------- ships

def tower(k, name, at, base, size, colour):
    """A ship's island or superstructure standing on the deck at height `base`; group 100 the
    radar bar turning on its mast (18 vertices or fewer)."""
    x, z = at
    w, l, h = size
    m = Mesh()
    prism(m, rect(x - w / 2, z - l / 2, x + w / 2, z + l / 2), base, base + h * 0.6, "tower", top="bridge")
    prism(m, rect(x - w * 0.4, z - l * 0.3, x + w * 0.4, z + l * 0.3), base + h * 0.6, base + h * 0.85, "upper")
    prism(m, octagon(x, z, 1.5, 1.5), base + h * 0.85, base + h, "mast")
    y = base + h
    m.face_toward("radar", [m.vert((x - 9, y + 1, z - 0.6)), m.vert((x + 9, y + 1, z - 0.6)),
                            m.vert((x + 9, y + 4, z - 0.6)), m.vert((x - 9, y + 4, z - 0.6))], (0, 0, 1))
    sc = Sidecar(name)
    anchor(m, sc, (x, base, z))
    obj = k.mesh(m, name.lower())
    sc.add("obj " + obj).add("class 7").add("root tower").add("group tower 55") \
        .add("surface bridge 4").add("group upper 55").add("group mast 55").add("group radar 100") \
        .add("double radar").add("colour tower %d %d %d" % colour).add("colour bridge 105 108 110") \
        .add("colour upper %d %d %d" % colour).add("colour mast 60 60 60").add("colour radar 30 30 30")
    k.sidecar(sc, name.lower())


def escort(code, length, beam, deck, colour, tower_at, tower_size, guns):
    k = Kind(code, SHIP_PARTS)
    m = Mesh()
    prism(m, ship_hull_outline(length, beam, bow=0.3), -14, deck, "hull", top="deck", bottom="keel")
    for (z, heading) in guns:
        tapered(m, "guns", octagon(0, z, 7, 7), octagon(0, z, 5, 5), deck, deck + 7)
        barrel(m, "guns", (0, deck + 4, z + (5 if heading == 0 else -5)), 20, heading, 5, r=0.5)
    sc = Sidecar(code).add("obj " + k.mesh(m, code.lower())).add("class 7").add("flags rootplane") \
        .add("root deck").add("group hull 55").add("group keel 55").add("colour keel %d %d %d" % colour) \
        .add("surface deck 4").add("group guns 55") \
        .add("colour hull %d %d %d" % colour).add("colour deck 95 98 100").add("colour guns 110 112 115")
    k.sidecar(sc, code.lower())
    wake_sidecars(k, code[0] + "WAK", wake_obj(k, length, beam, "wake"))
    if tower_at:
        tower(k, code[0] + "TOW", tower_at, deck, tower_size, colour)
    k.finish()


def parked_jet(m, group, at, heading):
    """A parked S/V-41 with its wings folded, standing at (x, z, deck height)."""
    x0, z0, base = at
    h = math.radians(heading)

    def p(x, y, z):
        return (x0 + x * math.cos(h) + z * math.sin(h), base + y, z0 - x * math.sin(h) + z * math.cos(h))
    body = [[p(x, y, z) for (x, y) in ((-2.5, 4), (2.5, 4), (2.5, 8), (-2.5, 8))] for z in (-24, 18)]
    m.loft(group, [body[0], body[1], [p(0, 6, 27)]])
    for side in (-1, 1):
        wing = [m.vert(p(side * 2.5, 5.5, -16)), m.vert(p(side * 2.5, 5.5, 8)), m.vert(p(side * 10, 5.5, -14))]
        m.face_toward(group, wing, (0, 1, 0))
        fold = [m.vert(p(side * 10, 5.5, -14)), m.vert(p(side * 10, 12, -14)), m.vert(p(side * 10, 5.5, -20))]
        m.face_toward(group, fold, (side, 0, 0))
    fin = [m.vert(p(0, 8, -24)), m.vert(p(0, 8, -12)), m.vert(p(0, 17, -26))]
    m.face_toward(group, fin, (1, 0, 0))


CARRIER_DECK = 60.0   # flight deck above the waterline, feet
CARRIER_WIRES = -400.0  # touchdown point along the deck, over the arresting wires
WIRES_AFT, WIRES_FORWARD = -480.0, -100.0  # the landing area the hook catches in


def carrier():
    k = Kind("CARR", SHIP_PARTS)
    D = CARRIER_DECK
    m = Mesh()
    # The hull below the flight deck.
    prism(m, ship_hull_outline(1000, 134, bow=0.22, stern=0.02), -36, D - 2, "hull", top="keel", bottom="keel")
    # The flight deck, tiled so that every point of it lies on exactly one surface: the landing
    # area with the arresting wires aft (9), the two bow catapults (10), the rest hard deck (4).
    # Height queries walk a polygon tree's nodes but not the polygons coplanar with a node, so
    # each tile lies a few world units (a fraction of an inch) off the next: none is coplanar.
    up = (0, 1, 0)
    level = [0]

    def height():
        level[0] += 1
        return D + 2.5 * (level[0] - 1) / 120.0

    def tile(group, x0, z0, x1, z1):
        y = height()
        m.face_toward(group, [m.vert((x0, y, z0)), m.vert((x1, y, z0)), m.vert((x1, y, z1)), m.vert((x0, y, z1))], up)

    # The catapults: the stroke runs along +z, and the first edge of each strip runs with it.
    def catapult(x):
        y = height()
        m.face("catapult", [m.vert((x - 3, y, 150)), m.vert((x - 3, y, 460)), m.vert((x + 3, y, 460)), m.vert((x + 3, y, 150))])

    xl, xr = -125.0, 125.0
    # The wires first: they lie at the deck's own height, where the landing system ends.
    a, f = WIRES_AFT, WIRES_FORWARD
    m.face_toward("wires", [m.vert((-70, height(), a)), m.vert((70, D, a)), m.vert((70, D, f)), m.vert((-70, D, f))], up)
    tile("deck", xl, -500, xr, a)
    tile("deck", xl, a, -70, f)
    tile("deck", 70, a, xr, f)
    tile("deck", xl, f, xr, 150)
    tile("deck", xl, 150, -33, 460)
    catapult(-30)
    tile("deck", -27, 150, 27, 460)
    catapult(30)
    tile("deck", 33, 150, xr, 460)
    y = height()
    m.face_toward("deck", [m.vert((xl, y, 460)), m.vert((xr, y, 460)), m.vert((40, y, 500)), m.vert((-40, y, 500))], up)
    # The deck's edges and the stripes on it, just above the deck (not surfaces).
    for x in (-2, 2):
        m.face_toward("lines", [m.vert((x - 0.6, D + 0.3, -480)), m.vert((x + 0.6, D + 0.3, -480)),
                                m.vert((x + 0.6, D + 0.3, 140)), m.vert((x - 0.6, D + 0.3, 140))], up)
    for z in (-440, -410, -380, -350):
        m.face_toward("wirelines", [m.vert((-55, D + 0.08, z - 0.5)), m.vert((55, D + 0.08, z - 0.5)),
                                    m.vert((55, D + 0.08, z + 0.5)), m.vert((-55, D + 0.08, z + 0.5))], up)

    def stripe(x0, z0, x1, z1):
        m.face_toward("lines", [m.vert((x0, D + 0.3, z0)), m.vert((x1, D + 0.3, z0)),
                                m.vert((x1, D + 0.3, z1)), m.vert((x0, D + 0.3, z1))], up)
    # The landing area's edges, its threshold across the stern, and the catapults' track lines
    # with the bow's cross stripes.
    for x in (-68, 68):
        stripe(x - 0.8, -490, x + 0.8, -90)
    stripe(-68, -492, 68, -490)
    for x in (-30, 30):
        for dx in (-5, 5):
            stripe(x + dx - 0.4, 150, x + dx + 0.4, 460)
    for z in (470, 480):
        stripe(-36, z, 36, z + 1.5)
    # Root-plane ordered by its flight deck: what stands on the deck is drawn after it when the
    # camera is above the deck, before it (hidden by the hull) when the camera is below.
    sc = Sidecar("CARR").add("obj " + k.mesh(m, "carr")).add("class 7").add("flags rootplane") \
        .add("root deck").add("group hull 55").add("group keel 55").add("colour keel 118 122 128") \
        .add("surface deck 4").add("surface wires 9") \
        .add("surface catapult 10").add("whole catapult").add("group lines 55").add("group wirelines 55") \
        .add("colour hull 118 122 128").add("colour deck 72 74 78") \
        .add("colour wires 66 68 72").add("colour catapult 58 60 64").add("colour lines 230 230 225") \
        .add("colour wirelines 200 200 190")
    k.sidecar(sc, "carr")

    wake_sidecars(k, "CWAK", wake_obj(k, 1000, 134, "cwak"))
    # The island on the starboard side, its radar turning.
    tower(k, "CTOW", (108, 40), D + 1, (20, 120, 120), (118, 122, 128))
    # The landing aid on the port side abreast the wires: its lights along group 110 (the first
    # vertex the base, the second the far end).
    aid = (-131, D + 1, CARRIER_WIRES + 72)
    m = Mesh()
    m.face("aid", [m.vert((-131, D + 6, CARRIER_WIRES + 60)), m.vert((-131, D + 6, CARRIER_WIRES + 84)),
                   m.vert((-131, D + 9, CARRIER_WIRES + 84)), m.vert((-131, D + 9, CARRIER_WIRES + 60))])
    sc = anchor(m, Sidecar("CMET"), aid)
    sc.add("obj " + k.mesh(m, "cmet")).add("class 7").add("group aid 110").add("double aid") \
        .add("colour aid 40 40 40")
    k.sidecar(sc, "cmet")
    m = Mesh()
    prism(m, rect(-134, CARRIER_WIRES + 58, -128, CARRIER_WIRES + 86), D - 8, D + 5, "housing")
    sc = anchor(m, Sidecar("CMET2"), aid)
    sc.add("obj " + k.mesh(m, "cmet2")).add("class 7").add("colour housing 90 92 96")
    k.sidecar(sc, "cmet2")
    # Deck vehicles and two parked S/V-41s beside the island, clear of the landing area and the
    # catapults.
    for name, at, size, colour in (("CFORK", (80, -60), (6, 10, 6), (230, 200, 40)),
                                   ("CACLS", (115, -40), (8, 8, 16), (120, 124, 130)),
                                   ("CFORKy", (85, 100), (7, 12, 5), (230, 200, 40)),
                                   ("CFORKx", (90, -120), (8, 18, 14), (200, 60, 40))):
        m = Mesh()
        cx, cz = at
        w, l, h = size
        prism(m, rect(cx - w / 2, cz - l / 2, cx + w / 2, cz + l / 2), D, D + h * 0.6, "body")
        prism(m, rect(cx - w / 3, cz - l / 4, cx + w / 3, cz + l / 4), D + h * 0.6, D + h, "top")
        sc = anchor(m, Sidecar(name), (cx, D + 1, cz))
        sc.add("obj " + k.mesh(m, name.lower())).add("class 7") \
            .add("colour body %d %d %d" % colour).add("colour top 60 60 60")
        k.sidecar(sc, name.lower())
    for name, at in (("CSV410", (75, 200)), ("CSV411", (75, -200))):
        m = Mesh()
        parked_jet(m, "jet", (at[0], at[1], D), 90)
        sc = anchor(m, Sidecar(name), (at[0], D + 1, at[1]))
        sc.add("obj " + k.mesh(m, name.lower())).add("class 7") \
            .add("colour jet 150 156 162")
        k.sidecar(sc, name.lower())
    # The carrier's landing system: the localizer along the centre line facing east, the glide
    # slope rising 3 degrees astern from the touchdown point at the wires; hidden, never drawn.
    m = Mesh()
    far = 60000
    a = [m.vert((0, 0, 500 - CARRIER_WIRES)), m.vert((0, 0, -far)), m.vert((0, 3000, -far)), m.vert((0, 3000, 500 - CARRIER_WIRES))]
    m.face_toward("localizer", a, (1, 0, 0))
    rise = far * math.tan(math.radians(3))
    g = [m.vert((2000, 0, 0)), m.vert((-2000, 0, 0)), m.vert((-2000, rise, -far)), m.vert((2000, rise, -far))]
    m.face_toward("glideslope", g, (0, 1, 0))
    sc = Sidecar("CILS").add("obj " + k.mesh(m, "cils")).add("class -1").add("flags hidden") \
        .add("position 0 %d %d" % (round(D * 120), round(CARRIER_WIRES * 120))) \
        .add("group localizer 100").add("group glideslope 101").add("double *")
    k.sidecar(sc, "cils")
    # The deck as a base: the landing area (1, 2), its ends (3, 4), the deck (5), the pattern
    # (104, a left-hand circuit at 1,000 feet) and the taxi lines from the wires to the bow.
    m = Mesh()

    def region(group, x0, z0, x1, z1):
        m.face(group, [m.vert((x1, D, z0)), m.vert((x0, D, z0)), m.vert((x0, D, z1)), m.vert((x1, D, z1))])

    region("north", -70, -290, 70, -100)
    region("south", -70, -480, 70, -290)
    region("northend", -70, -100, 70, 0)
    region("southend", -70, -500, 70, -480)
    region("field", -125, -500, 125, 500)
    pat = [(0, -6000), (-4000, -3000), (-4000, 4000), (0, 7000), (3000, 0)]
    m.face_toward("pattern", [m.vert((x, 1000, z)) for x, z in pat], (0, 1, 0))
    for gname, pts in (("taxi1", [(0, -300), (40, -200), (30, 150)]), ("taxi2", [(0, -300), (-20, -150), (-30, 150)])):
        m.face_toward(gname, [m.vert((x, D + 0.2, z)) for x, z in pts], (0, 1, 0))
    sc = Sidecar("CBAS").add("obj " + k.mesh(m, "cbas")).add("class -1").add("flags hidden")
    for gname, gid in (("north", 1), ("south", 2), ("northend", 3), ("southend", 4), ("field", 5),
                       ("pattern", 104), ("taxi1", 27), ("taxi2", 30)):
        sc.add("group %s %d" % (gname, gid))
    sc.add("strip taxi1").add("strip taxi2").add("loop pattern").add("double *")
    k.sidecar(sc, "cbas")
    # Deck edge lights.
    m = Mesh()
    for z in range(-480, 481, 80):
        for x in (-124, 124):
            m.face_toward("lamp", [m.vert((x - 0.5, D + 0.3, z - 0.5)), m.vert((x + 0.5, D + 0.3, z - 0.5)),
                                   m.vert((x + 0.5, D + 0.3, z + 0.5)), m.vert((x - 0.5, D + 0.3, z + 0.5))], (0, 1, 0))
    sc = anchor(m, Sidecar("CLIT"), (0, D + 1, 0))
    sc.add("obj " + k.mesh(m, "clit")).add("class 7").add("unlit lamp").add("colour lamp 255 230 150")
    k.sidecar(sc, "clit")
    k.finish()


def ships():
    carrier()
    escort("FFGA", 445, 45, 18, (125, 128, 132), (0, 40), (30, 80, 55), [(140, 0)])
    escort("DDGA", 530, 55, 20, (118, 122, 126), (0, 20), (34, 110, 60), [(180, 0), (-190, 180)])
    # The tanker: a long low hull, the bridge aft, no tower of its own.
    k = Kind("TNKR", SHIP_PARTS)
    m = Mesh()
    prism(m, ship_hull_outline(650, 92, bow=0.15), -20, 24, "hull", top="deck", bottom="keel")
    prism(m, rect(-40, -300, 40, -250), 24, 70, "bridge", top="roof")
    prism(m, octagon(0, -280, 5, 5), 70, 90, "funnel")
    for z in range(-220, 260, 60):
        prism(m, rect(-28, z, 28, z + 40), 24, 30, "tanks")
    sc = Sidecar("TNKR").add("obj " + k.mesh(m, "tnkr")).add("class 7").add("root keel").add("group hull 55") \
        .add("group keel 55").add("colour keel 60 70 90").add("surface deck 4").add("surface roof 4").add("group bridge 55").add("group funnel 55").add("group tanks 55") \
        .add("colour hull 60 70 90").add("colour deck 150 60 50").add("colour bridge 225 225 220") \
        .add("colour roof 200 200 195").add("colour funnel 40 40 40").add("colour tanks 150 60 50")
    k.sidecar(sc, "tnkr")
    wake_sidecars(k, "TWAK", wake_obj(k, 650, 92, "wake"))
    k.finish()


# --------------------------------------------------------------------------- rotorcraft

def rotor_blades(m, centre, radius, groups, height, tail=None):
    """Main-rotor blades in two positions (groups[0] and groups[1], 45 degrees apart), flat discs
    of two crossed blades each."""
    cx, cz = centre
    for g, start in ((groups[0], 0.0), (groups[1], 45.0)):
        for k in range(2):
            a = math.radians(start + 90 * k)
            d = (math.sin(a), math.cos(a))
            s = (d[1], -d[0])
            q = [m.vert((cx - d[0] * radius - s[0] * 0.9, height, cz - d[1] * radius - s[1] * 0.9)),
                 m.vert((cx + d[0] * radius - s[0] * 0.9, height, cz + d[1] * radius - s[1] * 0.9)),
                 m.vert((cx + d[0] * radius + s[0] * 0.9, height, cz + d[1] * radius + s[1] * 0.9)),
                 m.vert((cx - d[0] * radius + s[0] * 0.9, height, cz - d[1] * radius + s[1] * 0.9))]
            m.face_toward(g, q, (0, 1, 0))


def tail_rotor(m, groups, at, radius):
    x, y, z = at
    for g, start in ((groups[0], 0.0), (groups[1], 45.0)):
        for k in range(2):
            a = math.radians(start + 90 * k)
            dy, dz = math.sin(a) * radius, math.cos(a) * radius
            wy, wz = -math.cos(a) * 0.3, math.sin(a) * 0.3  # across the blade
            q = [m.vert((x, y - dy + wy, z - dz + wz)), m.vert((x, y + dy + wy, z + dz + wz)),
                 m.vert((x, y + dy - wy, z + dz - wz)), m.vert((x, y - dy - wy, z - dz - wz))]
            m.face_toward(g, q, (1, 0, 0))


def markings(m, length, y0, y1, half_width):
    """The theatre markings: a band on each side of the fuselage, one group per theatre."""
    for g, z in (("mark200", 0.0), ("mark201", 0.0), ("mark202", 0.0), ("mark204", 0.0)):
        for side in (-1, 1):
            x = side * (half_width + 0.05 + 0.02 * int(g[-1]))
            q = [m.vert((x, y0, z - length * 0.1)), m.vert((x, y0, z + length * 0.1)),
                 m.vert((x, y1, z + length * 0.1)), m.vert((x, y1, z - length * 0.1))]
            m.face_toward(g, q, (side, 0, 0))


MARKING_GROUPS = [("mark200", 200), ("mark201", 201), ("mark202", 202), ("mark204", 204)]
MARKING_COLOURS = {"mark200": (230, 120, 30), "mark201": (40, 90, 200), "mark202": (60, 70, 45), "mark204": (200, 200, 200)}


def rotorcraft(code, length, width, height, colour, rotors, tail, extra=None):
    """A rotorcraft: far level KIND (fuselage, rotors, markings) with its nearer level carrying
    the same groups and more detail, and its flat shadow ~KIND."""
    k = Kind(code, {"hull": CAMO1 if colour[1] < 105 else 64, "glass": 99, "skids": 64, "kit": 64})
    L, W = length / 2, width / 2

    def body(m, detailed):
        tapered(m, "hull", rect(-W, -L * 0.2, W, L * 0.8), rect(-W * 0.8, -L * 0.1, W * 0.8, L * 0.65), 2.5, height)
        tapered(m, "hull", rect(-W * 0.35, -L, W * 0.35, -L * 0.2), rect(-W * 0.2, -L, W * 0.2, -L * 0.2),
                height * 0.45, height * 0.85)
        m.face_toward("hull", [m.vert((0, height * 0.8, -L)), m.vert((0, height * 0.8, -L * 0.8)),
                               m.vert((0, height * 1.3, -L * 1.02))], (1, 0, 0))
        if detailed:
            tapered(m, "glass", rect(-W * 0.7, L * 0.65, W * 0.7, L * 0.8), rect(-W * 0.6, L * 0.62, W * 0.6, L * 0.7),
                    height * 0.5, height * 0.92)
            for side in (-1, 1):
                prism(m, rect(side * W * 1.05 - 0.4, -L * 0.1, side * W * 1.05 + 0.4, L * 0.55), 0, 0.6, "skids")
        for (cx, cz, r, hh), groups in rotors:
            prism(m, octagon(cx, cz, 1.0, 1.0), height, hh, "mast")
            rotor_blades(m, (cx, cz), r, groups, hh + 0.3)
        if tail:
            tail_rotor(m, tail[0], tail[1], tail[2])
        markings(m, length, height * 0.35, height * 0.6, W)
        if extra:
            extra(m, detailed)

    groups = [("glass", 0), ("skids", 0), ("g100", 100), ("g101", 101), ("g102", 102), ("g103", 103)] + MARKING_GROUPS
    cols = {"hull": colour, "mast": colour, "glass": (40, 60, 80), "skids": (50, 50, 50), "g100": (35, 35, 35),
            "g101": (35, 35, 35), "g102": (35, 35, 35), "g103": (35, 35, 35), "kit": (60, 60, 60)}
    cols.update(MARKING_COLOURS)

    def sidecar(name, obj, lod=None):
        sc = Sidecar(name).add("obj " + obj).add("class 8").add("root hull").add("group hull 59") \
            .add("group mast 59").add("group kit 59")
        for g, gid in groups:
            sc.add("group %s %d" % (g, gid))
        for g in ("g100", "g101", "g102", "g103"):
            sc.add("double " + g)
        for g, c in cols.items():
            sc.add("colour %s %s" % (g, " ".join(str(v) for v in c)))
        if lod:
            sc.add("lod 180000 " + lod)
        return sc

    m = Mesh()
    body(m, True)
    k.sidecar(sidecar(code + "h", k.mesh(m, code.lower() + "h")), code.lower() + "h", listed=False)
    m = Mesh()
    body(m, False)
    k.sidecar(sidecar(code, k.mesh(m, code.lower()), code.lower() + "h.model"), code.lower())
    m = Mesh()
    m.face_toward("shadow", [m.vert((-W, 0.3, -L * 0.2)), m.vert((W, 0.3, -L * 0.2)), m.vert((W, 0.3, L * 0.8)),
                             m.vert((-W, 0.3, L * 0.8))], (0, 1, 0))
    m.face_toward("shadow", [m.vert((-W * 0.3, 0.3, -L)), m.vert((W * 0.3, 0.3, -L)), m.vert((W * 0.3, 0.3, -L * 0.2)),
                             m.vert((-W * 0.3, 0.3, -L * 0.2))], (0, 1, 0))
    sc = Sidecar("~" + code).add("obj " + k.mesh(m, code.lower() + "shadow")).add("class 1") \
        .add("flags inactive unshaded").add("colour shadow 20 22 20 160")
    k.sidecar(sc, code.lower() + "shadow")
    k.finish()


def all_rotorcraft():
    rotorcraft("UH60", 50, 7.5, 8.5, (70, 78, 62), [((0, 8, 27, 12), ("g100", "g101"))],
               (("g102", "g103"), (1.2, 9.5, -25.5), 5.5))
    rotorcraft("MI24", 57, 8, 9, (95, 100, 72), [((0, 8, 28, 12.5), ("g100", "g101"))],
               (("g102", "g103"), (1.2, 10, -28.8), 5.5),
               lambda m, d: [prism(m, rect(-12, 6, 12, 9), 5.5, 6.2, "kit")])
    rotorcraft("CH47", 51, 12, 12, (80, 88, 70),
               [((0, 24, 29, 17), ("g100", "g101")), ((0, -22, 29, 19), ("g102", "g103"))], None)

    def jet(m, detailed):
        for side in (-1, 1):
            m.face_toward("kit", [m.vert((side * 3, 7, -6)), m.vert((side * 3, 7, 8)), m.vert((side * 15, 7, -4))], (0, 1, 0))
    # The jump jet: its four nozzles flicker as the "rotors" do.
    rotorcraft("AV8B", 46, 6, 8.5, (110, 115, 120), [((-2.5, 2, 1.4, 8.6), ("g100", "g101")),
                                                      ((2.5, -4, 1.4, 8.6), ("g102", "g103"))], None, jet)


# --------------------------------------------------------------------------- the theatre's units

def ft(x):
    return int(round(x * 120))


def marker(folder, name, x, z, skill=None):
    """A map object that only gives a unit its place (and a site its skill): no polygons."""
    sc = Sidecar(name).add("class -1").add("novertices").add("position %d 0 %d" % (ft(x), ft(z)))
    if skill is not None:
        sc.add("skill %d" % skill)
    path = os.path.join(folder, name.lower() + ".model")
    sc.write(path)
    restamp(path)
    return name.lower() + ".model"


def write_model(folder, m, sc, stem):
    obj = os.path.join(folder, stem + ".obj")
    m.write(obj)
    restamp(obj)
    sc.lines.insert(1, "obj " + stem + ".obj")
    path = os.path.join(folder, stem + ".model")
    sc.write(path)
    restamp(path)
    return stem + ".model"


def bird_flock(folder, name, x, z, height):
    """Three birds of four vertices each: body front, left wing, body rear, right wing (the
    wings are the odd vertices, which the flapping moves)."""
    m = Mesh()
    for (bx, bz) in ((0, 0), (-14, -10), (12, -16)):
        f = m.vert((bx, 0, bz + 1.2))
        lw = m.vert((bx - 2.6, 0.4, bz - 0.4))
        r = m.vert((bx, 0, bz - 1.0))
        rw = m.vert((bx + 2.6, 0.4, bz - 0.4))
        m.face("bird", [f, lw, r])
        m.face("bird", [f, r, rw])
    sc = Sidecar(name).add("class 1").add("position %d %d %d" % (ft(x), ft(height), ft(z))) \
        .add("tree front").add("double bird").add("unlit bird").add("colour bird 30 28 26")
    return write_model(folder, m, sc, name.lower())


def light_group(folder, name, points, colour, pad):
    """A light object at `pad` (x, z in feet): a small pad (its root face gives the light colour)
    and the light points, each a small triangle of group 100."""
    m = Mesh()
    px, pz = pad
    m.face_toward("lamp", [m.vert((-1, 0.2, -1)), m.vert((1, 0.2, -1)), m.vert((1, 0.2, 1)), m.vert((-1, 0.2, 1))],
                  (0, 1, 0))
    for (x, y, z) in points:
        x, z = x - px, z - pz
        m.face_toward("points", [m.vert((x, y, z)), m.vert((x + 3, y, z)), m.vert((x, y, z + 3))], (0, 1, 0))
    sc = Sidecar(name).add("class 0").add("position %d 0 %d" % (ft(px), ft(pz))).add("root lamp") \
        .add("tree front").add("group points 100").add("unlit *").add("double *") \
        .add("colour * %d %d %d" % colour)
    return write_model(folder, m, sc, name.lower().replace("~", "l_"))


def bridge(folder, items, x, z):
    """The spans of a bridge side by side across the river (east to west), each a target of its
    own: a roadway on two piers, solid from its deck to its underside."""
    files = []
    span = 700.0
    first = -span * (len(items) - 1) / 2
    for i, name in enumerate(items):
        m = Mesh()
        prism(m, rect(-span / 2, -18, span / 2, 18), 38, 44, "span", top="roadway", bottom="underside")
        for side in (-1, 1):
            prism(m, rect(side * span * 0.35 - 6, -10, side * span * 0.35 + 6, 10), -20, 38, "piers")
        m.face_toward("lines", [m.vert((-span / 2, 44.1, -0.5)), m.vert((span / 2, 44.1, -0.5)),
                                m.vert((span / 2, 44.1, 0.5)), m.vert((-span / 2, 44.1, 0.5))], (0, 1, 0))
        sc = Sidecar(name).add("class 8").add("position %d 0 %d" % (ft(x + first + i * span), ft(z))) \
            .add("root span").add("group span 16").add("group piers 16").add("group lines 16") \
            .add("surface roadway 4").add("surface underside 4") \
            .add("colour span 150 145 135").add("colour roadway 70 70 72").add("colour underside 110 105 100") \
            .add("colour piers 140 135 125").add("colour lines 230 220 120")
        skin(sc, m, [("span", 106), ("piers", 108), ("roadway", 67), ("underside", 106)])
        files.append(write_model(folder, m, sc, name.lower()))
    return files


def theatre_units(folder):
    """The map objects of the theatre's own units: the carrier group, the gun and missile sites
    guarding the enemy's bases and targets, birds, light groups and the bridges."""
    files = [marker(folder, "CARR00", 0, 0),
             marker(folder, "FFGA00", -6000, 3000),
             marker(folder, "DDGA00", 7000, -2500)]
    for n, (x, z) in enumerate(((-180962, 295600), (-361250, 199284), (-238735, 568845),
                                (39466, 391953), (-190000, 366500), (-74100, 669700))):
        files.append(marker(folder, "AAAS%02d" % n, x, z))
    for n, (x, z, skill) in enumerate(((-236235, 572845, 3), (-76100, 674700, 4), (-368750, 206284, 3))):
        files.append(marker(folder, "SAMS%02d" % n, x, z, skill))
    for n, (x, z) in enumerate(((8000, 358000), (-184600, 346500))):
        files.append(marker(folder, "GRAL%02d" % n, x, z))
    for n, (x, z, h) in enumerate(((40000, 240000, 700), (-150000, 95000, 900), (-60000, 40000, 600),
                                   (20000, 300000, 800))):
        files.append(bird_flock(folder, "BIRD%02d" % n, x, z, h))
    # Night lights of Ostmar's streets and of the Tarsley apron; steady lights on the Merrow
    # bridge; the approach lights that run toward Tarsley's and Ostmar's runways; a strobe on the
    # Brennick radio mast.
    ostmar = [(x, 2, z) for x in range(-1800, 1801, 900) for z in range(-1500, 1501, 600)]
    files.append(light_group(folder, "~LITE00", [(-144075 + x, y, 80849 + z) for x, y, z in ostmar],
                             (255, 210, 120), (-144075, 80849)))
    files.append(light_group(folder, "~LITE01", [(61583 + 500 + 120 * i, 3, 255364 - 1400 + 700 * j)
                                                  for i in range(4) for j in range(5)], (255, 235, 170), (61583 + 500, 255364)))
    files.append(light_group(folder, "~LITD00", [(28382 + x, 46, 255570 + z) for x in (-700, -350, 0, 350, 700)
                                                  for z in (-18, 18)], (255, 40, 30), (28382, 255570)))
    for n, (x, z) in enumerate(((61583, 255364), (-203054, 55584))):
        threshold = z - 4500
        files.append(light_group(folder, "~SEQU%02d" % n, [(x, 3, threshold - 300 - 200 * i) for i in range(15, -1, -1)],
                                 (255, 255, 255), (x, threshold - 300)))
    files.append(light_group(folder, "~STRB00", [(-233232 + 3000, 300, 164820 + 3000), (-233232 + 3000, 150, 164820 + 3000)],
                             (255, 255, 255), (-233232 + 3000, 164820 + 3000)))
    for items, (x, z) in ((("BLDG97", "BLDG98", "BLDG99"), (-188747, 83285)), (("BLDG48", "BLDG49"), (-145323, 69805)),
                          (("BLDG92", "BLDG93"), (28382, 255570)), (("BLDG94", "BLDG95", "BLDG96"), (-195980, 363288))):
        files += bridge(folder, items, x, z)
    return files


if __name__ == "__main__":
    land_vehicles()
    hulls()
    gun_vehicles()
    missile_sites()
    ships()
    all_rotorcraft()
