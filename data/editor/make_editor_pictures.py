#!/usr/bin/env python3
"""Writes the SVG sources of the mission editor's pictures and cursors, its palette (1194) and
the picture list pictures.txt (mkpictures' form, see data/shell/pictures.txt).

The editor looks like the rest of the game: dark gunmetal panels with engraved labels, raised
buttons that sink when pressed, and map symbols in the blue of friendly forces and the red of
hostile ones. The generated files are the sources a modder edits; run this again only to start
them afresh.
"""
import os
import sys

import order_panel_pictures

HERE = os.path.dirname(os.path.abspath(__file__))
PIC = os.path.join(HERE, "pictures")
CUR = os.path.join(HERE, "cursors")
PAL = os.path.join(HERE, "palettes")
FONT = "font-family='DejaVu Sans, Liberation Sans, sans-serif'"

lines = []


def write(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)


def svg(w, h, body):
    return (f"<svg xmlns='http://www.w3.org/2000/svg' width='{w}' height='{h}' "
            f"viewBox='0 0 {w} {h}'>\n{body}\n</svg>\n")


def picture(pid, name, w, h, body, dither=False, comment=None):
    fname = f"{pid}_{name}.svg"
    write(PIC, fname, svg(w, h, body))
    if comment:
        lines.append(f"# {comment}")
    lines.append(f"picture {pid} pictures/{fname} 1194" + (" dither" if dither else ""))


# ---------------------------------------------------------------------------------------------
# The palette: the editor's own greys and colours first, then ramps for the map picture (sea,
# land by height, hard ground, rivers), a colour cube for the symbols drawn over the map, and
# greys. The first 236 entries are those of the map buffers.

def palette():
    cols = []
    named = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 0, 255), (0, 255, 0), (255, 255, 0),
             (148, 148, 148), (180, 180, 180), (90, 90, 90), (108, 108, 108), (140, 140, 140),
             (50, 50, 50), (220, 220, 220), (198, 198, 198), (128, 128, 128), (63, 63, 63),
             (191, 191, 191), (127, 127, 127), (80, 80, 80)]
    cols += named

    def ramp(stops, n):
        out = []
        for i in range(n):
            t = i / (n - 1) * (len(stops) - 1)
            k = min(int(t), len(stops) - 2)
            f = t - k
            a, b = stops[k], stops[k + 1]
            out.append(tuple(round(a[j] + (b[j] - a[j]) * f) for j in range(3)))
        return out

    cols += ramp([(18, 44, 92), (38, 84, 140), (86, 140, 186), (150, 190, 214)], 16)  # sea
    # land: lowland green, meadow, olive hills, brown, rock, snow; 12 shades per band of light
    land = [(70, 112, 52), (104, 134, 66), (138, 140, 80), (150, 122, 82), (140, 128, 116),
            (232, 232, 228)]
    for base in land:
        for s in range(8):
            f = 0.62 + s * 0.09
            cols.append(tuple(min(255, round(c * f)) for c in base))
    cols += [(226, 214, 160), (204, 190, 140), (64, 112, 176), (92, 142, 200), (156, 152, 146),
             (120, 118, 112), (176, 96, 72), (200, 60, 40)]  # sand, river, hard ground, towns
    levels = [0, 64, 128, 192, 255]
    for r in levels:
        for g in levels:
            for b in levels:
                cols.append((r, g, b))
    greys = 236 - len(cols)
    for i in range(greys):
        v = round(16 + i * 224 / (greys - 1))
        cols.append((v, v, v))
    for i in range(20):
        v = round(i * 255 / 19)
        cols.append((v, v, v))
    assert len(cols) == 256
    out = ["GIMP Palette", "Name: Veska mission editor (1194)", "Columns: 16", "#",
           "# 0-18: the editor's own colours and greys; 19-34: sea, shallow to deep; 35-82: land",
           "# by height band, each in eight shades of light; 83-90: sand, rivers, hard ground,",
           "# towns; 91-215: a colour cube for the symbols drawn over the map; then greys. The",
           "# map picture and the map view take the first 236."]
    for (r, g, b) in cols:
        out.append(f"{r:3d} {g:3d} {b:3d}\tc")
    write(PAL, "1194.gpl", "\n".join(out) + "\n")
    lines.append("palette 1194 palettes/1194.gpl")


# ---------------------------------------------------------------------------------------------
# Panels and buttons

METAL = ("<defs><linearGradient id='m' x1='0' y1='0' x2='0' y2='1'>"
         "<stop offset='0' stop-color='#5c646b'/><stop offset='0.5' stop-color='#434a50'/>"
         "<stop offset='1' stop-color='#2e3337'/></linearGradient></defs>")


def raised(w, h, face_top, face_bottom, lit=True):
    hi, lo = ("#b9c2c8", "#15181a") if lit else ("#15181a", "#8c959b")
    return (f"<defs><linearGradient id='f' x1='0' y1='0' x2='0' y2='1'>"
            f"<stop offset='0' stop-color='{face_top}'/><stop offset='1' stop-color='{face_bottom}'/>"
            f"</linearGradient></defs>"
            f"<rect x='0' y='0' width='{w}' height='{h}' fill='#0c0e0f'/>"
            f"<rect x='1' y='1' width='{w-2}' height='{h-2}' fill='url(#f)'/>"
            f"<path d='M1.5 {h-1.5} V1.5 H{w-1.5}' fill='none' stroke='{hi}'/>"
            f"<path d='M{w-1.5} 1.5 V{h-1.5} H1.5' fill='none' stroke='{lo}'/>")


TOOL_GLYPHS = {
    "select": "<path d='M8 3 V16 L11 13 L13.5 18 L15.5 17 L13 12 H17 Z' fill='{c}' stroke='#101214' stroke-width='0.6'/>",
    "pan": ("<g fill='{c}'><path d='M12 2 L15 6 H13 V9 H11 V6 H9 Z'/><path d='M12 18 L15 14 H13 V11 H11 V14 H9 Z'/>"
            "<path d='M3 10 L7 7 V9 H10 V11 H7 V13 Z'/><path d='M21 10 L17 7 V9 H14 V11 H17 V13 Z'/></g>"),
    "zoom": ("<circle cx='10' cy='9' r='5' fill='none' stroke='{c}' stroke-width='2'/>"
             "<path d='M13.5 12.5 L19 18' stroke='{c}' stroke-width='3' stroke-linecap='round'/>"
             "<path d='M7.5 9 H12.5 M10 6.5 V11.5' stroke='{c}' stroke-width='1.4'/>"),
    "measure": ("<path d='M4 16 L19 4' stroke='{c}' stroke-width='2'/><circle cx='4' cy='16' r='2' fill='{c}'/>"
                "<circle cx='19' cy='4' r='2' fill='{c}'/><path d='M4 16 H12' stroke='{c}' stroke-width='1' stroke-dasharray='2 1'/>"),
    "waypoint": ("<path d='M3 17 L10 9 L16 12 L21 4' fill='none' stroke='{c}' stroke-width='1.6'/>"
                 "<circle cx='10' cy='9' r='2.6' fill='{c}'/><circle cx='16' cy='12' r='2.6' fill='{c}'/>"),
}


def unit_glyph(kind, c, scale=1.0, ox=0, oy=0):
    """A white map symbol of a unit category, drawn in a 24 x 20 box."""
    g = {
        "air": "<path d='M12 2 L13.4 8 L21 11 V12.6 L13.4 11.4 L13 16 L15.5 17.6 V18.6 L12 17.8 L8.5 18.6 V17.6 L11 16 L10.6 11.4 L3 12.6 V11 L10.6 8 Z' fill='{c}'/>",
        "large": "<path d='M12 1.5 L13.2 7.5 L22 10.6 V12.4 L13.2 10.8 L13 16 L16.5 17.8 V19 L12 18 L7.5 19 V17.8 L11 16 L10.8 10.8 L2 12.4 V10.6 L10.8 7.5 Z' fill='{c}'/><rect x='6' y='9.4' width='1.6' height='3' fill='{c}'/><rect x='16.4' y='9.4' width='1.6' height='3' fill='{c}'/>",
        "column": "<rect x='3' y='8' width='12' height='6' rx='1' fill='{c}'/><rect x='7' y='5.5' width='5' height='3' fill='{c}'/><path d='M12 7 H20' stroke='{c}' stroke-width='1.4'/><path d='M3 15.5 H15' stroke='{c}' stroke-width='1.6' stroke-dasharray='1.6 0.8'/>",
        "ship": "<path d='M2 11 H22 L19 16 H5 Z' fill='{c}'/><rect x='9' y='7' width='6' height='4' fill='{c}'/><path d='M12 3 V7' stroke='{c}' stroke-width='1.2'/>",
        "heli": "<path d='M3 5 H21' stroke='{c}' stroke-width='1.4'/><path d='M12 5 V8' stroke='{c}' stroke-width='1.4'/><ellipse cx='11' cy='11' rx='5' ry='3.4' fill='{c}'/><path d='M15 11 H21 V8.5' fill='none' stroke='{c}' stroke-width='1.4'/><path d='M7 16 H15' stroke='{c}' stroke-width='1.2'/>",
        "sam": "<path d='M6 17 L16 5 L18 7 L8 18 Z' fill='{c}'/><path d='M16 5 L19.5 3.5 L18 7 Z' fill='{c}'/><path d='M4 18 H20' stroke='{c}' stroke-width='1.6'/>",
        "aaa": "<path d='M5 16 L12 9 L19 16 Z' fill='{c}'/><path d='M11 10 L17 3 M13 11 L20 5' stroke='{c}' stroke-width='1.4'/>",
        "base": "<path d='M3 13 H21 M12 3 V18' stroke='{c}' stroke-width='2.6'/><path d='M6 8 L18 17' stroke='{c}' stroke-width='1.6'/>",
        "bridge": "<path d='M2 8 H22 M4 8 V16 M20 8 V16' stroke='{c}' stroke-width='1.6' fill='none'/><path d='M4 16 Q12 6 20 16' fill='none' stroke='{c}' stroke-width='1.6'/>",
        "site": "<rect x='5' y='8' width='6' height='9' fill='{c}'/><rect x='12' y='5' width='7' height='12' fill='{c}'/><path d='M3 17.5 H21' stroke='{c}' stroke-width='1.2'/>",
        "target": "<circle cx='12' cy='10.5' r='6' fill='none' stroke='{c}' stroke-width='1.6'/><circle cx='12' cy='10.5' r='2' fill='{c}'/><path d='M12 2 V6 M12 15 V19 M3.5 10.5 H7.5 M16.5 10.5 H20.5' stroke='{c}' stroke-width='1.4'/>",
        "carrier": "<path d='M2 9 H22 L20 15 H4 Z' fill='{c}'/><rect x='14' y='5' width='4' height='4' fill='{c}'/><path d='M5 10.5 L12 13.5' stroke='#303030' stroke-width='0.8'/>",
    }[kind].replace("{c}", c)
    return f"<g transform='translate({ox},{oy}) scale({scale})'>{g}</g>"


TOOLS = [  # id base: normal, pressed, hover, dimmed
    ("select", (1152, 1150, 1151, 1149)), ("pan", (1166, 1164, 1165, 1163)),
    ("zoom", (1175, 1173, 1174, 1172)), ("measure", (1159, 1157, 1158, 1156)),
    ("waypoint", (1148, 1146, 1147, 1145)), ("air", (1128, 1126, 1127, 1125)),
    ("column", (1132, 1130, 1131, 1129)), ("ship", (1144, 1142, 1143, 1141)),
    ("heli", (1136, 1134, 1135, 1133)), ("sam", (1140, 1138, 1139, 1137)),
    ("aaa", (1124, 1185, 1123, 1121)),
]


def tool_buttons():
    lines.append("")
    lines.append("# The tool bar: the eleven tools (normal, pressed, under the pointer, unavailable),")
    lines.append("# 24 x 20 each, 25 pixels apart.")
    w, h = 24, 20
    for name, ids in TOOLS:
        for state, pid in zip(("normal", "pressed", "hover", "dimmed"), ids):
            if state == "pressed":
                body = raised(w, h, "#2b3034", "#3d444a", lit=False)
                colour = "#ffd76a"
            elif state == "hover":
                body = raised(w, h, "#6d767d", "#474e54")
                colour = "#ffffff"
            elif state == "dimmed":
                body = raised(w, h, "#4c5358", "#383e42")
                colour = "#7b8389"
            else:
                body = raised(w, h, "#5d656c", "#3b4146")
                colour = "#e4e9ec"
            dy = 1 if state == "pressed" else 0
            if name in TOOL_GLYPHS:
                glyph = f"<g transform='translate(0,{dy})'>" + TOOL_GLYPHS[name].replace("{c}", colour) + "</g>"
            else:
                glyph = unit_glyph(name, colour, 0.82, 2.2, 1.6 + dy)
            picture(pid, f"tool_{name}_{state}", w, h, body + glyph, dither=False)


def file_buttons():
    lines.append("")
    lines.append("# New, Load, Save and Exit (normal, pressed, unavailable), 40 x 20.")
    w, h = 40, 20
    for label, ids in (("NEW", (1180, 1179, 1178)), ("LOAD", (1171, 1170, 1169)),
                       ("SAVE", (1183, 1182, 1181)), ("EXIT", (1162, 1161, 1160))):
        for state, pid in zip(("normal", "pressed", "dimmed"), ids):
            if state == "pressed":
                body = raised(w, h, "#2b3034", "#3d444a", lit=False)
                colour, dy = "#ffd76a", 1
            elif state == "dimmed":
                body = raised(w, h, "#4c5358", "#383e42")
                colour, dy = "#7b8389", 0
            else:
                body = raised(w, h, "#5d656c", "#3b4146")
                colour, dy = "#f0f3f5", 0
            text = (f"<text x='{w/2}' y='{14+dy}' text-anchor='middle' {FONT} font-size='10' "
                    f"font-weight='bold' fill='{colour}'>{label}</text>")
            picture(pid, f"button_{label.lower()}_{state}", w, h, body + text)


def strip_and_column():
    lines.append("")
    lines.append("# The tool-bar strip behind the buttons, its right-hand cap, and the side column's")
    lines.append("# continuation below row 479 on taller screens.")
    rivets = "".join(f"<circle cx='{x}' cy='12' r='1.2' fill='#22272a'/>" for x in range(474, 1600, 160))
    body = (METAL + "<rect width='1600' height='24' fill='url(#m)'/>"
            "<path d='M0 0.5 H1600' stroke='#8a949b'/><path d='M0 23.5 H1600' stroke='#0d0f10'/>"
            "<path d='M0 0 V24' stroke='#0d0f10' stroke-width='2'/>" + rivets +
            f"<text x='478' y='16' {FONT} font-size='10' font-weight='bold' fill='#1c2023'>"
            "MISSION EDITOR</text>"
            f"<text x='477' y='15' {FONT} font-size='10' font-weight='bold' fill='#8e989f'>"
            "MISSION EDITOR</text>")
    picture(1444, "toolbar_strip", 1600, 24, body, dither=True)
    picture(1190, "toolbar_cap", 5, 24,
            METAL + "<rect width='5' height='24' fill='url(#m)'/><path d='M4.5 0 V24' stroke='#0d0f10'/>"
            "<path d='M0.5 0 V24' stroke='#8a949b'/>")
    column = ("<rect width='192' height='801' fill='#353b40'/>"
              "<path d='M185.5 0 V801' stroke='#15181a'/><path d='M186 0 V801' stroke='#4b5258' stroke-width='6' transform='translate(3,0)'/>"
              "<path d='M191.5 0 V801' stroke='#0d0f10'/>")
    picture(1220, "side_column", 192, 801, column)


def panel(title, extra):
    return ("<defs><linearGradient id='p' x1='0' y1='0' x2='0' y2='1'>"
            "<stop offset='0' stop-color='#3e454a'/><stop offset='1' stop-color='#30363a'/></linearGradient></defs>"
            "<rect width='192' height='454' fill='url(#p)'/>"
            "<path d='M185.5 0 V454' stroke='#15181a'/><rect x='186' y='0' width='6' height='454' fill='#4b5258'/>"
            "<path d='M191.5 0 V454' stroke='#0d0f10'/>"
            "<path d='M0.5 0 V454' stroke='#6e777e'/>" + extra)


def engraved(x, y, text, size=9, anchor="start", weight="bold"):
    return (f"<text x='{x+1}' y='{y+1}' {FONT} font-size='{size}' font-weight='{weight}' "
            f"text-anchor='{anchor}' fill='#15181a'>{text}</text>"
            f"<text x='{x}' y='{y}' {FONT} font-size='{size}' font-weight='{weight}' "
            f"text-anchor='{anchor}' fill='#c8d0d5'>{text}</text>")


def well(x, y, w, h):
    return (f"<rect x='{x}' y='{y}' width='{w}' height='{h}' fill='#1e2225'/>"
            f"<path d='M{x+0.5} {y+h-0.5} V{y+0.5} H{x+w-0.5}' fill='none' stroke='#0c0e0f'/>"
            f"<path d='M{x+w-0.5} {y+0.5} V{y+h-0.5} H{x+0.5}' fill='none' stroke='#6a737a'/>")


def card(x, y, w, h):
    if w == 0:
        return ""
    return (f"<rect x='{x}' y='{y}' width='{w}' height='{h}' fill='#ffffff'/>"
            f"<path d='M{x+0.5} {y+h-0.5} V{y+0.5} H{x+w-0.5}' fill='none' stroke='#15181a'/>"
            f"<path d='M{x+w-0.5} {y+0.5} V{y+h-0.5} H{x+0.5}' fill='none' stroke='#9aa3a9'/>")


def popup_buttons():
    lines.append("")
    lines.append("# Popup-menu buttons (normal, pressed, unavailable): a white card for the chosen line,")
    lines.append("# drawn in black over it, and the arrow of the menu at the right.")
    # Widths: 50 for numbers, 138 for place and unit names, 81 for the panels' choices and the
    # ranges' least and most, 179 for the loadout line and the weapons, 54 for short values. Each
    # ends inside its panel's face (x 185) at every place a panel lays it.
    for w, ids in ((50, (1206, 1207, 1208)), (138, (1209, 1210, 1211)), (81, (1191, 1192, 1193)),
                   (179, (1218, 1217, 1216)), (54, (1319, 1318, 1317))):
        h = 17
        for state, pid in zip(("normal", "pressed", "dimmed"), ids):
            face = {"normal": "#ffffff", "pressed": "#d8dde0", "dimmed": "#c4c9cc"}[state]
            arrow = {"normal": "#2b3034", "pressed": "#000000", "dimmed": "#7b8389"}[state]
            box = "#9aa3a9" if state != "pressed" else "#7b8389"
            body = (f"<rect width='{w}' height='{h}' fill='#0c0e0f'/>"
                    f"<rect x='1' y='1' width='{w-2}' height='{h-2}' fill='{face}'/>"
                    f"<rect x='{w-14}' y='1' width='13' height='{h-2}' fill='{box}'/>"
                    f"<path d='M{w-14.5} 1 V{h-1}' stroke='#0c0e0f'/>"
                    f"<path d='M{w-11} 7 H{w-4} L{w-7.5} 11 Z' fill='{arrow}'/>")
            picture(pid, f"popup_{w}_{state}", w, h, body)


def text_buttons():
    lines.append("")
    lines.append("# The Mission tab's Briefing and Notes switches (normal, pressed), 87 x 18.")
    w, h = 87, 18
    for label, ids in (("BRIEFING", (1213, 1215)), ("NOTES", (1212, 1214))):
        for state, pid in zip(("normal", "pressed"), ids):
            if state == "pressed":
                body = raised(w, h, "#2b3034", "#3d444a", lit=False)
                colour, dy = "#ffd76a", 1
            else:
                body = raised(w, h, "#5d656c", "#3b4146")
                colour, dy = "#f0f3f5", 0
            text = (f"<text x='{w/2}' y='{13+dy}' text-anchor='middle' {FONT} font-size='10' "
                    f"font-weight='bold' fill='{colour}'>{label}</text>")
            picture(pid, f"button_{label.lower()}_{state}", w, h, body + text)


COMMAND_NOTES = {
    19: (1302, "Reaching the waypoint", "wins the mission."),
    20: (1301, "Reaching the waypoint", "loses the mission."),
    23: (1310, "Attacks ground vehicles", "from here on."),
    24: (1312, "Leaves ground vehicles", "alone from here on."),
    25: (1309, "Attacks anti-aircraft sites", "from here on."),
    26: (1311, "Leaves anti-aircraft sites", "alone from here on."),
}
COMMAND_NAMES = {1: "Initialize Airplane", 2: "Initialize Column", 3: "Initialize Ship",
                 4: "Initialize Helicopter", 5: "Initialize SAM", 6: "Initialize AAA",
                 10: "Takeoff", 11: "Fly To Base and Land", 12: "Set Altitude", 13: "Set Speed",
                 14: "Set Heading", 15: "Explode", 16: "Bomb Waypoint", 17: "Shell Waypoint",
                 18: "Set Timer", 19: "Mission Successful", 20: "Mission Failed", 21: "Wait Near",
                 22: "Set Aggressiveness", 23: "Start Targetting Vehicles",
                 24: "Stop Targetting Vehicles", 25: "Start Targetting AA", 26: "Stop Targetting AA"}


def command_plate(title, first, second):
    return (panel_part(257) + well(6, 8, 180, 96)
            + f"<text x='96' y='40' text-anchor='middle' {FONT} font-size='11' font-weight='bold' "
            f"fill='#ffd76a'>{title}</text>"
            + f"<text x='96' y='64' text-anchor='middle' {FONT} font-size='9' fill='#c8d0d5'>{first}</text>"
            + f"<text x='96' y='78' text-anchor='middle' {FONT} font-size='9' fill='#c8d0d5'>{second}</text>")


def panel_part(h):
    return ("<rect width='192' height='" + str(h) + "' fill='#353b40'/>"
            f"<path d='M185.5 0 V{h}' stroke='#15181a'/><rect x='186' y='0' width='6' height='{h}' fill='#4b5258'/>"
            f"<path d='M191.5 0 V{h}' stroke='#0d0f10'/><path d='M0.5 0 V{h}' stroke='#6e777e'/>")


def unit_tab():
    lines.append("")
    lines.append("# The Unit tab: its header card, the route list's buttons (normal, pressed, unavailable),")
    lines.append("# and below the list the picture of a selection without a panel, at (0, 223).")
    header = (panel_part(40) + card(2, 2, 40, 36) + card(88, 1, 97, 38))
    picture(1286, "unit_header", 192, 40, header)
    glyphs = {
        "add": "<path d='M9 4 V14 M4 9 H14' stroke='{c}' stroke-width='2.2'/>",
        "delete": "<path d='M5 5 L13 13 M13 5 L5 13' stroke='{c}' stroke-width='2.2'/>",
        "up": "<path d='M9 5 L14 12 H4 Z' fill='{c}'/>",
        "down": "<path d='M9 13 L14 6 H4 Z' fill='{c}'/>",
    }
    for name, ids, w, h in (("add", (1265, 1263, 1264), 18, 18), ("delete", (1274, 1272, 1273), 18, 18),
                            ("up", (1280, 1278, 1279), 18, 18), ("down", (1277, 1275, 1276), 18, 18),
                            ("scroll_up", (1271, 1269, 1270), 149, 16),
                            ("scroll_down", (1268, 1266, 1267), 149, 16)):
        for state, pid in zip(("normal", "pressed", "dimmed"), ids):
            if state == "pressed":
                body, colour = raised(w, h, "#2b3034", "#3d444a", lit=False), "#ffd76a"
            elif state == "dimmed":
                body, colour = raised(w, h, "#4c5358", "#383e42"), "#6b7379"
            else:
                body, colour = raised(w, h, "#5d656c", "#3b4146"), "#f0f3f5"
            if name.startswith("scroll"):
                cx = w / 2
                arrow = (f"<path d='M{cx} 4 L{cx+6} 11 H{cx-6} Z' fill='{colour}'/>" if name == "scroll_up"
                         else f"<path d='M{cx} 12 L{cx+6} 5 H{cx-6} Z' fill='{colour}'/>")
                body += arrow
            else:
                body += glyphs[name].replace("{c}", colour)
            picture(pid, f"unit_{name}_{state}", w, h, body)
    for t, (pid, first, second) in COMMAND_NOTES.items():
        picture(pid, f"command_{t:02d}", 192, 257, command_plate(COMMAND_NAMES[t], first, second))
    picture(1303, "command_none", 192, 257,
            command_plate("No command", "Choose a waypoint or command", "in the route above."))
    picture(1316, "command_waypoint", 192, 257,
            panel_part(257) + well(6, 8, 180, 96) + card(46, 108, 100, 24)
            + f"<text x='96' y='40' text-anchor='middle' {FONT} font-size='11' font-weight='bold' "
            f"fill='#ffd76a'>Waypoint</text>"
            + f"<text x='96' y='64' text-anchor='middle' {FONT} font-size='9' fill='#c8d0d5'>Drag it on the map, or add</text>"
            + f"<text x='96' y='78' text-anchor='middle' {FONT} font-size='9' fill='#c8d0d5'>commands with the + button.</text>")


def label(x, y, text, size=9, anchor="start", weight="bold"):
    """A panel label engraved in the metal at the control's row (y: the control's top)."""
    return engraved(x, y + 12, text, size, anchor, weight)


def title(text):
    return (f"<text x='96' y='15' text-anchor='middle' {FONT} font-size='10' font-weight='bold' "
            f"fill='#ffd76a'>{text}</text>"
            "<path d='M6 19.5 H180' stroke='#15181a'/><path d='M6 20.5 H180' stroke='#5f686e'/>")


def note(y, first, second):
    return (well(6, y, 174, 36)
            + f"<text x='93' y='{y+15}' text-anchor='middle' {FONT} font-size='8' fill='#c8d0d5'>{first}</text>"
            + f"<text x='93' y='{y+28}' text-anchor='middle' {FONT} font-size='8' fill='#c8d0d5'>{second}</text>")


def appears(left, right, y):
    """The appearance chance's words around its popup: Unit appears [ 80% ] of the time."""
    return (engraved(left, y + 6, "Unit", 8) + engraved(left, y + 15, "appears", 8)
            + engraved(right, y + 12, "of the time", 8, weight="normal"))


def check_boxes():
    lines.append("")
    lines.append("# The command panels' check boxes (clear, checked, unavailable), 13 x 13; the label")
    lines.append("# beside one is part of the panel's picture and counts as the box.")
    for state, pid in (("clear", 1321), ("checked", 1322), ("dimmed", 1323)):
        face = "#c4c9cc" if state == "dimmed" else "#ffffff"
        body = (f"<rect width='13' height='13' fill='#0c0e0f'/>"
                f"<rect x='1' y='1' width='11' height='11' fill='{face}'/>"
                "<path d='M1.5 11.5 V1.5 H11.5' fill='none' stroke='#7b8389'/>")
        if state == "checked":
            body += "<path d='M3 6.5 L5.5 9.5 L10.5 3' fill='none' stroke='#000000' stroke-width='2'/>"
        picture(pid, f"check_{state}", 13, 13, body)


def initialize_panels():
    """The Initialize panels at (0, 223), 192 x 257: labels beside the popup buttons the panel
    lays over them (control y - 223 is the row here). The aircraft and helicopter panels end at
    y 406, where the air-start (1320) or base-start (1324) part follows."""
    lines.append("")
    lines.append("# The Initialize-command panels at (0, 223), and the lower part of the aircraft and")
    lines.append("# helicopter panels at (0, 406): an air start's ranges or a base start's place.")
    air = (panel_part(257) + title("Aircraft")
           + label(8, 22, "Side:") + label(8, 43, "Type:") + label(8, 64, "Objective:")
           + label(8, 84, "Pilots:")
           + engraved(9, 115, "Loadout:") + appears(8, 133, 142)
           + engraved(70, 176, "Starts in the air", 9, weight="normal"))
    picture(1295, "init_airplane", 192, 257, air)
    heli = (panel_part(257) + title("Helicopter")
            + label(8, 22, "Side:") + label(8, 43, "Type:") + label(8, 64, "Objective:")
            + "<path d='M6 96.5 H180' stroke='#15181a'/><path d='M6 97.5 H180' stroke='#5f686e'/>"
            + appears(8, 135, 110)
            + engraved(70, 171, "Starts in the air", 9, weight="normal"))
    picture(1297, "init_helicopter", 192, 257, heli)
    ranges = (panel_part(74) + "<path d='M0 0.5 H186' stroke='#15181a'/>"
              + engraved(25, 10, "Lowest", 8, weight="normal")
              + engraved(106, 10, "Highest", 8, weight="normal")
              + label(3, 13, "Alt", 8) + label(3, 34, "Spd", 8) + label(3, 55, "Hdg", 8))
    picture(1320, "init_air_start", 192, 74, ranges)
    parked = (panel_part(74) + "<path d='M0 0.5 H186' stroke='#15181a'/>"
              + label(8, 12, "Base:") + label(8, 33, "Parking:")
              + f"<text x='93' y='67' text-anchor='middle' {FONT} font-size='8' fill='#9aa3a9'>"
              "Parked: a Takeoff command starts it.</text>")
    picture(1324, "init_base_start", 192, 74, parked)
    rows = "".join(engraved(8, 64 + 21 * i + 12, str(i + 1), 9) for i in range(8))
    column = (panel_part(257) + title("Vehicle column") + label(4, 29, "Side")
              + engraved(24, 59, "Vehicle", 8, weight="normal")
              + engraved(107, 59, "Objective", 8, weight="normal") + rows + appears(8, 135, 234))
    picture(1296, "init_column", 192, 257, column)
    ship = (panel_part(257) + title("Ship")
            + label(8, 43, "Side:") + label(8, 64, "Class:") + label(8, 85, "Objective:")
            + appears(8, 139, 106)
            + note(140, "Ships sail their route at their", "own speed and defend themselves."))
    picture(1299, "init_ship", 192, 257, ship)
    sam = (panel_part(257) + title("SAM site")
           + label(8, 43, "Side:") + label(8, 64, "System:") + label(8, 85, "Objective:")
           + appears(8, 135, 106) + engraved(58, 140, "Experienced crews", 9, weight="normal")
           + note(160, "Experienced crews switch their", "radars off to avoid detection."))
    picture(1298, "init_sam", 192, 257, sam)
    aaa = (panel_part(257) + title("AAA site")
           + label(8, 43, "Side:") + label(8, 64, "Objective:") + appears(8, 139, 85)
           + note(120, "Guns fire at aircraft that", "come within a mile."))
    picture(1294, "init_aaa", 192, 257, aaa)
    place = (panel_part(257) + title("Place")
             + label(8, 43, "Objective:") + card(4, 62, 178, 191))
    picture(1385, "init_place", 192, 257, place)


def tabs():
    lines.append("")
    lines.append("# The side panel's tabs (normal, pressed) and each tab's panel below them, at (0, 26).")
    for label, x, w, (normal, pressed) in (("MISSION", 0, 65, (1177, 1176)), ("UNIT", 65, 64, (1122, 1184)),
                                           ("INFO", 129, 63, (1168, 1167))):
        for state, pid in (("normal", normal), ("pressed", pressed)):
            sel = state == "pressed"
            face = ("#3e454a", "#3e454a") if sel else ("#2c3135", "#23272a")
            body = (f"<rect width='{w}' height='26' fill='#0c0e0f'/>"
                    f"<defs><linearGradient id='t' x1='0' y1='0' x2='0' y2='1'><stop offset='0' stop-color='{face[0]}'/>"
                    f"<stop offset='1' stop-color='{face[1]}'/></linearGradient></defs>"
                    f"<path d='M1 26 V5 Q1 2 4 2 H{w-4} Q{w-1} 2 {w-1} 5 V26 Z' fill='url(#t)'/>"
                    f"<path d='M1.5 26 V5 Q1.5 2.5 4 2.5 H{w-4}' fill='none' stroke='{'#8a949b' if sel else '#50585e'}'/>"
                    + ("" if sel else f"<path d='M0 25.5 H{w}' stroke='#6e777e'/>")
                    + f"<text x='{w/2}' y='18' text-anchor='middle' {FONT} font-size='10' font-weight='bold' "
                    f"fill='{'#ffd76a' if sel else '#9aa3a9'}'>{label}</text>")
            picture(pid, f"tab_{label.lower()}_{state}", w, 26, body)
    # The tabs' fields, popup buttons and drawn texts lie over these pictures (at (0, 26)):
    # each place where the tab draws black text is a light card.
    rows = "".join(
        engraved(8, 124 + 22 * i if i < 3 else 222, "Kill", 9, weight="normal")
        + card(104 + 14, 110 + 22 * i if i < 3 else 208, 0, 0)
        + card(104, 110 + 22 * i if i < 3 else 208, 20, 17)
        + engraved(128, 124 + 22 * i if i < 3 else 222, t, 9, weight="normal")
        for i, t in enumerate(("primary", "secondary", "tertiary", "others")))
    mission = (engraved(6, 15, "Name:") + well(38, 2, 144, 17) + engraved(6, 37, "Target:")
               + engraved(6, 59, "Start time:") + engraved(119, 59, ":")
               + engraved(6, 81, "Weather:")
               + "<path d='M6 92.5 H182' stroke='#15181a'/><path d='M6 93.5 H182' stroke='#5f686e'/>"
               + engraved(6, 104, "Kills required / available") + rows
               + "<path d='M6 180.5 H182' stroke='#15181a' stroke-dasharray='2 2'/>"
               + engraved(6, 198, "Other objective items", 8, weight="normal")
               + well(8, 247, 175, 201))
    # The header card (1286) covers the top; the route list's six rows are painted by the tab
    # between its scroll buttons, and the command's panel or picture fills the rest from y 223.
    unit = (engraved(6, 60, "Route") + engraved(160, 60, "Edit", 8, weight="normal")
            + well(10, 80, 151, 115) + well(162, 63, 22, 126)
            + "<path d='M0 195.5 H186' stroke='#15181a'/><path d='M0 196.5 H186' stroke='#5f686e'/>")
    info = (engraved(6, 19, "Unit:") + card(4, 30, 180, 64)
            + engraved(6, 104, "Photograph") + well(4, 109, 184, 88))
    for pid, name, extra in ((1188, "mission", mission), (1187, "unit", unit), (1189, "info", info)):
        picture(pid, f"panel_{name}", 192, 454, panel(name, extra), dither=True)


ICONS = [  # glyph, (selected friendly, selected enemy, friendly, enemy)
    ("air", (1408, 1396, 1235, 1223)), ("large", (1537, 1535, 1536, 1540)),
    ("column", (1394, 1405, 1243, 1231)), ("ship", (1409, 1397, 1237, 1225)),
    ("heli", (1414, 1400, 1239, 1227)), ("sam", (1417, 1403, 1241, 1229)),
    ("aaa", (1406, 1419, 1233, 1244)), ("base", (1407, 1395, 1259, 1262)),
    ("bridge", (1411, 1399, 1410, 1398)), ("site", (1416, 1402, 1415, 1401)),
    ("target", (1418, 1404, 1260, 1258)), ("carrier", (1413, None, 1412, None)),
]


def icon(pid, glyph, fill, edge, mark, selected, name):
    w, h = 22, 18
    body = (f"<rect width='{w}' height='{h}' fill='{edge}'/>"
            f"<rect x='1' y='1' width='{w-2}' height='{h-2}' fill='{fill}'/>")
    if selected:
        body += f"<rect x='1.5' y='1.5' width='{w-3}' height='{h-3}' fill='none' stroke='#ffffff'/>"
    body += unit_glyph(glyph, mark, 0.72, 2.4, 1.6)
    picture(pid, name, w, h, body)


def icons():
    lines.append("")
    lines.append("# Map symbols, 22 x 18: friendly forces blue, hostile red; the selected unit's symbol")
    lines.append("# lights up (it blinks between the two on the map). The player's aircraft is gold.")
    done = set()
    for glyph, ids in ICONS:
        looks = (("sel_friendly", "#7fb2ff", "#ffffff", "#0a1e46", True),
                 ("sel_enemy", "#ff8a7a", "#ffffff", "#4a0a06", True),
                 ("friendly", "#1f4fa8", "#0a1430", "#ffffff", False),
                 ("enemy", "#b3231a", "#2c0604", "#ffffff", False))
        for pid, (name, fill, edge, mark, sel) in zip(ids, looks):
            if pid is None or pid in done:
                continue
            done.add(pid)
            icon(pid, glyph, fill, edge, mark, sel, f"icon_{glyph}_{name}")
    for pid, sel in ((1534, True), (1538, False)):
        icon(pid, "air", "#ffd24a" if sel else "#c99a1a", "#ffffff" if sel else "#3a2a00",
             "#3a2a00" if sel else "#ffffff", sel, "icon_player_" + ("selected" if sel else "plain"))


def cursors():
    lines.append("")
    lines.append("# The map tools' cursors: grabbing and open hand, zoom in and out, measuring,")
    lines.append("# placing a waypoint, and placing each kind of unit.")

    def cursor(cid, name, body, hx, hy):
        fname = f"{cid}_{name}.svg"
        write(CUR, fname, svg(32, 32, body))
        lines.append(f"cursor {cid} cursors/{fname} {hx} {hy}")

    hand = ("<path d='M9 14 V6.5 a1.6 1.6 0 0 1 3.2 0 V12 V4.5 a1.6 1.6 0 0 1 3.2 0 V12 V5.5 a1.6 1.6 0 0 1 3.2 0 "
            "V12.5 V8 a1.6 1.6 0 0 1 3.2 0 V17 Q21.8 24 16 25 H13 Q9 25 6 19 L4 15 a1.5 1.5 0 0 1 2.6 -1.5 Z' "
            "fill='#ffffff' stroke='#000000' stroke-width='1'/>")
    fist = ("<path d='M8 13 Q8 10 11 10 H20 Q23 10 23 13 V18 Q23 24 16.5 25 H14 Q9 25 8 19 Z' fill='#ffffff' stroke='#000000'/>"
            "<path d='M12 10 V14 M15 10 V14 M18 10 V14' stroke='#000000'/>")
    cursor(292, "grab", fist, 15, 16)
    cursor(293, "hand", hand, 15, 14)
    lens = ("<circle cx='12' cy='12' r='8' fill='#ffffff' fill-opacity='0.85' stroke='#000000' stroke-width='2'/>"
            "<path d='M18 18 L27 27' stroke='#000000' stroke-width='4' stroke-linecap='round'/>")
    cursor(294, "zoom_in", lens + "<path d='M8 12 H16 M12 8 V16' stroke='#000000' stroke-width='2'/>", 12, 12)
    cursor(296, "zoom_out", lens + "<path d='M8 12 H16' stroke='#000000' stroke-width='2'/>", 12, 12)
    cross = ("<path d='M16 2 V12 M16 20 V30 M2 16 H12 M20 16 H30' stroke='#ffffff' stroke-width='3'/>"
             "<path d='M16 2 V12 M16 20 V30 M2 16 H12 M20 16 H30' stroke='#000000' stroke-width='1'/>")
    cursor(297, "measure", cross + "<path d='M20 26 L30 20' stroke='#000000' stroke-width='2'/>"
           "<path d='M22 25 L21 23.3 M25 23.2 L24 21.5 M28 21.4 L27 19.7' stroke='#000000'/>", 16, 16)
    cursor(298, "waypoint", cross + "<circle cx='16' cy='16' r='3' fill='#949494' stroke='#000000'/>", 16, 16)
    for cid, glyph in zip(range(299, 305), ("air", "column", "ship", "heli", "sam", "aaa")):
        body = (cross + "<rect x='18' y='19' width='13' height='11' fill='#1f4fa8' stroke='#ffffff'/>"
                + unit_glyph(glyph, "#ffffff", 0.46, 18.8, 19.8))
        cursor(cid, f"add_{glyph}", body, 16, 16)


def main():
    lines.extend(["# The mission editor's pictures, palette and cursors (mkpictures; see",
                  "# data/shell/pictures.txt for the form). Written first by make_editor_pictures.py.",
                  ""])
    palette()
    tool_buttons()
    file_buttons()
    strip_and_column()
    tabs()
    popup_buttons()
    text_buttons()
    unit_tab()
    check_boxes()
    initialize_panels()
    order_panel_pictures.order_panels(sys.modules[__name__])
    icons()
    cursors()
    write(HERE, "pictures.txt", "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
