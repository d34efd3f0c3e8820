#!/usr/bin/env python3
"""Writes the OBJ sources, sidecars and database lists of the campaign's target areas: the map
objects of the mission databases "MDB2NN" of the campaign missions that strike a target area of
the theatre (data/missions/careerNN/, NN the campaign mission 01..28).

Campaign mission m (1..28) has the unit table and mission database PDB and MDB 200 + m (PDB201 ..
PDB228; see data/missions/campaign.md).

Each target area stands at its place of the theatre's place table (tools/lib/theatre_places.cpp)
and holds the buildings its mission's units name (BLDGnn and FLOWnn, with the flow stations'
wrecks FLOWann and fires FLOWbnn), with the target class of each as its root group:

    60  strategic target (halls, plants, masts, the dam): rubble and fire; the strategic tally
    48  tactical target (barracks, depots, sheds, huts): rubble and fire; the tactical tally
    49  fuel (tanks, bladders): a fuel fire; the tactical tally
    10  scenery (houses, tracks, mirror fields): no unit, and nothing a bomb can break

Dimensions are feet (x east, y up, z north), offsets from the place.

    python3 data/missions/make_campaign.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "models"))

from make_sources import Mesh, Sidecar, skin, stamp, write_db  # noqa: E402
from make_units import octagon, prism, rect, ship_hull_outline, tapered  # noqa: E402

HEADER = "# written by make_campaign.py\n"

STRATEGIC, TACTICAL, FUEL, SCENERY = 60, 48, 49, 10


def table_number(m):
    """The unit table and mission database number of campaign mission m."""
    return 200 + m


def ft(x):
    return int(round(x * 120))


def level(y, r, n=10):
    return [(r * math.cos(2 * math.pi * i / n), y, r * math.sin(2 * math.pi * i / n)) for i in range(n)]


# ------------------------------------------------------------------------------- the shapes

def shed(m, w, l, h):
    """Walls with a pitched roof along the length (z)."""
    prism(m, rect(-w / 2, -l / 2, w / 2, l / 2), 0, h, "walls")
    tapered(m, "roof", rect(-w / 2, -l / 2, w / 2, l / 2), rect(-w / 8, -l / 2, w / 8, l / 2), h, h + w * 0.25)


def block(m, w, l, h):
    """A flat-roofed block."""
    prism(m, rect(-w / 2, -l / 2, w / 2, l / 2), 0, h, "walls", top="roof")


def tank(m, w, l, h):
    """A round tank with a low domed top."""
    prism(m, octagon(0, 0, w / 2, l / 2), 0, h, "walls")
    tapered(m, "roof", octagon(0, 0, w / 2, l / 2), octagon(0, 0, w / 5, l / 5), h, h + w * 0.12)


def mast(m, w, l, h):
    """A lattice mast: a slim tapering shaft and a platform at the top."""
    tapered(m, "walls", rect(-w / 2, -w / 2, w / 2, w / 2), rect(-w / 6, -w / 6, w / 6, w / 6), 0, h)
    prism(m, rect(-w / 2, -w / 2, w / 2, w / 2), h, h + w / 2, "roof")


def chimney(m, w, l, h):
    """A works building with its tall round chimney at one end."""
    prism(m, rect(-w / 2, -l / 2, w / 2, l / 2), 0, h * 0.3, "walls", top="roof")
    tapered(m, "roof", octagon(0, l / 2 - w / 4, w / 5, w / 5), octagon(0, l / 2 - w / 4, w / 8, w / 8),
            h * 0.3, h)


def dome(m, w, l, h):
    """A reactor: a round wall under a hemispherical dome."""
    r = w / 2
    m.loft("walls", [level(0, r), level(h * 0.55, r), level(h * 0.8, r * 0.8), level(h * 0.95, r * 0.4),
                     [(0, h, 0)]])


def cooling(m, w, l, h):
    """A cooling tower: waisted, open at the top (capped here)."""
    r = w / 2
    m.loft("walls", [level(0, r, 12), level(h * 0.65, r * 0.62, 12), level(h, r * 0.72, 12)])


def dish(m, w, l, h):
    """A dish antenna on its pedestal, facing up and south."""
    prism(m, rect(-w / 6, -w / 6, w / 6, w / 6), 0, h * 0.5, "walls")
    rim = [(w / 2 * math.cos(2 * math.pi * i / 10), h * 0.5 + w * 0.3 + w / 2 * math.sin(2 * math.pi * i / 10) * 0.5,
            -w / 2 * math.sin(2 * math.pi * i / 10) * 0.6) for i in range(10)]
    m.loft("roof", [rim, [(0, h * 0.5 + w * 0.05, w * 0.1)]])


def tents(m, w, l, h):
    """A row of four ridge tents."""
    for k in range(4):
        z = -l / 2 + l / 8 + k * l / 4
        tapered(m, "walls", rect(-w / 2, z - l / 10, w / 2, z + l / 10), rect(-w / 20, z - l / 10, w / 20, z + l / 10),
                0, h)


def hull(m, w, l, h):
    """A ship on its slipway: the hull from the keel blocks up, a low superstructure."""
    prism(m, rect(-w * 0.7, -l * 0.55, w * 0.7, l * 0.55), 0, 4, "roof")
    prism(m, [(x, z) for x, z in ship_hull_outline(l, w)], 4, h, "walls", top="roof")
    prism(m, rect(-w / 4, -l / 4, w / 4, -l / 12), h, h * 1.6, "walls")


def crane(m, w, l, h):
    """A gantry crane: two legs and the bridge across them."""
    for x in (-w / 2, w / 2 - 8):
        prism(m, rect(x, -6, x + 8, 6), 0, h, "walls")
    prism(m, rect(-w / 2 - 10, -8, w / 2 + 10, 8), h, h + 12, "roof")


def wall(m, w, l, h):
    """A dam wall: a long battered wall with its roadway on top."""
    tapered(m, "walls", rect(-w / 2, -l / 2, w / 2, l / 2), rect(-w / 2, -l / 8, w / 2, l / 8), 0, h)


def rocket(m, w, l, h):
    """A rocket on its pad beside the service tower."""
    prism(m, rect(-w, -w, w, w), 0, 8, "roof")
    m.loft("walls", [level(8, w / 4, 8), level(h * 0.8, w / 4, 8), [(0, h, 0)]])
    prism(m, rect(w / 3, -w / 3, w / 3 + w / 3, w / 3), 8, h * 0.9, "walls")


def panels(m, w, l, h):
    """Rows of tilted mirrors."""
    rows, per = 6, 8
    for r in range(rows):
        z = -l / 2 + (r + 0.5) * l / rows
        for c in range(per):
            x = -w / 2 + (c + 0.5) * w / per
            a = [m.vert((x - w / per * 0.4, 2, z - 6)), m.vert((x + w / per * 0.4, 2, z - 6)),
                 m.vert((x + w / per * 0.4, 8, z + 6)), m.vert((x - w / per * 0.4, 8, z + 6))]
            m.face_toward("walls", a, (0, 1, -0.5))


def tracks(m, w, l, h):
    """Rail tracks side by side along z."""
    for k in range(6):
        x = -w / 2 + k * w / 5
        m.face_toward("walls", [m.vert((x - 6, 0.3, -l / 2)), m.vert((x + 6, 0.3, -l / 2)), m.vert((x + 6, 0.3, l / 2)),
                                m.vert((x - 6, 0.3, l / 2))], (0, 1, 0))


def house(m, w, l, h):
    shed(m, w, l, h)


SHAPES = {"shed": shed, "block": block, "tank": tank, "mast": mast, "chimney": chimney, "dome": dome,
          "cooling": cooling, "dish": dish, "tents": tents, "hull": hull, "crane": crane, "wall": wall,
          "rocket": rocket, "panels": panels, "tracks": tracks, "house": house}

# Colours of walls and roofs by what a building is.
COLOURS = {
    "shed": ((150, 95, 70), (90, 70, 60)), "block": ((165, 160, 145), (95, 95, 100)),
    "tank": ((190, 190, 180), (150, 150, 145)), "mast": ((170, 60, 50), (220, 220, 220)),
    "chimney": ((140, 120, 100), (80, 75, 70)), "dome": ((200, 200, 195), (200, 200, 195)),
    "cooling": ((185, 185, 178), (185, 185, 178)), "dish": ((200, 200, 205), (235, 235, 240)),
    "tents": ((105, 115, 70), (105, 115, 70)), "hull": ((95, 100, 110), (120, 118, 110)),
    "crane": ((200, 150, 40), (200, 150, 40)), "wall": ((150, 148, 140), (150, 148, 140)),
    "rocket": ((225, 225, 225), (120, 120, 125)), "panels": ((60, 80, 120), (60, 80, 120)),
    "tracks": ((70, 60, 55), (70, 60, 55)), "house": ((190, 175, 150), (140, 60, 45)),
}


# The 3D cards' pictures of walls and roofs by what a building is: the walls take one of their
# shape's pictures (chosen by the building's name and place, so neighbours differ), the roof its
# one. Brick and plank sheds, a workshop with its doors; office, concrete and glass blocks.
SKINS = {
    "shed": ((103, 107, 108, 116), 114), "block": ((101, 110, 104, 102), 115),
    "tank": ((111,), 115), "house": ((105, 109), 114), "chimney": ((106,), 115),
}


# ------------------------------------------------------------------------------- the writers

def write_model(folder, m, sc, stem):
    obj = os.path.join(folder, stem + ".obj")
    m.write(obj)
    stamp(obj, HEADER)
    sc.lines.insert(1, "obj " + stem + ".obj")
    path = os.path.join(folder, stem + ".model")
    sc.write(path)
    stamp(path, HEADER)
    return stem + ".model"


def building(folder, name, shape, at, size, cls, colour=None):
    """One map object named `name` of `shape` at `at` (world feet), its target class `cls`."""
    m = Mesh()
    SHAPES[shape](m, *size)
    walls, roof = colour or COLOURS[shape]
    groups = sorted({g for g, _ in m.faces})
    sc = Sidecar(name).add("class 8").add("position %d 0 %d" % (ft(at[0]), ft(at[1]))).add("root walls")
    for g in groups:
        sc.add("group %s %d" % (g, cls))
    sc.add("colour walls %d %d %d" % walls)
    if "roof" in groups:
        sc.add("colour roof %d %d %d" % roof)
    if shape in SKINS:
        walls_pictures, roof_picture = SKINS[shape]
        pick = (sum(name.encode()) + int(at[0]) // 50 + int(at[1]) // 50) % len(walls_pictures)
        skin(sc, m, [("walls", walls_pictures[pick]), ("roof", roof_picture)])
    return write_model(folder, m, sc, name.lower())


def flow_station(folder, name, at, size):
    """A flow station FLOWnn (a pumping or transformer station, class 49: it burns) with its wreck
    FLOWann and its fire FLOWbnn, both hidden until it is hit."""
    r, h = size
    nn = name[4:]
    pos = "position %d 0 %d" % (ft(at[0]), ft(at[1]))
    fs = Mesh()
    fs.loft("tank", [level(0, r, 12), level(h, r, 12), level(h * 1.15, r * 0.6, 12)])
    fs.box("pipes", (r, 2, -3), (r * 3, 8, 3))
    files = [write_model(folder, fs, Sidecar(name).add("class 8").add(pos).add("root tank").add("group tank 49")
                         .add("group pipes 49").add("colour tank 200 200 190").add("colour pipes 120 110 100"),
                         name.lower())]
    fw = Mesh()
    fw.loft("wreck", [level(0, r * 1.1, 10), level(h / 6, r * 0.85, 10)])
    files.append(write_model(folder, fw, Sidecar("FLOWa" + nn).add("class 1").add("flags inactive").add(pos)
                             .add("colour wreck 40 36 32"), "flowa" + nn))
    ff = Mesh()
    ff.loft("fire", [level(-2, r * 0.9, 8), level(h * 1.1, r * 0.65, 8), [(0, h * 3, 0)]])
    files.append(write_model(folder, ff, Sidecar("FLOWb" + nn).add("class 1").add("flags inactive unshaded")
                             .add(pos).add("unlit fire").add("double fire").add("colour fire 255 140 30"),
                             "flowb" + nn))
    return files


def target_area(m, place, items):
    """The mission database of campaign mission m: the items around the place (x, z feet)."""
    number = table_number(m)
    folder = os.path.join(HERE, "career%02d" % m)
    os.makedirs(folder, exist_ok=True)
    for f in os.listdir(folder):
        if f.endswith((".obj", ".model", ".db")):
            os.remove(os.path.join(folder, f))
    files = []
    x0, z0 = place
    for item in items:
        name, shape, (dx, dz), size, cls = item[:5]
        colour = item[5] if len(item) > 5 else None
        at = (x0 + dx, z0 + dz)
        if shape == "flow":
            files += flow_station(folder, name, at, size)
        else:
            files.append(building(folder, name, shape, at, size, cls, colour))
    db = "mdb%d.db" % number
    write_db(folder, db, "MDB%d" % number, files, units=True)
    stamp(os.path.join(folder, db), HEADER)


def houses(prefix, spots, size=(40, 60, 22)):
    """Village houses: scenery, no units."""
    return [("%s%02d" % (prefix, i), "house", spot, size, SCENERY) for i, spot in enumerate(spots)]


# ------------------------------------------------------------------------------- the areas

AREAS = {
    # 1 The railyard north of Merrow: engine sheds, warehouses, water tower, fuel tanks, stores.
    1: ((8000, 350200), [
        ("RAILS", "tracks", (-300, 0), (300, 2800, 0), SCENERY),
        ("BLDG01", "shed", (-300, -600), (60, 320, 40), STRATEGIC),
        ("BLDG02", "shed", (-300, -150), (60, 320, 40), STRATEGIC),
        ("BLDG05", "shed", (-80, 500), (120, 200, 35), TACTICAL, ((160, 150, 130), (90, 70, 60))),
        ("BLDG06", "shed", (80, 500), (120, 200, 35), TACTICAL, ((160, 150, 130), (90, 70, 60))),
        ("BLDG09", "mast", (150, -400), (40, 40, 90), TACTICAL, ((120, 120, 125), (120, 120, 125))),
        ("BLDG11", "tank", (250, 0), (70, 70, 40), FUEL),
        ("BLDG12", "tank", (340, 0), (70, 70, 40), FUEL),
        ("BLDG13", "block", (-520, 300), (50, 120, 30), TACTICAL),
        ("BLDG14", "block", (-520, 700), (50, 120, 30), TACTICAL),
        ("BLDG15", "block", (200, 900), (150, 90, 25), TACTICAL),
    ]),
    # 2 The fuel depot near the east coast: eight tanks in rows, the pump house and the loading shed.
    2: ((160400, 358900), [
        ("BLDG00", "block", (0, -450), (80, 60, 25), TACTICAL),
        ("BLDG02", "tank", (-250, -150), (110, 110, 50), FUEL),
        ("BLDG03", "tank", (-80, -150), (110, 110, 50), FUEL),
        ("BLDG04", "tank", (90, -150), (110, 110, 50), FUEL),
        ("BLDG05", "tank", (260, -150), (110, 110, 50), FUEL),
        ("BLDG06", "tank", (-250, 50), (110, 110, 50), FUEL),
        ("BLDG07", "tank", (-80, 50), (110, 110, 50), FUEL),
        ("BLDG08", "tank", (90, 50), (110, 110, 50), FUEL),
        ("BLDG09", "tank", (260, 50), (150, 150, 60), FUEL),
        ("BLDG10", "shed", (0, 350), (70, 240, 30), TACTICAL),
    ]),
    # 4 The solar plant: the mirror field around the receiver tower, the turbine hall, the
    # transformer yards, the control building and the storage tanks.
    4: ((-45500, 392200), [
        ("SOLAR00", "panels", (-900, 0), (700, 1200, 0), SCENERY),
        ("SOLAR01", "panels", (900, 0), (700, 1200, 0), SCENERY),
        ("BLDG00", "mast", (0, 0), (60, 60, 300), STRATEGIC, ((210, 205, 195), (250, 240, 200))),
        ("BLDG04", "block", (0, -400), (160, 100, 50), STRATEGIC),
        ("BLDG26", "block", (-200, -550), (70, 70, 20), STRATEGIC, ((120, 120, 110), (80, 80, 80))),
        ("BLDG27", "block", (200, -550), (70, 70, 20), STRATEGIC, ((120, 120, 110), (80, 80, 80))),
        ("BLDG28", "block", (0, -700), (90, 60, 25), TACTICAL),
        ("BLDG29", "tank", (250, -300), (80, 80, 45), FUEL),
    ]),
    # 5 The railyard at Dunmere: two engine sheds, the goods shed, the coaling crane, fuel.
    5: ((-184600, 340500), [
        ("RAILS", "tracks", (0, 0), (300, 2400, 0), SCENERY),
        ("BLDG00", "shed", (-260, -300), (70, 360, 45), STRATEGIC),
        ("BLDG01", "shed", (-260, 250), (70, 360, 45), STRATEGIC),
        ("BLDG02", "shed", (260, 0), (110, 260, 35), TACTICAL, ((160, 150, 130), (90, 70, 60))),
        ("BLDG03", "crane", (0, 600), (200, 20, 60), TACTICAL),
        ("BLDG04", "tank", (300, -450), (70, 70, 40), FUEL),
        ("BLDG05", "tank", (390, -450), (70, 70, 40), FUEL),
    ]),
    # 6 The communications facility: three masts, the dish, the bunker and its generators.
    6: ((-131800, 433700), [
        ("BLDG00", "mast", (-300, 200), (40, 40, 260), STRATEGIC),
        ("BLDG01", "mast", (300, 200), (40, 40, 260), STRATEGIC),
        ("BLDG02", "mast", (0, 500), (40, 40, 300), STRATEGIC),
        ("BLDG03", "dish", (0, -250), (90, 90, 60), STRATEGIC),
        ("BLDG05", "block", (0, 0), (120, 80, 20), STRATEGIC, ((110, 115, 100), (85, 90, 80))),
        ("BLDG06", "block", (200, -100), (50, 40, 18), TACTICAL),
    ]),
    # 7 The encampment: tent lines, vehicle sheds, the headquarters and the fuel bladder.
    7: ((6900, 429000), [
        ("BLDG01", "tents", (-450, -300), (30, 160, 16), TACTICAL),
        ("BLDG02", "tents", (-350, -300), (30, 160, 16), TACTICAL),
        ("BLDG03", "tents", (-250, -300), (30, 160, 16), TACTICAL),
        ("BLDG04", "tents", (-150, -300), (30, 160, 16), TACTICAL),
        ("BLDG05", "shed", (150, -300), (80, 160, 28), TACTICAL, ((105, 110, 80), (80, 85, 60))),
        ("BLDG06", "shed", (280, -300), (80, 160, 28), TACTICAL, ((105, 110, 80), (80, 85, 60))),
        ("BLDG07", "shed", (150, 0), (80, 160, 28), TACTICAL, ((105, 110, 80), (80, 85, 60))),
        ("BLDG08", "shed", (280, 0), (80, 160, 28), TACTICAL, ((105, 110, 80), (80, 85, 60))),
        ("BLDG11", "tank", (-300, 150), (60, 60, 12), FUEL, ((60, 62, 50), (60, 62, 50))),
        ("BLDG21", "block", (-100, 200), (90, 60, 20), TACTICAL, ((110, 115, 90), (85, 90, 70))),
    ]),
    # 9 Grisby: the garrison's headquarters, its depots and huts among the village houses.
    9: ((-165800, 361000), houses("HOUSE", [(-600, -300), (-520, -150), (-600, 50), (-450, 400), (500, 300),
                                            (620, 120), (560, -350), (-100, 650), (100, 700)]) + [
        ("CHURCH", "chimney", (0, 420), (50, 90, 110), SCENERY, ((200, 195, 185), (90, 85, 80))),
        ("BLDG00", "block", (0, 0), (90, 70, 30), TACTICAL, ((150, 140, 120), (90, 90, 95))),
        ("BLDG01", "shed", (-250, -350), (60, 140, 30), TACTICAL),
        ("BLDG02", "shed", (-130, -350), (60, 140, 30), TACTICAL),
        ("BLDG03", "shed", (-10, -350), (60, 140, 30), TACTICAL),
        ("BLDG05", "shed", (250, -150), (40, 90, 18), TACTICAL, ((110, 115, 80), (80, 85, 60))),
        ("BLDG06", "shed", (330, -150), (40, 90, 18), TACTICAL, ((110, 115, 80), (80, 85, 60))),
        ("BLDG07", "shed", (250, 0), (40, 90, 18), TACTICAL, ((110, 115, 80), (80, 85, 60))),
        ("BLDG08", "shed", (330, 0), (40, 90, 18), TACTICAL, ((110, 115, 80), (80, 85, 60))),
        ("BLDG09", "shed", (250, 150), (40, 90, 18), TACTICAL, ((110, 115, 80), (80, 85, 60))),
        ("BLDG10", "shed", (330, 150), (40, 90, 18), TACTICAL, ((110, 115, 80), (80, 85, 60))),
        ("BLDG13", "tank", (-250, 150), (60, 60, 30), FUEL),
    ]),
    # 10 The supply depot: warehouses, ammunition bunkers and fuel.
    10: ((-235400, 361400), [
        ("BLDG00", "shed", (-200, 0), (120, 400, 45), TACTICAL, ((160, 150, 130), (90, 70, 60))),
        ("BLDG11", "shed", (0, 0), (120, 400, 45), TACTICAL, ((160, 150, 130), (90, 70, 60))),
        ("BLDG13", "block", (300, -300), (60, 60, 15), TACTICAL, ((110, 115, 95), (95, 100, 80))),
        ("BLDG14", "block", (300, -100), (60, 60, 15), TACTICAL, ((110, 115, 95), (95, 100, 80))),
        ("BLDG15", "block", (300, 100), (60, 60, 15), TACTICAL, ((110, 115, 95), (95, 100, 80))),
        ("BLDG28", "tank", (-450, -350), (80, 80, 40), FUEL),
        ("BLDG29", "tank", (-450, -200), (80, 80, 40), FUEL),
        ("BLDG30", "tank", (-450, -50), (80, 80, 40), FUEL),
    ]),
    # 12 The aircraft factory: four assembly halls, the engine and paint shops, the power house,
    # the offices, the delivery hangar and its fuel.
    12: ((-393000, 300800), [
        ("BLDG00", "shed", (-450, -200), (180, 420, 60), STRATEGIC, ((150, 150, 140), (110, 110, 105))),
        ("BLDG01", "shed", (-230, -200), (180, 420, 60), STRATEGIC, ((150, 150, 140), (110, 110, 105))),
        ("BLDG02", "shed", (-10, -200), (180, 420, 60), STRATEGIC, ((150, 150, 140), (110, 110, 105))),
        ("BLDG03", "shed", (210, -200), (180, 420, 60), STRATEGIC, ((150, 150, 140), (110, 110, 105))),
        ("BLDG04", "block", (-350, 250), (140, 120, 45), STRATEGIC),
        ("BLDG05", "block", (-150, 250), (140, 120, 45), STRATEGIC),
        ("BLDG06", "chimney", (100, 300), (80, 140, 180), STRATEGIC),
        ("BLDG07", "block", (400, 300), (120, 60, 35), TACTICAL),
        ("BLDG08", "shed", (500, -250), (200, 200, 55), STRATEGIC, ((140, 140, 135), (100, 100, 100))),
        ("BLDG09", "tank", (550, 100), (80, 80, 40), FUEL),
    ]),
    # 17 Ulmet: the brigade's headquarters, its stores and fuel among the houses.
    17: ((-304400, 197300), houses("HOUSE", [(-550, -250), (-500, 200), (-300, 500), (400, 450), (600, 150),
                                             (550, -300), (0, -600)]) + [
        ("BLDG00", "block", (0, 0), (100, 70, 32), TACTICAL, ((150, 140, 120), (90, 90, 95))),
        ("BLDG03", "shed", (-250, -200), (60, 150, 30), TACTICAL),
        ("BLDG04", "shed", (-250, 0), (60, 150, 30), TACTICAL),
        ("BLDG06", "shed", (-250, 200), (60, 150, 30), TACTICAL),
        ("BLDG27", "tank", (250, -200), (60, 60, 30), FUEL),
        ("BLDG28", "tank", (330, -200), (60, 60, 30), FUEL),
        ("BLDG29", "block", (250, 100), (50, 50, 14), TACTICAL, ((110, 115, 95), (95, 100, 80))),
        ("BLDG30", "block", (330, 100), (50, 50, 14), TACTICAL, ((110, 115, 95), (95, 100, 80))),
    ]),
    # 19 Fennick: the radar station and the three barracks at the edge of the village.
    19: ((-378500, 219200), houses("HOUSE", [(-450, -200), (-400, 150), (-200, 450), (0, 500), (250, 420)]) + [
        ("BLDG01", "dish", (300, -200), (80, 80, 60), TACTICAL),
        ("BLDG07", "shed", (0, -300), (50, 180, 25), TACTICAL, ((110, 115, 80), (80, 85, 60))),
        ("BLDG08", "shed", (100, -300), (50, 180, 25), TACTICAL, ((110, 115, 80), (80, 85, 60))),
        ("BLDG09", "shed", (200, -300), (50, 180, 25), TACTICAL, ((110, 115, 80), (80, 85, 60))),
    ]),
    # 21 The missile site on the north coast: the assembly building, the bunker and the fuel
    # store (the launch trucks are units of the mission).
    21: ((-76100, 669700), [
        ("BLDG00", "shed", (-300, -200), (140, 300, 70), STRATEGIC, ((130, 135, 120), (95, 100, 90))),
        ("BLDG01", "tank", (250, -250), (80, 80, 40), FUEL),
        ("BLDG02", "block", (0, -450), (100, 80, 15), STRATEGIC, ((110, 115, 100), (85, 90, 80))),
    ]),
    # 25 The dam: the wall, the power house below it, the switchyard and two transformer stations.
    25: ((-174800, 518500), [
        ("BLDG00", "wall", (0, 0), (1400, 120, 160), STRATEGIC),
        ("BLDG01", "block", (0, -250), (200, 90, 50), STRATEGIC),
        ("BLDG02", "block", (350, -350), (120, 120, 25), STRATEGIC, ((120, 120, 110), (80, 80, 80))),
        ("FLOW01", "flow", (-300, -300), (35, 40), 17),
        ("FLOW02", "flow", (-200, -380), (35, 40), 17),
    ]),
    # 26 The nuclear plant: two reactors, two cooling towers, the turbine hall, the pump station.
    26: ((-166800, 546300), [
        ("BLDG00", "dome", (-200, 0), (150, 150, 170), STRATEGIC),
        ("BLDG01", "dome", (200, 0), (150, 150, 170), STRATEGIC),
        ("BLDG02", "cooling", (-350, 500), (300, 300, 380), STRATEGIC),
        ("BLDG03", "cooling", (350, 500), (300, 300, 380), STRATEGIC),
        ("BLDG04", "block", (0, -280), (500, 120, 70), STRATEGIC),
        ("FLOW01", "flow", (0, 250), (40, 45), 17),
    ]),
    # 27 The shipyard on the lake: five hulls on their slipways, the fitting hall, the crane and
    # the dock gate.
    27: ((-569000, 465000), [
        ("BLDG00", "hull", (-500, 0), (60, 420, 45), STRATEGIC),
        ("BLDG01", "hull", (-300, 0), (60, 420, 45), STRATEGIC),
        ("BLDG02", "hull", (-100, 0), (60, 420, 45), STRATEGIC),
        ("BLDG03", "hull", (100, 0), (50, 320, 38), STRATEGIC),
        ("BLDG04", "hull", (300, 0), (50, 320, 38), STRATEGIC),
        ("BLDG13", "shed", (600, 100), (180, 400, 70), STRATEGIC, ((140, 140, 135), (100, 100, 100))),
        ("BLDG15", "crane", (-200, 350), (500, 20, 110), TACTICAL),
        ("BLDG18", "block", (-200, -350), (600, 40, 30), STRATEGIC, ((110, 110, 105), (90, 90, 90))),
    ]),
    # 28 The space center: the rocket on its pad, the assembly building, the control centre, the
    # tracking radar and two propellant stations.
    28: ((-42300, 704600), [
        ("BLDG16", "rocket", (0, 600), (60, 60, 340), STRATEGIC),
        ("BLDG12", "block", (-300, -200), (220, 260, 200), STRATEGIC, ((205, 205, 200), (150, 150, 150))),
        ("BLDG14", "block", (300, -300), (160, 90, 35), STRATEGIC),
        ("BLDG15", "dish", (450, 100), (100, 100, 70), STRATEGIC),
        ("FLOW01", "flow", (-200, 650), (35, 50), 17),
        ("FLOW02", "flow", (200, 650), (35, 50), 17),
    ]),
}


if __name__ == "__main__":
    for m, (place, items) in sorted(AREAS.items()):
        target_area(m, place, items)
