#!/usr/bin/env python3
"""Writes the SVG sources of the loadout screen's pictures into this folder.

The SVG files are the sources the build rasterises (data/shell/pictures.txt); they can be edited
in any drawing tool afterwards. This script is how the first versions were made: running it
again rewrites them. The page (216) is the notebook's weapons grid with its row labels, weights
and the stations that cannot carry a row greyed; the display (218) the cockpit display with the
S/V-41's plan; 994 the grey cell of a row the mission forbids; 575-580 the launch labels in their
two blink phases; 199-215, 129 and 220 the store icons on the plan's stations, each store seen
from above, nose up.

    python3 data/shell/pictures/loadout/make_loadout_pictures.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

ROWS = [("A", "EMPTY", 0), ("B", "AIM-9Mx1", 190), ("C", "AIM-9Mx2", 380), ("D", "AIM-120", 350),
        ("E", "AGM-65B", 645), ("F", "AGM-88", 790), ("O", "AGM-62", 1250),
        ("I", "MK-82 LGB", 600), ("K", "MK-83 LGB", 1100), ("M", "MK-84 LGB", 2100),
        ("G", "MK-82 LDx2", 1040), ("J", "MK-83 LDx2", 2130), ("L", "MK-84 LD", 1980),
        ("H", "MK-82 HDx2", 1160), ("N", "CBU-59B", 490), ("P", "B-57", 650),
        ("T", "BLU-107B", 493), ("Q", "EXT FUEL", 2500), ("S", "FLIR", 350)]
ALLOWED = [0x3, 0x1FFFD, 0x37FB1, 0x40009, 0x26C01, 0x9, 0x37FB1, 0x1FFFD, 0x3]

SANS = 'font-family="Liberation Sans, DejaVu Sans, sans-serif" font-weight="bold"'
MONO = 'font-family="Liberation Mono, DejaVu Sans Mono, monospace" font-weight="bold"'
MFD_BACK, MFD_LINE = "#0a140a", "#0e1c0e"
GREEN, BRIGHT, DIM = "#50ff70", "#a0ffb0", "#2a8a3a"


def write(name, width, height, body):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
                f'viewBox="0 0 {width} {height}">\n{body}</svg>\n')


def text(x, y, s, size, fill, anchor="start", font=SANS):
    return (f'<text x="{x}" y="{y}" {font} font-size="{size}" fill="{fill}" '
            f'text-anchor="{anchor}">{s}</text>\n')


def mfd_back(width, height):
    lines = "".join(f'<line x1="0" y1="{y}" x2="{width}" y2="{y}" stroke="{MFD_LINE}"/>'
                    for y in range(0, height, 3))
    return f'<rect width="{width}" height="{height}" fill="{MFD_BACK}"/>\n{lines}\n'


# ---------------------------------------------------------------------------------------------
# The page: 190 x 308 at (436, 148); the grid's first cell at (84, 66) of the page.

def page():
    gx, gy, step = 84, 66, 11
    b = ['<defs><linearGradient id="paper" x1="0" y1="0" x2="1" y2="1">'
         '<stop offset="0" stop-color="#f2ead2"/><stop offset="1" stop-color="#ddd2b2"/>'
         '</linearGradient></defs>\n<rect width="190" height="308" fill="url(#paper)"/>\n']
    b.append('<line x1="14" y1="0" x2="14" y2="308" stroke="#d89090" stroke-width="0.8"/>\n')
    b.append(text(95, 20, "WEAPONS LOADOUT", 12, "#2a2a40", "middle"))
    b.append('<line x1="20" y1="25" x2="170" y2="25" stroke="#2a2a40" stroke-width="1"/>\n')
    b.append(text(133, 42, "STATION", 7, "#34344a", "middle"))
    b.append(text(18, 62, "STORE", 7, "#34344a"))
    b.append(text(81, 62, "LBS", 7, "#34344a", "end"))
    for s in range(9):
        b.append(text(gx + step * s + 5.5, 62, str(s + 1), 7, "#34344a", "middle"))
    # Left and right wings and the centre line over the station numbers.
    b.append(f'<path d="M{gx + 2} 50 L{gx + 48} 50 M{gx + 57} 50 L{gx + 97} 50" stroke="#34344a" '
             f'stroke-width="0.8" fill="none"/>\n')
    b.append(f'<path d="M{gx + 49.5} 46 L{gx + 49.5} 54" stroke="#34344a" stroke-width="0.8"/>\n')
    for r, (letter, label, pounds) in enumerate(ROWS):
        y = gy + step * r
        if r % 2 == 0:
            b.append(f'<rect x="16" y="{y}" width="{gx - 17}" height="11" fill="#e6dcc0"/>\n')
        b.append(text(18, y + 8.5, label, 7, "#24243a"))
        if pounds:
            b.append(text(81, y + 8.5, str(pounds), 7, "#24243a", "end"))
        for s in range(9):
            x = gx + step * s
            if ALLOWED[s] & (1 << r):
                b.append(f'<rect x="{x + 0.5}" y="{y + 0.5}" width="10" height="10" fill="#f4eedc" '
                         f'stroke="#303040"/>\n')
            else:
                b.append(grey_cell(x, y))
    b.append(text(95, 292, "CLICK A BOX TO LOAD A STATION", 6, "#34344a", "middle"))
    b.append(text(95, 301, "GREY: THE STATION CANNOT CARRY IT", 6, "#34344a", "middle"))
    write("216_page_loadout.svg", 190, 308, "".join(b))


def grey_cell(x, y):
    return (f'<rect x="{x + 0.5}" y="{y + 0.5}" width="10" height="10" fill="#9c9a90" '
            f'stroke="#303040"/><path d="M{x + 1} {y + 7} L{x + 7} {y + 1} M{x + 4} {y + 10} '
            f'L{x + 10} {y + 4}" stroke="#84827a" stroke-width="1"/>\n')


def excluded_cell():
    # Drawn one pixel left of a cell: its first column is the border the cell before it shares.
    body = ('<rect width="12" height="11" fill="#303040"/>\n' + grey_cell(1, 0)
            .replace("#9c9a90", "#a06a5a").replace("#84827a", "#7a4436"))
    write("994_cell_excluded.svg", 12, 11, body)


# ---------------------------------------------------------------------------------------------
# The display: 213 x 204 at (109, 249), the S/V-41 from above, nose up, on the axis x = 104.

STATIONS = [(110, 327), (131, 309), (152, 291), (173, 274), (203, 293), (234, 274), (253, 291),
            (277, 309), (299, 327)]


def mirror(points):
    return [(208 - x, y) for x, y in reversed(points)]



def display():
    b = [mfd_back(213, 204)]
    b.append(text(5, 10, "LOADOUT SELECT", 8, BRIGHT, "start", MONO))
    right = [(104, 2), (108, 10), (112, 22), (117, 28), (206, 78), (209, 80), (209, 98),
             (196, 98), (119, 72), (118, 102), (146, 118), (146, 128), (118, 124), (110, 134),
             (104, 134)]
    outline = mirror(right)[1:-1] + right
    pts = " ".join(f"{x},{y}" for x, y in outline)
    b.append(f'<polygon points="{pts}" fill="#0f2c14" stroke="{DIM}" stroke-width="1.2" '
             'stroke-linejoin="round"/>\n')
    # Canopy and twin fins.
    b.append(f'<ellipse cx="104" cy="28" rx="4" ry="10" fill="#123a1a" stroke="{GREEN}" '
             'stroke-width="0.8"/>\n')
    for sx in (1, -1):
        x = lambda v: 104 + sx * v
        b.append(f'<path d="M{x(6)} 100 L{x(13)} 116 L{x(14)} 124" fill="none" stroke="{GREEN}" '
                 'stroke-width="1.4"/>\n')
    # A frame for each station where its icon stands.
    for i, (px, py) in enumerate(STATIONS):
        x, y = px - 109, py - 249
        b.append(f'<rect x="{x - 0.5}" y="{y - 0.5}" width="21" height="21" fill="{MFD_BACK}" '
                 f'stroke="{DIM}" stroke-width="1"/>\n')
        b.append(text(x + 10, y + 29, str(i + 1), 7, DIM, "middle", MONO))
    # The gun, the master arm and the presets' note.
    b.append(f'<rect x="80" y="137" width="48" height="14" fill="none" stroke="{GREEN}"/>\n')
    b.append(text(104, 148, "SAFE", 10, GREEN, "middle", MONO))
    b.append(text(104, 166, "GUN 578", 9, GREEN, "middle", MONO))
    b.append(text(207, 118, "DEFAULT LOAD", 7, BRIGHT, "end", MONO))
    b.append(text(207, 127, "(SHIFT SAVES)", 7, BRIGHT, "end", MONO))
    b.append(text(207, 144, "AIR - AIR", 10, GREEN, "end", MONO))
    b.append(text(207, 180, "AIR - GRD", 10, GREEN, "end", MONO))
    b.append(text(6, 180, "CANCEL", 10, GREEN, "start", MONO))
    write("218_display_loadout.svg", 213, 204, "".join(b))


def label(name, word, width, lit):
    body = mfd_back(width, 13)
    if lit:
        body += f'<rect x="0.5" y="0.5" width="{width - 1}" height="12" fill="{GREEN}" rx="1"/>\n'
        body += text(width / 2, 10, word, 10, MFD_BACK, "middle", MONO)
    else:
        body += f'<rect x="0.5" y="0.5" width="{width - 1}" height="12" fill="none" ' \
                f'stroke="{DIM}" rx="1"/>\n'
        body += text(width / 2, 10, word, 10, GREEN, "middle", MONO)
    write(name, width, 13, body)


# ---------------------------------------------------------------------------------------------
# Store icons, 20 x 20: a store seen from above, nose up, light on the display's dark.

BODY, EDGE, GLASS = "#c8f4cc", "#6acb78", "#3a6f8a"


def body(cx, top, length, width, nose="ogive", tail="flat"):
    """A round store's outline from above: nose at `top`."""
    h = width / 2
    bottom = top + length
    if nose == "ogive":
        n = f"M{cx} {top} C{cx + h * 0.9} {top + length * 0.12} {cx + h} {top + length * 0.25} {cx + h} {top + length * 0.3}"
    elif nose == "round":
        n = f"M{cx} {top} C{cx + h} {top} {cx + h} {top + h} {cx + h} {top + h}"
    else:
        n = f"M{cx} {top} L{cx + h} {top + h * 1.5}"
    if tail == "cone":
        t = f"L{cx + h} {bottom - length * 0.25} L{cx + h * 0.45} {bottom} L{cx - h * 0.45} {bottom} L{cx - h} {bottom - length * 0.25}"
    elif tail == "round":
        t = f"L{cx + h} {bottom - h} C{cx + h} {bottom} {cx - h} {bottom} {cx - h} {bottom - h}"
    else:
        t = f"L{cx + h} {bottom} L{cx - h} {bottom}"
    if nose == "ogive":
        back = f"L{cx - h} {top + length * 0.3} C{cx - h} {top + length * 0.25} {cx - h * 0.9} {top + length * 0.12} {cx} {top}Z"
    elif nose == "round":
        back = f"L{cx - h} {top + h} C{cx - h} {top + h} {cx - h} {top} {cx} {top}Z"
    else:
        back = f"L{cx - h} {top + h * 1.5}Z"
    return (f'<path d="{n} {t} {back}" fill="{BODY}" stroke="{EDGE}" stroke-width="0.5"/>\n'
            f'<line x1="{cx}" y1="{top + 1}" x2="{cx}" y2="{bottom - 1}" stroke="#f4fff4" '
            'stroke-width="0.6"/>\n')


def fins(cx, y, span, chord, fill=EDGE):
    h = span / 2
    return (f'<path d="M{cx - h} {y + chord} L{cx - 1} {y} L{cx + 1} {y} L{cx + h} {y + chord}Z" '
            f'fill="{fill}" stroke="{EDGE}" stroke-width="0.4"/>\n')


def missile(cx, length, width, wing=None, tail=(6, 3), canard=None, nose="ogive"):
    top = (20 - length) / 2
    s = ""
    if wing:
        s += fins(cx, top + wing[0], wing[1], wing[2])
    if canard:
        s += fins(cx, top + canard[0], canard[1], canard[2])
    s += fins(cx, top + length - tail[1] - 0.5, tail[0], tail[1])
    s += body(cx, top, length, width, nose)
    return s


def bomb(cx, length, width, tail_span, retarded=False, lgb=False):
    top = (20 - length) / 2 + (2 if lgb else 0)
    s = ""
    if retarded:
        h = tail_span / 2
        s += (f'<path d="M{cx - h} {top + length + 1} L{cx} {top + length - 3} L{cx + h} '
              f'{top + length + 1} L{cx + h - 1.5} {top + length + 1.5} L{cx} {top + length - 1} '
              f'L{cx - h + 1.5} {top + length + 1.5}Z" fill="{EDGE}"/>\n')
    else:
        s += fins(cx, top + length - 3, tail_span, 3.5)
    s += body(cx, top, length - 1, width, "ogive", "cone")
    if lgb:
        s += (f'<rect x="{cx - 0.8}" y="{top - 3.5}" width="1.6" height="4" fill="{BODY}"/>'
              f'<circle cx="{cx}" cy="{top - 3.5}" r="1.2" fill="{GLASS}" stroke="{EDGE}" '
              'stroke-width="0.3"/>\n')
        s += fins(cx, top - 1.5, 5, 1.5)
    return s


def icon(name, drawing):
    back = f'<rect width="20" height="20" fill="{MFD_BACK}"/>\n'
    write(name, 20, 20, back + drawing)


def icons():
    icon("220_station_empty.svg",
         f'<rect x="8.5" y="5.5" width="3" height="9" fill="none" stroke="{DIM}"/>'
         f'<line x1="6" y1="10" x2="14" y2="10" stroke="{DIM}"/>\n')
    aim9 = lambda cx: missile(cx, 18, 1.8, None, (6, 3), (2.5, 4, 2))
    icon("199_store_aim9_single.svg", aim9(10))
    icon("200_store_aim9_pair.svg", aim9(5.5) + aim9(14.5))
    icon("201_store_aim120.svg", missile(10, 18, 2.4, (7, 6, 3), (6, 2.5)))
    icon("202_store_agm65.svg", missile(10, 15, 4, (5, 9, 6), (7, 2), nose="round")
         + f'<circle cx="10" cy="4.6" r="1.3" fill="{GLASS}"/>\n')
    icon("203_store_agm88.svg", missile(10, 19, 3, (5, 9, 4), (6, 3)))
    icon("212_store_agm62.svg", missile(10, 16, 5, None, (13, 5), nose="round")
         + f'<circle cx="10" cy="4.8" r="2" fill="{GLASS}"/>\n')
    icon("206_store_mk82_lgb.svg", bomb(10, 13, 4, 8, lgb=True))
    icon("208_store_mk83_lgb.svg", bomb(10, 14, 5, 10, lgb=True))
    icon("210_store_mk84_lgb.svg", bomb(10, 15, 6.5, 12, lgb=True))
    icon("204_store_mk82_pair.svg", bomb(5.5, 14, 3.6, 6) + bomb(14.5, 14, 3.6, 6))
    icon("207_store_mk83_pair.svg", bomb(5.5, 17, 4.4, 7) + bomb(14.5, 17, 4.4, 7))
    icon("209_store_mk84.svg", bomb(10, 18, 6.5, 11))
    icon("205_store_mk82_snakeye_pair.svg",
         bomb(5.5, 14, 3.6, 8, retarded=True) + bomb(14.5, 14, 3.6, 8, retarded=True))
    icon("211_store_cbu59.svg", fins(10, 14.5, 8, 3) + body(10, 2, 16, 5, "ogive", "flat")
         + '<line x1="7.6" y1="9" x2="12.4" y2="9" stroke="#6acb78" stroke-width="0.6"/>\n')
    icon("213_store_b57.svg", fins(10, 14, 9, 3.5) + body(10, 2.5, 15, 4.2, "round", "cone")
         + '<circle cx="10" cy="9" r="1.6" fill="#0a140a"/><circle cx="10" cy="9" r="0.6" '
           'fill="#c8f4cc"/>\n')
    icon("129_store_blu107.svg", fins(10, 6, 6, 2) + fins(10, 15.5, 6, 2.5)
         + body(10, 1, 18, 3, "blunt", "flat")
         + f'<rect x="8.5" y="15" width="3" height="3.5" fill="{EDGE}"/>\n')
    icon("214_store_fuel_tank.svg", fins(10, 14, 7, 3) + body(10, 0.5, 19, 7, "ogive", "round"))
    icon("215_store_flir_pod.svg", body(10, 3, 14, 4.5, "round", "flat")
         + f'<circle cx="10" cy="5.5" r="1.8" fill="{GLASS}" stroke="{EDGE}" stroke-width="0.4"/>\n')


if __name__ == "__main__":
    page()
    excluded_cell()
    display()
    label("575_fly.svg", "FLY", 20, True)
    label("576_fly_dim.svg", "FLY", 20, False)
    label("578_host.svg", "HOST", 28, True)
    label("577_host_dim.svg", "HOST", 28, False)
    label("579_join.svg", "JOIN", 28, True)
    label("580_join_dim.svg", "JOIN", 28, False)
    icons()
