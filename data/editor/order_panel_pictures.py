"""The pictures of the order commands' panels: what a unit does at a waypoint. Each is drawn at
(0, 223) of the side panel, 192 x 257, below the Unit tab's route list; the panel's popup buttons
and check boxes lie over it at the places named here (screen y = 223 + picture y), and the
engraved labels say what each one sets. make_editor_pictures.py calls order_panels() with
itself, whose drawing helpers these pictures share.
"""

TOP = 223  # the panels' top on the screen


def order_panels(m):
    m.lines.append("")
    m.lines.append("# The order commands' panels, 192 x 257 at (0, 223): popup buttons and check boxes")
    m.lines.append("# lie over the labels; the Bomb and Shell Waypoint panels have a second picture for a")
    m.lines.append("# waypoint on an airbase, target or carrier, whose card shows that unit.")

    def y(screen_y):
        return screen_y - TOP

    def label(x, screen_y, text, size=9, anchor="start", weight="bold"):
        # Baseline so the text sits level with a 17-pixel popup button whose top is screen_y.
        return m.engraved(x, y(screen_y) + 12, text, size, anchor, weight)

    def small(x, py, text, anchor="start", colour="#c8d0d5", size=8):
        return (f"<text x='{x}' y='{py}' text-anchor='{anchor}' {m.FONT} font-size='{size}' "
                f"fill='{colour}'>{text}</text>")

    def frame(title, body, notes):
        rule = "<path d='M6 21.5 H180' stroke='#15181a'/><path d='M6 22.5 H180' stroke='#5f686e'/>"
        head = (f"<text x='9' y='16' {m.FONT} font-size='11' font-weight='bold' fill='#15181a'>{title}</text>"
                f"<text x='8' y='15' {m.FONT} font-size='11' font-weight='bold' fill='#ffd76a'>{title}</text>")
        note = ""
        if notes:
            top = 257 - 14 - 12 * len(notes)
            note = m.well(6, top, 180, 12 * len(notes) + 8)
            for i, text in enumerate(notes):
                note += small(12, top + 14 + 12 * i, text)
        return m.panel_part(257) + head + rule + body + note

    def pair_heads(xs, screen_y, width):
        # "Least" and "Most" over a pair of popups whose top is screen_y.
        return "".join(m.engraved(x + width / 2, y(screen_y) - 4, t, 8, "middle", "normal")
                       for x, t in zip(xs, ("Least", "Most")))

    def target_card():
        # The unit under the waypoint: its icon at (70, 342), its side at (91, 328) and its kind and
        # number at (91, 340), drawn by the panel in black on this card.
        return (m.engraved(8, y(324) - 5, "Target at the waypoint", 8, weight="normal")
                + m.card(52, y(324), 134, 34)
                + "<path d='M82.5 " + str(y(324) + 4) + " V" + str(y(324) + 30) + "' stroke='#c4c9cc'/>")

    def no_target():
        return (m.engraved(8, y(324) - 5, "Target at the waypoint", 8, weight="normal")
                + m.well(6, y(324), 180, 34)
                + small(96, y(324) + 14, "None: drag the waypoint onto", "middle", "#9aa3a9")
                + small(96, y(324) + 26, "an airbase, target or carrier.", "middle", "#9aa3a9"))

    def save(pid, name, title, body, notes):
        m.picture(pid, f"order_{name}", 192, 257, frame(title, body, notes), dither=True)

    # Takeoff: the clearance box at (54, 270) with its label below it, (56, 292) 106 x 13.
    save(1313, "takeoff", "Takeoff",
         m.engraved(8, y(262), "Tower", 8, weight="normal")
         + m.engraved(56, y(292) + 10, "Request clearance", 9, weight="normal")
         + "<path d='M6 " + str(y(316) + 0.5) + " H180' stroke='#15181a' stroke-dasharray='2 2'/>",
         ["Rolls from the parking place to", "the runway and climbs out. With", "clearance it waits for the tower."])

    # Fly To Base and Land: the base popup at (47, 248), the pattern box at (40, 269) with its
    # label at (53, 269).
    save(1300, "land", "Fly To Base and Land",
         label(8, 248, "Base:")
         + m.engraved(55, y(269) + 10, "Enter landing pattern", 9, weight="normal"),
         ["Flies to the base and lands. The", "waypoint moves onto the base's", "runway; the route ends there.",
          "Bases that can't take the unit", "are greyed."])

    # Explode: the size popup at (97, 267), and what each size weighs.
    sizes = (("Small", "500 lb"), ("Medium", "1000 lb"), ("Large", "2000 lb"), ("Nuke", "15,000 lb"))
    table = m.well(20, y(296), 152, 66)
    for i, (name, weight) in enumerate(sizes):
        row = y(296) + 14 + 15 * i
        table += small(30, row, name, colour="#ffd76a", size=9) + small(162, row, weight, "end", size=9)
    save(1293, "explode", "Explode",
         label(8, 267, "Size of blast:") + m.engraved(8, y(292), "Charge", 8, weight="normal") + table,
         ["The unit blows up on reaching", "the waypoint."])

    # Set Heading: least and most at (61, 267) and (111, 267).
    save(1305, "heading", "Set Heading",
         pair_heads((61, 111), 267, 50) + label(8, 267, "Heading")
         + small(96, y(300), "degrees, 0 is north", "middle", "#9aa3a9"),
         ["Turns onto a heading between", "the least and the most; \u201c--\u201d", "for the most holds one heading."])

    # Set Speed: least and most at (23, 267) and (104, 267).
    save(1307, "speed", "Set Speed",
         pair_heads((23, 104), 267, 81)
         + small(96, y(300), "knots; vehicles in mph", "middle", "#9aa3a9"),
         ["Flies or drives at a speed", "between the least and the most."])

    # Set Altitude: least and most at (23, 267) and (104, 267).
    save(1304, "altitude", "Set Altitude",
         pair_heads((23, 104), 267, 81)
         + small(96, y(300), "NOE hugs the ground; RALT is", "middle", "#9aa3a9")
         + small(96, y(312), "above ground, BALT above sea", "middle", "#9aa3a9"),
         ["Climbs or descends to an", "altitude between the least and", "the most."])

    # Set Timer: least minutes and seconds at (38, 277) and (38, 308), most at (122, 277) and
    # (122, 308).
    timer = (m.engraved(63, y(277) - 5, "Least", 8, "middle", "normal")
             + m.engraved(147, y(277) - 5, "Most", 8, "middle", "normal")
             + label(6, 277, "Min", 8, weight="normal") + label(6, 308, "Sec", 8, weight="normal")
             + label(105, 277, "to", 8, "middle", "normal") + label(105, 308, "to", 8, "middle", "normal")
             + "<path d='M36 " + str(y(300) + 0.5) + " H176' stroke='#15181a' stroke-dasharray='2 2'/>")
    save(1314, "timer", "Set Timer", timer,
         ["Waits at the waypoint for a time", "between the least and the most,", "then goes on."])

    # Wait Near: the unit popup at (47, 267), its ID at (130, 288), the distance at (104, 309).
    save(1315, "wait_near", "Wait Near",
         label(8, 267, "Unit:") + label(126, 288, "ID:", anchor="end")
         + label(100, 309, "Within:", anchor="end"),
         ["Waits at the waypoint until the", "unit chosen comes as near as", "the distance given."])

    # Bomb Waypoint: the weapon at (6, 267) under its heading, the ripple at (130, 288).
    bomb = (m.engraved(8, y(267) - 4, "Weapon", 8, weight="normal")
            + label(126, 288, "Ripple:", anchor="end"))
    notes = ["Only weapons of the loadout", "are offered."]
    save(1288, "bomb", "Bomb Waypoint", bomb + no_target(), notes)
    save(1360, "bomb_target", "Bomb Waypoint", bomb + target_card(), notes)

    # Shell Waypoint: no controls.
    shell = (m.engraved(8, y(262), "The unit's guns open fire on", 9, weight="normal")
             + m.engraved(8, y(276), "the waypoint when it comes in", 9, weight="normal")
             + m.engraved(8, y(290), "range.", 9, weight="normal"))
    save(1308, "shell", "Shell Waypoint", shell + no_target(), [])
    save(1447, "shell_target", "Shell Waypoint", shell + target_card(), [])

    # Set Aggressiveness: the popup at (20, 284).
    save(1306, "aggressiveness", "Set Aggressiveness",
         m.engraved(20, y(284) - 5, "Pilots fight", 8, weight="normal"),
         ["High: they press every attack.", "None: they avoid a fight."])
