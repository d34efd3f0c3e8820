#!/usr/bin/env python3
"""Writes the OBJ sources, sidecars and database lists of the aircraft types other than the S/V-41
(data/models/aircraft/<type>/), one database per type, named by the type.

Every type is built from the same parts as the S/V-41 (make_sources.py): a lofted fuselage,
slab wings and tails, engines, and the moving parts and marker groups the simulation looks up:

    main model T      structure (its root face carries the target class), canopy 120, attach
                      points 90, flames 106/107, lights 108/109, brakes 110/111, probe and gun
                      port 118/119, hook 103 (carrier types), stores 140..159 (armed types);
                      its nearer level Th is the detailed model
    detailed Th       gear 100/101/102, doors 114, exhaust 104/105, stabilators 112/113,
                      flaps 123/124, side number 210/211 and the groups above except the stores
    ~T                shadow (a flat outline of the planform)
    Te / Teh, ~Te     ejection seat, its nearer level with the parachute (102), its shadow
    Ta, Tb, Tc        wreck pieces: nose section, a wing, the tail

Dimensions are feet; the fuselage bottom and the wheels sit at the belly and gear heights of the
type's performance row, so that a parked aircraft stands on its wheels.

    python3 data/models/make_aircraft.py
"""
import math
import os

from make_sources import Mesh, Sidecar, ring, colours, skin, stamp, write_db

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = "# written by make_aircraft.py\n"


def restamp(path):
    stamp(path, HEADER)


def write_mesh(m, path):
    m.write(path)
    restamp(path)


def write_sidecar(sc, path):
    sc.write(path)
    restamp(path)


def convex_hull(points):
    pts = sorted(set(points))
    if len(pts) < 3:
        return pts

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


# Target classes (root face group ids): how damage and the kill tally treat the type until a
# mission's class opcode says otherwise.
FIGHTER, ADVANCED, BOMBER, CIVIL = 52, 53, 54, 20

# Performance values 4 and 5 (gear and belly height) of each type, world units.
HEIGHTS = {
    "F16C": (600, 170), "MG21": (560, 300), "MG27": (970, 470), "SU27": (750, 360),
    "F111": (950, 300), "MG23": (970, 350), "F14D": (840, 600), "A10A": (920, 540),
    "F117": (950, 360), "DRNE": (570, 350), "E2CA": (790, 470), "C5BA": (2240, 2000),
    "B52G": (1500, 890), "TU20": (1200, 600), "B727": (1960, 680), "DC10": (1960, 680),
    "AWAC": (1690, 900), "B2AA": (930, 320),
}

# Performance values 1..3 (the gun's place on the model, world units) of the types with a gun.
GUNS = {
    "F16C": (170, 120, 2600), "MG21": (0, 130, 2870), "MG27": (120, 360, 0), "SU27": (0, 280, 3440),
    "F111": (120, 360, 0), "MG23": (-90, 360, 2450), "F14D": (-160, -250, 3180), "A10A": (0, -300, 3240),
}

FIGHTER_NOSE = [(0.5, 0.0), (0.43, 0.35), (0.33, 0.75), (0.2, 1.0), (-0.3, 1.0), (-0.44, 0.85), (-0.5, 0.7)]
LINER_NOSE = [(0.5, 0.0), (0.485, 0.5), (0.46, 0.8), (0.41, 1.0), (-0.28, 1.0), (-0.42, 0.6), (-0.5, 0.15)]
BOMBER_NOSE = [(0.5, 0.0), (0.47, 0.45), (0.42, 0.8), (0.35, 1.0), (-0.3, 1.0), (-0.44, 0.6), (-0.5, 0.25)]

# Each type: kind, colours, fuselage length and radius (feet), nose profile, wing
# (semi-span, root chord, tip chord, sweep of the tip's leading edge behind the root's, root
# leading edge z, height as a fraction of the radius), tail (kind, fin height, fin root chord,
# stabiliser semi-span), engines (kind and places), seat, stores, hook, extras.
TYPES = {
    "F16C": dict(cls=FIGHTER, body=(150, 160, 170), length=49, radius=2.6, nose=FIGHTER_NOSE,
                 wing=(15.5, 15, 3.5, 11, 4, 0.0), tail=("single", 10, 11, 9), engines=("tail", [0]),
                 seat=True, stores=True, canopy=True, intake="chin", gun=True),
    "MG21": dict(cls=FIGHTER, body=(175, 180, 170), length=46, radius=2.2, nose=FIGHTER_NOSE,
                 wing=(11.8, 15, 1.5, 13, 2, 0.0), tail=("single", 9, 10, 7), engines=("tail", [0]),
                 seat=True, stores=True, canopy=True, intake="nose", gun=True),
    "MG27": dict(cls=FIGHTER, body=(110, 125, 95), length=56, radius=2.8, nose=FIGHTER_NOSE,
                 wing=(22, 16, 5, 9, 3, 0.2), tail=("single", 11, 12, 11), engines=("tail", [0]),
                 seat=True, stores=True, canopy=True, intake="chin", gun=True),
    "SU27": dict(cls=ADVANCED, body=(165, 180, 195), length=72, radius=2.9, nose=FIGHTER_NOSE,
                 wing=(24, 22, 5, 17, 4, 0.1), tail=("twin", 12, 12, 15), engines=("tail", [-2.6, 2.6]),
                 seat=True, stores=True, canopy=True, intake="under", gun=True),
    "F111": dict(cls=BOMBER, body=(120, 125, 110), length=73, radius=3.4, nose=FIGHTER_NOSE,
                 wing=(26, 18, 5, 20, 8, 0.6), tail=("single", 14, 18, 14), engines=("tail", [-2.2, 2.2]),
                 seat=True, stores=True, canopy=True, intake="side", gun=False),
    "MG23": dict(cls=FIGHTER, body=(120, 135, 110), length=54, radius=2.7, nose=FIGHTER_NOSE,
                 wing=(18.5, 17, 5, 14, 2, 0.6), tail=("single", 12, 14, 10), engines=("tail", [0]),
                 seat=True, stores=True, canopy=True, intake="side", gun=True),
    "F14D": dict(cls=ADVANCED, body=(160, 170, 175), length=62, radius=3.0, nose=FIGHTER_NOSE,
                 wing=(26, 16, 5, 18, 4, 0.4), tail=("twin", 11, 12, 16), engines=("tail", [-3.8, 3.8]),
                 seat=True, stores=True, canopy=True, intake="side", gun=True, hook=True, glove=True),
    "A10A": dict(cls=FIGHTER, body=(110, 115, 105), length=53, radius=2.6, nose=BOMBER_NOSE,
                 wing=(28.5, 10, 6, 1, 0, -0.4), tail=("twinend", 9, 8, 10),
                 engines=("rearpods", [(-4.2, 3.0, -10), (4.2, 3.0, -10)], 2.1, 10),
                 seat=True, stores=True, canopy=True, gun=True),
    "F117": dict(cls=ADVANCED, body=(35, 35, 40), length=66, radius=3.6, nose=FIGHTER_NOSE,
                 wing=(21.5, 32, 3, 34, 14, 0.0), tail=("vee", 10, 10, 0), engines=("slot", [-2.2, 2.2]),
                 seat=True, stores=True, canopy=True, facets=True),
    "DRNE": dict(cls=FIGHTER, body=(220, 90, 40), length=23, radius=1.3, nose=FIGHTER_NOSE,
                 wing=(8.5, 5, 2.5, 2.5, -1, 0.3), tail=("single", 4, 4, 4), engines=("tail", [0]),
                 seat=False, stores=False, canopy=False),
    "E2CA": dict(cls=BOMBER, body=(215, 215, 210), length=57, radius=3.4, nose=BOMBER_NOSE,
                 wing=(40, 11, 6, 2, 4, 0.9), tail=("quad", 10, 7, 13),
                 engines=("props", [(-10, 2.0, 5), (10, 2.0, 5)], 2.0, 14),
                 seat=False, stores=False, canopy=True, dome=(-6, 4.0, 12), hook=True),
    "C5BA": dict(cls=BOMBER, body=(150, 155, 150), length=247, radius=12.5, nose=LINER_NOSE,
                 wing=(111, 45, 16, 40, 30, 0.8), tail=("T", 40, 40, 34),
                 engines=("pods", [(-42, -2.5, 12), (-75, -2.5, 0), (42, -2.5, 12), (75, -2.5, 0)], 4.3, 26),
                 seat=False, stores=False, canopy=False),
    "B52G": dict(cls=BOMBER, body=(165, 170, 160), length=157, radius=6.0, nose=BOMBER_NOSE,
                 wing=(92, 44, 14, 52, 22, 0.8), tail=("single", 38, 36, 26),
                 engines=("pods", [(-30, -4.0, 10), (-58, -4.0, -7), (30, -4.0, 10), (58, -4.0, -7)], 3.0, 20),
                 seat=True, stores=True, canopy=False),
    "TU20": dict(cls=BOMBER, body=(185, 190, 190), length=151, radius=5.5, nose=BOMBER_NOSE,
                 wing=(82, 36, 12, 45, 22, 0.0), tail=("single", 30, 30, 24),
                 engines=("props", [(-25, 0.5, 18), (-52, 0.5, 3), (25, 0.5, 18), (52, 0.5, 3)], 2.6, 28),
                 seat=False, stores=False, canopy=False),
    "B727": dict(cls=CIVIL, body=(235, 235, 235), length=153, radius=6.2, nose=LINER_NOSE,
                 wing=(54, 30, 9, 30, 18, -0.6), tail=("T", 24, 26, 19),
                 engines=("rear3", [(-8, 2.5, -50), (8, 2.5, -50)], 2.6, 18),
                 seat=False, stores=False, canopy=False, livery=(200, 40, 40)),
    "DC10": dict(cls=CIVIL, body=(240, 240, 240), length=182, radius=9.8, nose=LINER_NOSE,
                 wing=(82, 38, 12, 38, 22, -0.6), tail=("fin3", 30, 32, 34),
                 engines=("pods", [(-30, -6.5, 20), (30, -6.5, 20)], 4.3, 22),
                 seat=False, stores=False, canopy=False, livery=(40, 70, 170)),
    "AWAC": dict(cls=BOMBER, body=(200, 200, 205), length=153, radius=6.3, nose=LINER_NOSE,
                 wing=(72, 32, 10, 36, 18, -0.6), tail=("single", 30, 28, 22),
                 engines=("pods", [(-24, -4.0, 12), (-46, -4.0, 0), (24, -4.0, 12), (46, -4.0, 0)], 2.4, 15),
                 seat=False, stores=False, canopy=False, dome=(-30, 15.0, 11)),
    "B2AA": dict(cls=ADVANCED, body=(70, 72, 78), length=69, radius=5.0, nose=BOMBER_NOSE,
                 wing=(86, 45, 8, 60, 18, 0.0), tail=("none", 0, 0, 0), engines=("slot", [-7, 7]),
                 seat=True, stores=True, canopy=False, flying_wing=True),
}

DARK = (60, 62, 66)
# The loader drapes a model stored below this height over the terrain (every vertex under it is
# moved to the ground). The aircraft's models are placed by the simulation itself, so they are
# stored just above it and keep their shape.
ABOVE_DRAPE = 12
CANOPY = (40, 60, 80)
FLAME = (255, 170, 60, 200)


class Aircraft:
    """The geometry of one type, worked out once and drawn into the main and detailed models."""

    def __init__(self, name, t):
        self.name, self.t = name, t
        gear, belly = HEIGHTS[name]
        self.L, self.r = float(t["length"]), float(t["radius"])
        self.belly = (belly + 120) / 120.0
        self.wheel = (gear + 120) / 120.0
        # Fuselage centre line: its lowest point at the belly height (the faceted section's
        # flat bottom lies at 0.6 of the radius, the flying wing's centre body at 0.5).
        bottom = 0.6 if t.get("facets") else 0.5 if t.get("flying_wing") else 1.0
        self.cy = -self.belly + bottom * self.r
        span, root, tip, sweep, zle, yfrac = t["wing"]
        self.span, self.root, self.tip, self.sweep, self.zle = span, root, tip, sweep, zle
        self.wy = self.cy + yfrac * self.r
        self.nose = self.L / 2
        self.tailz = -self.L / 2

    def wing_outline(self, side):
        """Wing from the fuselage side (x) to the tip, convex, in order."""
        x0 = 0.0 if self.t.get("flying_wing") else self.r * 0.8
        pts = [(x0, self.zle), (self.span, self.zle - self.sweep), (self.span, self.zle - self.sweep - self.tip),
               (x0, self.zle - self.root)]
        pts = [(side * x, z) for x, z in pts]
        return pts if side > 0 else list(reversed(pts))

    # ------------------------------------------------------------------ structure

    def fuselage(self, m, detailed):
        t, n = self.t, (8 if detailed else 6)
        if t.get("flying_wing"):
            # The centre body: a flattened hump over the wing's middle.
            rings_ = [[(0, self.wy, self.nose)]]
            for z, rr in ((0.35, 0.5), (0.15, 1.0), (-0.2, 0.8), (-0.42, 0.35)):
                rings_.append(ring(0, self.wy + 0.2 * self.r, z * self.L, self.r * 2.4 * rr, self.r * 0.7 * rr, n, math.pi / n))
            m.loft("hull", rings_)
            return
        rings_ = []
        facets = t.get("facets")
        for fz, fr in t["nose"]:
            z, rr = fz * self.L, fr * self.r
            if rr == 0:
                rings_.append([(0, self.cy, z)])
            elif facets:
                # A diamond section with a flat belly: the faceted look.
                rings_.append([(rr * 1.3, self.cy - 0.3 * rr, z), (0, self.cy + rr, z), (-rr * 1.3, self.cy - 0.3 * rr, z),
                               (0, self.cy - 0.6 * rr, z)])
            else:
                rings_.append(ring(0, self.cy, z, rr, rr * 0.95, n, math.pi / n))
        m.loft("hull", rings_)

    def wings(self, m):
        for side, g in ((-1, "wingl"), (1, "wingr")):
            thick = 0.35 if self.L < 80 else 1.2
            if self.t.get("flying_wing"):
                thick = 2.2
            m.slab(g, self.wing_outline(side), self.wy - thick / 2, self.wy + thick / 2)
        if self.t.get("glove"):
            for side in (-1, 1):
                m.slab("wingl" if side < 0 else "wingr",
                       [(side * self.r * 0.8, self.zle + 8), (side * self.r * 2.2, self.zle + 2),
                        (side * self.r * 2.2, self.zle - 6), (side * self.r * 0.8, self.zle - 6)][::side],
                       self.wy - 0.3, self.wy + 0.3)

    def tails(self, m, detailed):
        kind, h, chord, stab = self.t["tail"]
        if kind == "none":
            return
        zt = self.tailz + 1.0
        top = self.cy + self.r * 0.5
        fins = []
        if kind in ("single", "T", "fin3"):
            fins = [(0.0, 0.0)]
        elif kind == "twin":
            fins = [(-self.r * 1.1, 0.0), (self.r * 1.1, 0.0)]
        elif kind == "vee":
            fins = [(-self.r * 0.9, 0.0), (self.r * 0.9, 0.0)]
        elif kind == "twinend":
            fins = [(-stab, 0.0), (stab, 0.0)]
        elif kind == "quad":
            fins = [(-stab, 0.0), (stab, 0.0), (-stab * 0.45, 0.0), (stab * 0.45, 0.0)]
        for fx, _ in fins:
            base = top if kind not in ("twinend", "quad") else self.cy + self.r * 0.4
            hh = h if kind != "quad" else h * 0.8
            outline = [(zt + chord, base), (zt, base), (zt + chord * 0.25, base + hh), (zt + chord * 0.5, base + hh)]
            if kind == "fin3":
                # The fin's root carries the third engine.
                outline = [(zt + chord, base), (zt, base), (zt + chord * 0.2, base + hh), (zt + chord * 0.45, base + hh)]
            w = 0.3 if self.L < 80 else 0.8
            m.fin("fin", outline, fx - w, fx + w)
        # Horizontal tail: the stabilators on the detailed model, plain structure on the main one.
        if kind == "T":
            sy = top + h
        elif kind in ("twinend", "quad"):
            sy = self.cy + self.r * 0.4
        else:
            sy = self.cy + (0.1 if self.L < 80 else 0.3) * self.r
        if kind == "vee":
            return
        zs = self.tailz + chord * 0.1
        sc = chord * 0.7
        for side, g in ((-1, "stabl"), (1, "stabr")):
            x0 = self.r * 0.6 if kind not in ("T", "twinend", "quad") else 0.3
            if kind in ("twinend", "quad"):
                x0 = 0.0
            outline = [(side * x0, zs + sc), (side * stab, zs + sc * 0.35), (side * stab, zs), (side * x0, zs)]
            outline = outline if side > 0 else list(reversed(outline))
            m.slab(g if detailed else "hull", outline, sy - 0.15, sy + 0.15)

    def engines(self, m, detailed):
        kind = self.t["engines"][0]
        places = self.t["engines"][1]
        if kind in ("tail", "slot"):
            for x in places:
                side = -1 if x < 0 else 1
                rr = self.r * (0.45 if len(places) > 1 else 0.6)
                if kind == "slot":
                    # Buried engines: flat slot exhausts on the upper surface of the tail.
                    z0 = self.tailz + 2.0 if not self.t.get("flying_wing") else -self.L * 0.25
                    y0 = self.cy + self.r * 0.1 if not self.t.get("flying_wing") else self.wy + 1.2
                    g = "l" if x < 0 else "r"
                    if detailed:
                        m.slab("exhaust" + g, [(x - 1.2, z0 + 0.8), (x + 1.2, z0 + 0.8), (x + 1.2, z0), (x - 1.2, z0)],
                               y0, y0 + 0.4)
                    m.loft("flame" + g, [ring(x, y0 + 0.2, z0, 1.0, 0.2, 6), [(x, y0 + 0.2, z0 - 6)]])
                    continue
                z0 = self.tailz
                y0 = self.cy
                if detailed and x == 0:
                    # One engine: its nozzle (104) and the nozzle's inner ring (105).
                    m.loft("exhaustl", [ring(x, y0, z0 + 0.5, rr, rr, 6), ring(x, y0, z0 - 1.0, rr * 0.85, rr * 0.85, 6)])
                    m.loft("exhaustr", [ring(x, y0 - 0.01, z0 + 0.2, rr * 0.7, rr * 0.7, 6),
                                        ring(x, y0 - 0.01, z0 - 0.9, rr * 0.7, rr * 0.7, 6)], caps=False)
                elif detailed:
                    m.loft("exhaustl" if side < 0 else "exhaustr",
                           [ring(x, y0, z0 + 0.5, rr, rr, 6), ring(x, y0, z0 - 1.0, rr * 0.85, rr * 0.85, 6)])
                if x == 0:
                    # One engine: its flame feeds both flame groups (left half, right half).
                    m.loft("flamel", [ring(-0.01, y0, z0 - 1.1, rr * 0.7, rr * 0.7, 6), [(-0.01, y0, z0 - 9)]])
                    m.loft("flamer", [ring(0.01, y0 - 0.01, z0 - 1.2, rr * 0.5, rr * 0.5, 6), [(0.01, y0, z0 - 7)]])
                else:
                    m.loft("flamel" if side < 0 else "flamer",
                           [ring(x, y0, z0 - 1.1, rr * 0.7, rr * 0.7, 6), [(x, y0, z0 - 9)]])
            return
        radius, length = self.t["engines"][2], self.t["engines"][3]
        # Pod places: heights are given from the wing for wing pods, from the fuselage centre
        # line for pods on the rear fuselage; kept here as (x, height, z).
        base = self.wy if kind in ("pods", "props") else self.cy
        pods = [(px, base + py, pz) for px, py, pz in places]
        if kind == "rear3":
            # The third engine on top of the rear fuselage, below the fin.
            pods.append((0.0, self.cy + self.r + 1.6, -self.L * 0.5 + length * 0.6))
        if self.t["tail"][0] == "fin3":
            # The third engine in the root of the fin.
            pods.append((0.0, self.cy + self.r + 3.5, self.tailz + self.t["tail"][2] * 0.4))
        for px, y, pz in pods:
            py = y - self.wy
            side = -1 if px < 0 else 1
            nn = 8 if detailed else 6
            front, back = pz + length / 2, pz - length / 2
            if kind == "props":
                # A turboprop nacelle under (or on) the wing, its spinner and the propeller disc.
                m.loft("pods", [ring(px, y, front, radius * 0.8, radius * 0.8, nn), ring(px, y, front - length * 0.3, radius, radius, nn),
                                ring(px, y, back, radius * 0.5, radius * 0.5, nn)])
                m.loft("spinner", [[(px, y, front + 2.2)], ring(px, y, front, radius * 0.5, radius * 0.5, 6)], caps=False)
                disc = [m.vert(p) for p in ring(px, y, front + 0.8, radius * 3.2, radius * 3.2, 10)]
                m.face_toward("prop", disc, (0, 0, 1))
                if detailed:
                    m.loft("exhaustl" if side < 0 else "exhaustr",
                           [ring(px, y, back, radius * 0.4, radius * 0.4, 6), ring(px, y, back - 0.8, radius * 0.35, radius * 0.35, 6)])
                m.loft("flamel" if side < 0 else "flamer",
                       [ring(px, y, back - 0.9, radius * 0.3, radius * 0.3, 6), [(px, y, back - 5)]])
                continue
            m.loft("pods", [ring(px, y, front, radius * 0.85, radius * 0.85, nn), ring(px, y, front - length * 0.2, radius, radius, nn),
                            ring(px, y, back + length * 0.2, radius * 0.9, radius * 0.9, nn), ring(px, y, back, radius * 0.6, radius * 0.6, nn)])
            if kind == "pods" and py < 0:
                # Pylon up to the wing.
                m.box("pods", (px - 0.3, y + radius * 0.8, pz - length * 0.2), (px + 0.3, self.wy, pz + length * 0.3))
            elif kind in ("rearpods", "rear3") and px != 0:
                # Stub pylon across to the fuselage side.
                x0, x1 = sorted((px - side * radius * 0.9, side * self.r * 0.7))
                m.box("pods", (x0, y - 0.3, pz - length * 0.15), (x1, y + 0.3, pz + length * 0.15))
            if detailed:
                m.loft("exhaustl" if side < 0 or px == 0 else "exhaustr",
                       [ring(px, y, back + 0.3, radius * 0.6, radius * 0.6, 6), ring(px, y, back - 0.8, radius * 0.5, radius * 0.5, 6)])
            m.loft("flamel" if side < 0 or px == 0 else "flamer",
                   [ring(px, y, back - 0.9, radius * 0.4, radius * 0.4, 6), [(px, y, back - radius * 3)]])

    def intakes(self, m):
        kind = self.t.get("intake")
        if kind == "chin":
            m.box("hull", (-self.r * 0.5, self.cy - self.r * 1.25, self.L * 0.05), (self.r * 0.5, self.cy - self.r * 0.6, self.L * 0.18))
        elif kind in ("side", "under"):
            for side in (-1, 1):
                x0 = side * self.r * (0.75 if kind == "side" else 0.5)
                x1 = side * self.r * (1.35 if kind == "side" else 1.3)
                y0 = self.cy - self.r * (0.7 if kind == "side" else 1.3)
                y1 = self.cy + self.r * (0.3 if kind == "side" else -0.4)
                m.box("hull", (min(x0, x1), y0, -self.L * 0.1), (max(x0, x1), y1, self.L * 0.15))

    def dome(self, m):
        dz, dy, dr = self.t["dome"]
        top = self.cy + self.r
        m.box("hull", (-0.4, top - 0.2, dz - dr * 0.3), (0.4, top + dy - dr * 0.1, dz + dr * 0.3))
        y = top + dy

        def flat(yy, rr):  # a horizontal ring of 12 points
            return [(rr * math.cos(2 * math.pi * i / 12), yy, dz + rr * math.sin(2 * math.pi * i / 12)) for i in range(12)]

        m.loft("dome", [flat(y - dr * 0.12, dr * 0.9), flat(y, dr), flat(y + dr * 0.12, dr * 0.9)])

    def canopy(self, m):
        if not self.t.get("canopy"):
            return
        if self.t.get("flying_wing") or self.L > 80:
            return
        top = self.cy + self.r * (0.9 if not self.t.get("facets") else 0.95)
        z0 = self.L * 0.3
        w = self.r * 0.55
        m.loft("canopy", [ring(0, top, z0, w * 0.3, w * 0.2, 4, half=True), ring(0, top, z0 - self.r * 1.3, w, w * 1.1, 4, half=True),
                          ring(0, top, z0 - self.r * 3.0, w * 0.8, w * 0.7, 4, half=True)])

    def cockpit_windows(self, m):
        """Flight deck windows of the large types (part of the structure: no canopy to show)."""
        if self.L <= 80 or self.t.get("flying_wing"):
            if self.t.get("flying_wing"):
                z = self.L * 0.36
                y = self.wy + self.r * 0.55
                q = [m.vert((1.6, y, z)), m.vert((-1.6, y, z)), m.vert((-1.4, y + 0.3, z - 2.0)), m.vert((1.4, y + 0.3, z - 2.0))]
                m.face_toward("windows", q, (0, 1, 0.3))
            return
        z = self.L * 0.44
        zf = self.L * 0.5 - z
        rr = self.r * 0.78
        y = self.cy + self.r * 0.35
        q = [m.vert((rr * 0.8, y, z)), m.vert((-rr * 0.8, y, z)), m.vert((-rr * 0.6, y + self.r * 0.25, z - zf * 0.5)),
             m.vert((rr * 0.6, y + self.r * 0.25, z - zf * 0.5))]
        m.face_toward("windows", q, (0, 0.5, 1))

    # ------------------------------------------------------------------ marker groups

    def lights(self, m):
        tipz = self.zle - self.sweep - self.tip * 0.5
        for side, g in ((-1, "navred"), (1, "navgreen")):
            x = side * (self.span + 0.2)
            a, b, c = m.vert((x, self.wy, tipz + 0.6)), m.vert((x, self.wy, tipz - 0.6)), m.vert((x, self.wy + 0.4, tipz))
            m.face_toward(g, [a, b, c], (side, 0, 0))

    def brakes(self, m):
        if self.L > 80:
            # Spoilers on the upper wing surfaces.
            for side, g in ((-1, "brakel"), (1, "braker")):
                xa, xb = side * self.span * 0.25, side * self.span * 0.45
                zc = self.zle - self.root * 0.55 - self.sweep * 0.35
                top = self.wy + (1.2 if not self.t.get("flying_wing") else 2.2) / 2
                m.slab(g, sorted_outline([(xa, zc + 3), (xb, zc + 3 - self.sweep * 0.2), (xb, zc - self.sweep * 0.2), (xa, zc)]),
                       top, top + 0.3)
            return
        for side, g in ((-1, "brakel"), (1, "braker")):
            x0, x1 = sorted((side * self.r * 0.15, side * self.r * 0.6))
            zc = self.tailz + self.L * 0.22
            y = self.cy + self.r * 0.9
            m.slab(g, [(x0, zc + 1.8), (x1, zc + 1.8), (x1, zc - 1.8), (x0, zc - 1.8)], y, y + 0.2)

    def hook(self, m):
        if self.t.get("hook"):
            y = self.cy - self.r * 0.8
            m.box("hook", (-0.15, y - 0.4, self.tailz + 1), (0.15, y, self.tailz + 8))

    def probe_and_gun(self, m):
        # 118: refuelling probe or receptacle; 119: gun port (or a blister where there is no gun).
        x = self.r * 0.6
        y = self.cy + self.r * 0.8
        z = self.L * 0.35
        m.box("probe", (x, y, z - 4), (x + 0.3, y + 0.3, z))
        gun = GUNS.get(self.name)
        gx, gy, gz = (c / 120.0 for c in gun) if gun else (0, 0, 0)
        if gun and gz > 0 and gz < self.nose * 0.9 and abs(gx) <= self.r * 1.2 and abs(gy - self.cy) <= self.r:
            # The muzzle where the rounds leave (the gun offset of the performance row), where
            # that lies on this fuselage.
            m.box("gunport", (gx - 0.25, gy - 0.25, gz - 1.5), (gx + 0.25, gy + 0.25, gz))
            return
        gx = -self.r * 0.9
        gz = self.L * 0.25
        m.box("gunport", (gx - 0.3, self.cy - 0.2, gz - 1.5), (gx, self.cy + 0.2, gz))

    def attach(self, m):
        """Nine attach points, stations 1..4 and 6..9 across the span, left first, then 10."""
        if not self.t.get("stores"):
            return
        sy = self.wy - 0.5
        xs = [-0.7, -0.5, -0.32, -0.15, 0.15, 0.32, 0.5, 0.7]
        pts = [(f * self.span, self.zle - self.root * 0.45 - abs(f) * self.sweep) for f in xs] + [(0, self.L * 0.05)]
        if self.t.get("flying_wing") or self.t["cls"] == BOMBER and self.L > 80:
            # Bomb bay stations along the keel for the big bombers.
            pts = [(f * self.span * 0.5, self.zle - self.root * 0.45 - abs(f) * self.sweep * 0.5) for f in xs] + [(0, 0)]
        for k in range(0, 9, 3):
            # The middle point of each triple sits a little forward so that no triple is in line.
            tri = [m.vert((x, sy - 0.05 * i, z + (1.0 if i == 1 else 0.0))) for i, (x, z) in enumerate(pts[k:k + 3])]
            m.face_toward("attach", tri, (0, -1, 0))

    def store_boxes(self, m):
        if not self.t.get("stores"):
            return
        size = max(1.0, self.L / 50)
        for s in range(10):
            f = -0.7 + s * (1.4 / 9)
            x = f * self.span * (0.5 if self.L > 80 else 1.0)
            zc = self.zle - self.root * 0.45 - abs(f) * self.sweep * (0.5 if self.L > 80 else 1.0)
            for k in range(2):
                z = zc - k * 2.6 * size
                y = self.wy - 1.0 * size
                m.box("store%d" % (140 + 2 * s + k), (x - 0.4 * size, y - 0.8 * size, z - 1.1 * size),
                      (x + 0.4 * size, y, z + 1.1 * size))

    def gear(self, m):
        wb = -self.wheel
        nz = self.L * (0.33 if not self.t.get("flying_wing") else 0.2)
        ny = self.cy - self.r * 0.8 if not self.t.get("flying_wing") else self.wy - 1
        big = self.L > 80
        w = 0.4 if not big else 1.0
        m.box("gearnose", (-w * 0.3, wb + w * 1.4, nz - 0.3), (w * 0.3, ny, nz + 0.3))
        m.box("gearnose", (-w, wb, nz - w * 1.2), (w, wb + w * 1.4, nz + w * 1.2))
        mz = self.zle - self.root * 0.7 if not big else -self.L * 0.05
        mx = max(self.r * 0.9, self.span * 0.16) if not big else self.r * 0.9
        if self.t.get("flying_wing"):
            mx, mz = self.span * 0.2, -self.L * 0.1
        for side, g in ((-1, "gearleft"), (1, "gearright")):
            x = side * mx
            top = self.wy if not big else self.cy - self.r * 0.6
            m.box(g, (x - 0.3 * w, wb + 1.2 * w, mz - 0.3), (x + 0.3 * w, top, mz + 0.3))
            m.box(g, (x - w * 1.3, wb, mz - w * 1.4), (x + w * 1.3, wb + 1.4 * w, mz + w * 1.4))
            if big:
                m.box(g, (x - w * 1.3, wb, mz - w * 4.4), (x + w * 1.3, wb + 1.4 * w, mz - w * 1.6))
            d0, d1 = sorted((x + side * 0.4 * w, x + side * 2.0 * w))
            dy = (self.cy - self.r * 0.7) if not big else (self.cy - self.r * 0.75)
            m.slab("doors", [(d0, mz + 2 * w), (d1, mz + 2 * w), (d1, mz - 3 * w), (d0, mz - 3 * w)], dy - 0.4, dy)

    def trailing_edge(self, x):
        x0 = 0.0 if self.t.get("flying_wing") else self.r * 0.8
        f = (abs(x) - x0) / max(self.span - x0, 1.0)
        return (self.zle - self.root) + f * (self.root - self.sweep - self.tip)

    def flaps(self, m):
        ch = max(1.5, self.root * 0.12)
        for side, g in ((-1, "flapl"), (1, "flapr")):
            xa = side * (self.r * 1.0 if not self.t.get("flying_wing") else self.r * 2.6)
            xb = side * self.span * 0.5
            za, zb = self.trailing_edge(xa), self.trailing_edge(xb)
            outline = [(xa, za), (xb, zb), (xb, zb - ch), (xa, za - ch)]
            m.slab(g, sorted_outline(outline), self.wy - 0.25, self.wy + 0.2)

    def side_number(self, m):
        if self.t.get("flying_wing"):
            z0, y0, y1, x = self.L * 0.2, self.wy + 0.4, self.wy + 1.4, -self.r * 1.0
            for k, g in enumerate(("numtens", "numunits")):
                zz = z0 - k * 1.8
                q = [m.vert((x, y0, zz)), m.vert((x, y0, zz - 1.5)), m.vert((x, y1, zz - 1.5)), m.vert((x, y1, zz))]
                m.face_toward(g, q, (-1, 0, 0))
            return
        size = max(1.4, self.r * 0.5)
        z0 = self.L * (0.28 if self.L < 80 else 0.36)
        x = -self.r * 1.02
        for k, g in enumerate(("numtens", "numunits")):
            zz = z0 - k * size * 1.2
            q = [m.vert((x, self.cy - size * 0.5, zz)), m.vert((x, self.cy - size * 0.5, zz - size)),
                 m.vert((x, self.cy + size * 0.5, zz - size)), m.vert((x, self.cy + size * 0.5, zz))]
            m.face_toward(g, q, (-1, 0, 0))

    def build(self, detailed):
        m = Mesh()
        self.fuselage(m, detailed)
        self.wings(m)
        self.tails(m, detailed)
        self.engines(m, detailed)
        self.intakes(m)
        if self.t.get("dome"):
            self.dome(m)
        self.canopy(m)
        self.cockpit_windows(m)
        self.lights(m)
        self.brakes(m)
        self.hook(m)
        self.probe_and_gun(m)
        self.attach(m)
        if not detailed:
            self.store_boxes(m)
            return m
        self.gear(m)
        self.flaps(m)
        self.side_number(m)
        return m

    def shadow_outline(self):
        pts = [(0.0, self.nose), (0.0, self.tailz)]
        for side in (-1, 1):
            pts += self.wing_outline(side)
            kind, _, chord, stab = self.t["tail"]
            if stab:
                pts += [(side * stab, self.tailz + chord * 0.1), (side * stab, self.tailz + chord * 0.35)]
        return convex_hull(pts)


def sorted_outline(pts):
    """A convex quadrilateral in a consistent order (the slab turns its faces outward itself)."""
    return convex_hull(pts)


GROUPS = {
    "canopy": 120, "exhaustl": 104, "exhaustr": 105, "flamel": 106, "flamer": 107, "navred": 108,
    "navgreen": 109, "brakel": 110, "braker": 111, "hook": 103, "probe": 118, "gunport": 119,
    "attach": 90, "gearnose": 100, "gearleft": 101, "gearright": 102, "doors": 114, "stabl": 112,
    "stabr": 113, "flapl": 123, "flapr": 124, "numtens": 210, "numunits": 211,
}
STRUCTURE = ("hull", "wingl", "wingr", "fin", "pods", "spinner", "dome", "windows")


# The skin of the 3D cards (texture table entries): white paint on the light airliners and
# transports, panelled metal on the others, over the airframe's groups.
SKINNED = ("hull", "wingl", "wingr", "fin", "pods", "stabl", "stabr", "flapl", "flapr", "doors",
           "brakel", "braker", "dome")
PAINT, METAL = 35, 64


def model_sidecar(name, obj, t, faces, detailed, lod_file=None, lod=0, m=None):
    sc = Sidecar(name).add("obj %s" % obj).add("class 8").add("root hull")
    if not detailed:
        sc.add("position 0 %d 0" % ABOVE_DRAPE)
    if lod_file:
        sc.add("lod %d %s" % (lod, lod_file))
    used = sorted({g for g, _ in faces})
    body = t["body"]
    cols = {"hull": body, "wingl": body, "wingr": body, "fin": t.get("livery", body), "pods": body,
            "spinner": DARK, "prop": (90, 90, 90, 110), "dome": (235, 235, 235) if t["body"][0] < 210 else (60, 60, 70),
            "windows": (30, 40, 55), "canopy": CANOPY, "exhaustl": DARK, "exhaustr": DARK, "flamel": FLAME,
            "flamer": FLAME, "navred": (255, 30, 30), "navgreen": (30, 255, 60), "brakel": body, "braker": body,
            "hook": DARK, "probe": DARK, "gunport": DARK, "attach": DARK, "gearnose": DARK, "gearleft": DARK,
            "gearright": DARK, "doors": body, "stabl": body, "stabr": body, "flapl": body, "flapr": body,
            "numtens": (230, 230, 230), "numunits": (230, 230, 230)}
    for g in used:
        if g in STRUCTURE or g == "prop":
            sc.add("group %s %d" % (g, t["cls"]))
        elif g.startswith("store"):
            sc.add("group %s %s" % (g, g[5:]))
            cols[g] = (200, 200, 195)
        else:
            sc.add("group %s %d" % (g, GROUPS[g]))
    colours(sc, {g: c for g, c in cols.items() if g in used})
    for g in ("navred", "navgreen"):
        if g in used:
            sc.add("unlit %s" % g).add("double %s" % g)
    if "prop" in used:
        sc.add("double prop")
    # The thin wing, fin and pylon slabs are kept whole: split by the fuselage's planes they leave slivers
    # too thin for a stored normal.
    for g in ("attach", "numtens", "numunits", "wingl", "wingr", "pods", "fin"):
        if g in used:
            sc.add("whole %s" % g)
    if m is not None:
        entry = PAINT if min(t["body"][:3]) >= 190 else METAL
        skin(sc, m, [(g, entry) for g in SKINNED if g != "dome"] + [("dome", METAL)])
    return sc


def seat_models(folder, name):
    """The ejection seat: seat (101) and rocket (103); its nearer level carries the parachute (102)."""
    for detailed, base in ((False, "seat"), (True, "seath")):
        m = Mesh()
        m.box("seat", (-1, 0, -1), (1, 1.2, 1))
        m.box("seat", (-1, 1.2, -1), (1, 4, -0.6))
        m.loft("rocket", [ring(0, -0.5, -1.4, 0.3, 0.3, 6), ring(0, -0.5, 0.6, 0.3, 0.3, 6)])
        if detailed:
            rr = [[(x, 20 + 3.0 * k, y) for x, y, _ in ring(0, 0, 0, 10 - 3.0 * k, 10 - 3.0 * k, 12)] for k in range(3)]
            m.loft("chute", rr + [[(0, 28.5, 0)]], caps=True)
        write_mesh(m, os.path.join(folder, base + ".obj"))
        sc = Sidecar(name + ("e" if not detailed else "eh")).add("obj %s.obj" % base).add("class 8")
        if not detailed:
            sc.add("position 0 %d 0" % ABOVE_DRAPE)
        sc.add("group seat 101").add("group rocket 103")
        colours(sc, {"seat": (60, 60, 55), "rocket": (120, 120, 120)})
        if detailed:
            sc.add("group chute 102").add("colour chute 240 120 30").add("double chute")
        else:
            sc.add("lod 120000 seath.model")
        write_sidecar(sc, os.path.join(folder, base + ".model"))
    m = Mesh()
    m.face_toward("shadow", [m.vert(p) for p in ((1.5, 0.3, 1.5), (-1.5, 0.3, 1.5), (-1.5, 0.3, -1.5), (1.5, 0.3, -1.5))], (0, 1, 0))
    write_mesh(m, os.path.join(folder, "seatshadow.obj"))
    write_sidecar(Sidecar("~%se" % name).add("obj seatshadow.obj").add("class 8").add("flags unshaded").add("unlit *")
                  .add("colour * 20 20 20 160"), os.path.join(folder, "seatshadow.model"))
    return ["seat.model", "seatshadow.model"]


def wreck_models(folder, name, a):
    t = a.t
    L, r = a.L, a.r
    wrecks = []
    m = Mesh()
    m.loft("piece", [[(0, 0, L * 0.2)], ring(0, 0, L * 0.1, r * 0.8, r * 0.7, 6), ring(0, 0, -L * 0.12, r, r * 0.9, 6)])
    wrecks.append(("a", "wrecka", m, (0, 0, int(L * 0.25 * 120))))
    m = Mesh()
    m.slab("piece", a.wing_outline(1), -0.3, 0.4)
    wrecks.append(("b", "wreckb", m, (int(a.span * 0.4 * 120), 0, 0)))
    m = Mesh()
    kind, h, chord, _ = t["tail"]
    if kind == "none":
        m.slab("piece", [(0, 6), (10, -4), (10, -6), (0, -6)], -0.5, 0.8)
    else:
        m.fin("piece", [(chord * 0.5, 0), (-chord * 0.5, 0), (-chord * 0.3, h), (0, h)], -0.4, 0.4)
    wrecks.append(("c", "wreckc", m, (0, int(r * 60), int(-L * 0.4 * 120))))
    files = []
    for suffix, base, mesh, pos in wrecks:
        pos = (pos[0], max(pos[1], ABOVE_DRAPE), pos[2])
        write_mesh(mesh, os.path.join(folder, base + ".obj"))
        write_sidecar(Sidecar(name + suffix).add("obj %s.obj" % base).add("class 8").add("position %d %d %d" % pos)
                      .add("colour * 60 60 58"), os.path.join(folder, base + ".model"))
        files.append(base + ".model")
    return files


def aircraft(folder, name, t):
    os.makedirs(folder, exist_ok=True)
    a = Aircraft(name, t)
    base = name.lower()
    lod = int(240000 * max(1.0, a.L / 50.0))
    for detailed in (False, True):
        m = a.build(detailed)
        obj = base + ("h" if detailed else "") + ".obj"
        write_mesh(m, os.path.join(folder, obj))
        sc = model_sidecar(name + ("h" if detailed else ""), obj, t, m.faces, detailed,
                           None if detailed else base + "h.model", lod, m)
        write_sidecar(sc, os.path.join(folder, base + ("h" if detailed else "") + ".model"))
    m = Mesh()
    m.face_toward("shadow", [m.vert((x, 0.3, z)) for x, z in a.shadow_outline()], (0, 1, 0))
    write_mesh(m, os.path.join(folder, base + "shadow.obj"))
    write_sidecar(Sidecar("~" + name).add("obj %sshadow.obj" % base).add("class 8").add("flags unshaded").add("unlit *")
                  .add("colour * 20 20 20 160"), os.path.join(folder, base + "shadow.model"))
    files = [base + ".model", base + "shadow.model"]
    if t["seat"]:
        files += seat_models(folder, name)
    files += wreck_models(folder, name, a)
    dbfile = os.path.join(folder, base + ".db")
    write_db(folder, base + ".db", name, files)
    restamp(dbfile)


if __name__ == "__main__":
    for type_name, spec in TYPES.items():
        aircraft(os.path.join(HERE, "aircraft", type_name.lower()), type_name, spec)
