#!/usr/bin/env python3
"""Wrote the first versions of the theatre map's and the briefing screens' drawn pictures (the
display menus and their labels, the page markers, the page-curl corner, the practice stamp, the
notes and mission-file pages and the zoomed chart's frame; the map's cursors are the mission
editor's). The SVGs are the
sources from then on; edit them, or change this script and run it again from this folder.
The charts and the mission pages themselves are drawn at build time by mkbriefing."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
THEATRE = os.path.join(HERE, "..", "theatre")
MONO = "Liberation Mono, DejaVu Sans Mono, monospace"
SANS = "Liberation Sans, DejaVu Sans, sans-serif"
DISPLAY_BG, SCANLINE, GREEN, DIM, TITLE = "#0a140a", "#0e1c0e", "#50ff70", "#1e6a2c", "#a0ffb0"
lines = []


def write(folder, name, svg, entry):
    with open(os.path.join(folder, name), "w") as f:
        f.write(svg)
    lines.append(entry)


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            % (w, h, w, h)) + body + "</svg>\n"


def text(x, y, s, size, fill, anchor="start", family=MONO, weight="bold"):
    s = s.replace("&", "&amp;")
    return ('<text x="%g" y="%g" font-family="%s" font-size="%g" font-weight="%s" fill="%s" '
            'text-anchor="%s">%s</text>\n' % (x, y, family, size, weight, fill, anchor, s))


def display_bg(w, h, screen_y):
    """The display's dark glass with its scan lines, in phase with the menu picture under it."""
    body = '<rect width="%d" height="%d" fill="%s"/>\n' % (w, h, DISPLAY_BG)
    for y in range(h):
        if (screen_y + y - 249) % 3 == 0:
            body += '<line x1="0" y1="%d" x2="%d" y2="%d" stroke="%s"/>\n' % (y, w, y, SCANLINE)
    return body


def page_bg(ox, oy, w, h):
    """The notebook page's paper, ruled lines and margin, seen through a w x h window at (ox, oy)
    of the 190 x 308 page."""
    body = ('<defs><linearGradient id="paper" gradientUnits="userSpaceOnUse" x1="%g" y1="%g" '
            'x2="%g" y2="%g"><stop offset="0" stop-color="#f2ead2"/><stop offset="1" '
            'stop-color="#ddd2b2"/></linearGradient></defs>\n' % (-ox, -oy, 190 - ox, 308 - oy))
    body += '<rect width="%d" height="%d" fill="url(#paper)"/>\n' % (w, h)
    for y in range(51, 290, 11):
        if oy <= y < oy + h:
            body += ('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="#b8c8d8" stroke-width="0.7"/>\n'
                     % (max(4 - ox, 0), y - oy, min(186 - ox, w), y - oy))
    if ox <= 22 < ox + w:
        body += ('<line x1="%g" y1="0" x2="%g" y2="%d" stroke="#d89a9a" stroke-width="0.7"/>\n'
                 % (22 - ox, 22 - ox, h))
    return body


def menu(ident, name, title, right):
    body = display_bg(213, 204, 249)
    for k, label in enumerate(["PILOT", "SETTINGS", "THEATER", "MISSION", "INSTANT ACT"]):
        body += text(6, 36 + 36 * k, label, 10, GREEN)
    for k, (label, size) in enumerate(right):
        body += text(207, 36 + 36 * k, label, size, GREEN, "end")
    body += text(106, 12, title, 9, TITLE, "middle")
    write(THEATRE if ident == 282 else HERE, name, svg(213, 204, body),
          "picture %d pictures/%s/%s 1022" % (ident, "theatre" if ident == 282 else "briefing", name))


def label(ident, name, s, y, w=81, h=15, size=8, fill=GREEN, baseline=11):
    body = display_bg(w, h, y) + text(w - 2, baseline, s, size, fill, "end")
    write(HERE, name, svg(w, h, body), "picture %d pictures/briefing/%s 1022" % (ident, name))


def arrow(ident, name, up, fill):
    body = display_bg(81, 15, 310)
    tip, base = (3, 11) if up else (11, 3)
    body += '<path d="M54 %d L59 %d L64 %d Z" fill="%s"/>\n' % (base, tip, base, fill)
    body += text(79, 11, "UP" if up else "DN", 8, fill, "end")
    write(HERE, name, svg(81, 15, body), "picture %d pictures/briefing/%s 1022" % (ident, name))


def page(ident, name, heading, subheading, extra=""):
    body = page_bg(0, 0, 190, 308)
    body += text(95, 17, heading, 9, "#2a2a40", "middle", SANS)
    if subheading:
        body += text(95, 31, subheading, 10, "#7a1a14", "middle", SANS)
    body += extra
    write(HERE, name, svg(190, 308, body), "picture %d pictures/briefing/%s 1022 dither" % (ident, name))


lines.append("# The theatre map and the mission briefing screens (make_pictures.py in pictures/briefing")
lines.append("# wrote the first versions): display menus and labels, page markers, the page curl, the")
lines.append("# practice stamp, the notes and mission-file pages, the zoomed chart's frame.")
menu(282, "282_theatre_menu.svg", "THEATER",
     [("TRAINING", 10), ("NETWORK", 10), ("CAMPAIGN TOUR", 9), ("MISSION EDITOR", 9)])
menu(297, "297_mission_menu.svg", "MISSION", [])
menu(357, "357_instant_action_menu.svg", "INSTANT ACTION", [])

CAMPAIGN = ["MERROW YARD", "FUEL DEPOT", "TARSLEY CAP", "SOLAR PLANT", "DUNMERE YARD",
            "NIGHT SIGNALS", "ASTEL CAMP", "TOLVANE ROAD", "GRISBY", "TOLVANE DEPOT",
            "DUNMERE FIELD", "RAVEL FACTORY", "BRENNICK RAID", "PELLITH", "FORD ARMOUR",
            "WILD WEASEL", "ULMET HQ", "SANDY ONE", "FENNICK RADAR", "VARRO NIGHT", "SCUD HUNT",
            "LANDING FORCE", "BATTLESHIP", "ASTEL NIGHT", "VALLEN DAM", "KESSEL POWER",
            "HARROW YARD", "LAST LAUNCH"]
for m, short in enumerate(CAMPAIGN, 1):
    ident = 358 if m == 28 else 372 + m
    label(ident, "%d_campaign_%02d.svg" % (ident, m), "%d %s" % (m, short), 310)
TRAINING = ["TAKEOFF", "LANDING", "CARRIER OPS", "NAV & RADAR", "AIR-TO-GROUND", "AIR-TO-AIR"]
for m, short in enumerate(TRAINING, 1):
    label(358 + m, "%d_training_%d.svg" % (358 + m, m), "%d %s" % (m, short), 310)
NETWORK = ["RANGE DUEL", "BRENNICK SWEEP", "NIGHT RAID", "VARRO RIDGE", "LOW CEILING", "HEAD ON"]
for m, short in enumerate(NETWORK, 1):
    ident = [371, 366, 367, 368, 369, 370][m - 1]
    label(ident, "%d_network_%d.svg" % (ident, m), "%d %s" % (m, short), 310)
arrow(403, "403_up.svg", True, GREEN)
arrow(404, "404_up_dim.svg", True, DIM)
arrow(401, "401_down.svg", False, GREEN)
arrow(402, "402_down_dim.svg", False, DIM)
label(1391, "1391_mission_editor.svg", "MISSION EDITOR", 313, w=78, h=12, size=9, baseline=9)
label(1390, "1390_load_mission.svg", "LOAD MISSION", 349, w=78, h=12, size=9, baseline=9)
label(581, "581_preflight.svg", "PREFLIGHT", 277, w=54, h=12, size=9, baseline=9)
label(582, "582_preflight_dim.svg", "PREFLIGHT", 277, w=54, h=12, size=9, fill=DIM, baseline=9)
label(583, "583_next_mission.svg", "GET NEXT MISSION", 277, w=90, h=12, size=9, baseline=9)
label(584, "584_next_mission_dim.svg", "GET NEXT MISSION", 277, w=90, h=12, size=9, fill=DIM,
      baseline=9)

# Page markers at (486, 442): page offset (50, 294).
for ident, n, of in [(542, 1, 3), (543, 2, 3), (544, 3, 3), (546, 1, 2), (547, 2, 2)]:
    body = page_bg(50, 294, 90, 11) + text(45, 9, "PAGE %d OF %d" % (n, of), 7, "#34344a",
                                           "middle", SANS)
    name = "%d_page_%d_of_%d.svg" % (ident, n, of)
    write(HERE, name, svg(90, 11, body), "picture %d pictures/briefing/%s 1022" % (ident, name))

# The page-curl corner at (600, 429): page offset (164, 281), 26 x 27.
for ident, lit in [(574, False), (573, True)]:
    body = page_bg(164, 281, 26, 27)
    body += '<path d="M26 4 L26 27 L3 27 Z" fill="#3a3024"/>\n'  # the cover under the page
    flap = "#f6e6b0" if lit else "#e9e0c4"
    edge = "#d08a10" if lit else "#8a7a5a"
    body += ('<path d="M3 27 L26 4 Q14 8 9 14 Q5 20 3 27 Z" fill="%s" stroke="%s" '
             'stroke-width="0.8"/>\n' % (flap, edge))
    body += '<path d="M9 14 Q5 20 3 27" fill="none" stroke="#b0a27e" stroke-width="0.6"/>\n'
    name = "%d_page_curl%s.svg" % (ident, "_lit" if lit else "")
    write(HERE, name, svg(26, 27, body), "picture %d pictures/briefing/%s 1022" % (ident, name))

# The practice stamp at (450, 404): page offset (14, 256).
body = page_bg(14, 256, 132, 36)
body += '<g transform="rotate(-4 66 18)" opacity="0.85">\n'
body += ('<rect x="4" y="4" width="124" height="28" rx="3" fill="none" stroke="#b4201c" '
         'stroke-width="2"/>\n')
body += text(66, 17, "PRACTICE ONLY", 11, "#b4201c", "middle", SANS)
body += text(66, 28, "CAREER UNAFFECTED", 8, "#b4201c", "middle", SANS)
body += "</g>\n"
write(HERE, "439_practice_stamp.svg", svg(132, 36, body),
      "picture 439 pictures/briefing/439_practice_stamp.svg 1022")

page(1043, "1043_notes_page.svg", "CAMPAIGN MISSION", "NOTES")
page(1446, "1446_mission_file_briefing.svg", "MISSION FILE", "",
     text(10, 40, "NAME", 7, "#34344a", "start", SANS))
page(1445, "1445_mission_file_notes.svg", "MISSION FILE", "NOTES")

# The zoomed chart's frame: the view window at (6, 6), 179 x 213, and the hints below it.
body = page_bg(0, 0, 190, 308)
body += '<rect x="3" y="3" width="185" height="219" fill="#2c3440"/>\n'
body += '<rect x="6" y="6" width="179" height="213" fill="#a8c8e0"/>\n'
body += text(95, 238, "CLOSE VIEW", 9, "#2a2a40", "middle", SANS)
hints = ["Drag the map to move it.", "Click the page beside it", "to see the whole theater."]
for k, h in enumerate(hints):
    body += text(12, 256 + 11 * k, h, 8, "#1e1e30", "start", MONO, "normal")
write(THEATRE, "284_zoom_frame.svg", svg(190, 308, body),
      "picture 284 pictures/theatre/284_zoom_frame.svg 1022 dither")

with open(os.path.join(HERE, "pictures.lines"), "w") as f:
    f.write("\n".join(lines) + "\n")
