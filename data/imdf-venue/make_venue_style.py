#!/usr/bin/env python3
"""Writes the style set for venues imported from IMDF (typemap.txt,
style.json, style.csv in this folder) from the one table below: every
category number imdf2imb gives a unit, amenity or opening (shops of malls,
rooms of offices, schools and hospitals, toilets, lifts, entrances) gets an
area colour, a label and, where one fits, an icon.

Labels start at level 12 (the whole floor in view) so that named rooms are
labelled at the fitted view wherever the label collision finds room;
priorities put entrances, lifts and toilets first, then the large rooms.

Edit this script, not the files: a test checks that they match.
usage: make_venue_style.py [--check]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# number, name, height (m), outline, top, wall colours (RRGGBB), label text
# colour, text size, priority, icon. Height 0: a point facility without area.
CATEGORIES = [
    (101, "fashion", 3, "B997A0", "F7CAD6", "DEB5C0", "7A2944", 17, 50, "ic_fashion"),
    (102, "shoes and bags", 3, "B398AE", "EFCBE8", "D7B6D0", "6D2C63", 17, 50, "ic_shoes"),
    (103, "jewellery and watches", 3, "A89EB7", "E1D3F5", "CABDDC", "5B3E8A", 17, 50, "ic_jewellery"),
    (104, "beauty and personal care", 3, "BC9F98", "FBD5CB", "E1BFB6", "8A3F35", 17, 50, "ic_beauty"),
    (105, "electronics", 3, "94A5B7", "C6DCF5", "B2C6DC", "1F4E85", 17, 50, "ic_electronics"),
    (106, "home and living", 3, "B2A590", "EEDDC0", "D6C6AC", "6B5226", 17, 50, "ic_home"),
    (107, "kids and toys", 3, "93AFB4", "C4EAF0", "B0D2D8", "1D6B8A", 17, 50, "ic_kids"),
    (108, "sports and outdoor", 3, "99B093", "CDEBC4", "B8D3B0", "2F6B2A", 17, 50, "ic_sports"),
    (109, "books and stationery", 3, "B8AE84", "F6E9B0", "DDD19E", "6E5A12", 17, 45, "ic_books"),
    (110, "supermarket", 4, "8EAB9B", "BEE5CF", "ABCEBA", "1E6B45", 20, 80, "ic_supermarket"),
    (201, "restaurant", 3, "BC9D82", "FBD2AE", "E1BD9C", "8A4210", 17, 60, "ic_restaurant"),
    (202, "cafe and dessert", 3, "AF9F92", "EAD5C3", "D2BFAF", "6B4330", 17, 55, "ic_cafe"),
    (203, "fast food and food court", 3, "BDAA7C", "FCE3A6", "E2CC95", "8A3B20", 17, 60, "ic_fastfood"),
    (301, "cinema and entertainment", 4.5, "A293AF", "D8C5EA", "C2B1D2", "55307A", 20, 80, "ic_cinema"),
    (302, "fitness", 3.5, "92AEA7", "C3E8DF", "AFD0C8", "2D5E55", 17, 45, "ic_fitness"),
    (401, "services", 2.5, "9FA6AC", "D5DEE6", "BFC7CF", "1E6660", 17, 40, "ic_services"),
    (501, "department store", 5, "969BB2", "C8CFEE", "B4BAD6", "2C3775", 20, 85, "ic_department"),
    (601, "toilet", 2.5, "8FB3C4", "CFE8F3", "B6D3E0", "2E4A62", 15, 75, "ic_toilet"),
    (602, "accessible toilet", 2.5, "8FB3C4", "CFE8F3", "B6D3E0", "2E4A62", 15, 75, "ic_accessible"),
    (603, "nursing room", 2.5, "C4A7B9", "F3DCEA", "DEC3D3", "2E4A62", 15, 70, "ic_nursery"),
    (604, "service desk", 0, "", "", "", "2E4A62", 15, 78, "ic_info"),
    (605, "ATM", 0, "", "", "", "2E4A62", 15, 35, "ic_atm"),
    # Amenities of categories without a number of their own (exhibits, phone
    # booths, vending machines): a point with the generic marker.
    (606, "point of interest", 0, "", "", "", "2E4A62", 15, 30, "ic_marker"),
    (701, "lift", 2.5, "8E9DB8", "C9D4EA", "B1BED6", "2E4A62", 15, 80, "ic_lift"),
    (702, "escalator", 0.5, "8E9DB8", "C9D4EA", "B1BED6", "2E4A62", 15, 80, "ic_escalator"),
    (703, "stairs", 0.5, "9B98B0", "D6D3EA", "BFBCD6", "2E4A62", 15, 65, "ic_stairs"),
    (704, "entrance", 0, "", "", "", "2E4A62", 16, 88, "ic_entrance"),
    (705, "car park", 0.3, "A0A4A8", "DADDE0", "C6CACE", "2E4A62", 16, 85, "ic_parking"),
    (801, "classroom", 3, "A9B98C", "E3F0C8", "CCDCB0", "3F5A1E", 17, 55, "ic_classroom"),
    (802, "lecture hall", 4, "9CAB7E", "D5E8B4", "BED29E", "355018", 19, 70, "ic_lecture"),
    (803, "office", 3, "A7B0BD", "DEE5EF", "C7D0DC", "2F3F55", 16, 45, "ic_office"),
    (804, "meeting room", 3, "A3B3C0", "D7E6F2", "C0D0DE", "24445E", 16, 50, "ic_meeting"),
    (805, "laboratory", 3, "8FB5B1", "C9ECE7", "B2D6D1", "1E5A54", 17, 55, "ic_lab"),
    (806, "library", 3.5, "B8AE84", "F6E9B0", "DDD19E", "6E5A12", 18, 65, "ic_library"),
    (807, "room", 3, "B4ADA4", "ECE6DE", "D6CFC6", "4A4037", 16, 40, "ic_room"),
    (808, "lobby and lounge", 0.3, "C4BBA6", "F4EEDF", "E0D8C6", "5A4E35", 16, 45, "ic_lobby"),
    (809, "staff and storage", 2.5, "A8A8A8", "DDDDDD", "C8C8C8", "555555", 14, 20, "ic_staff"),
]

LEVELS = ((12, 0), (16, 2), (19, 4))  # scale level, added text size

# Categories whose icon shows only from a scale level on. Doors (704) are the
# entrances and every interior door, which has no name: a marker on each
# would hide the names of the rooms behind them at the views of a floor
# (level 19 to 21 for most buildings), so their icon shows only from level 22
# (more than 64 pixels a metre); named entrances keep their text.
ICON_FROM = {704: 22}


def records():
    areas, labels, typemap = [], [], []
    for (number, name, height, outline, top, wall, text, size, priority, icon) in CATEGORIES:
        area = 1000 + number if height > 0 else 0
        label = 3000 + number
        typemap.append("%d,%d,0,%d" % (number, area, label))
        if area:
            areas.append((area, name, "12", "%g,FF%s,FF%s,FF%s,FF%s,FFFFCE5C" % (
                height, outline, top, wall, wall)))
        placement = 1 if height == 0 or number in (601, 602, 603, 701, 702, 703, 705) else 0
        levels = LEVELS
        if number in ICON_FROM:
            levels = LEVELS + ((ICON_FROM[number], LEVELS[-1][1]),)
        for level, extra in levels:
            shown = icon if level >= ICON_FROM.get(number, 0) else ""
            labels.append((label, name, str(level), "%d,FF%s,0,0,%d,1,%d,%s" % (
                size + extra, text, placement, priority, shown)))
    return areas, labels, typemap


def fixed():
    return [(1901, "floor region", "12", "0.05,FFBFB8AC,FFF6F3EE,FFE4DED5,FFE4DED5,FFF6F3EE"),
            (1902, "background", "12", "0.05,FFE8ECF0,FFE8ECF0,FFE8ECF0,FFE8ECF0,FFE8ECF0")]


def typemap_text(typemap):
    head = ["key,area,line,label",
            "// Type map for venues imported from IMDF (imdf2imb): the category numbers",
            "// docs/imdf-import.md lists, each with an area code and a label code of",
            "// style.json (or style.csv). Written by make_venue_style.py; edit that.",
            "// docs/styles.md explains the format."]
    return "\n".join(head + typemap) + "\n"


def csv_text(areas, labels):
    lines = ["// Style table for venues imported from IMDF (CSV form); the same records as",
             "// style.json. Written by make_venue_style.py; edit that. docs/styles.md",
             "// explains every column. Colours are AARRGGBB.",
             "code,name,level,columns"]
    for code, name, level, columns in fixed() + areas + labels:
        lines.append("%d,%s,%s,%s" % (code, name, level, columns))
    return "\n".join(lines) + "\n"


def json_group(records):
    by_code = {}
    order = []
    for code, name, level, columns in records:
        if code not in by_code:
            by_code[code] = (name, [])
            order.append(code)
        by_code[code][1].append((level, columns))
    members = []
    for code in order:
        name, paras = by_code[code]
        inner = ", ".join('"%s": "%s"' % (level, columns) for level, columns in paras)
        members.append('    // %d %s\n    "%d": {"para": {%s}}' % (code, name, code, inner))
    return "  {\n" + ",\n".join(members) + "\n  }"


def json_text(areas, labels):
    head = ("// Style table for venues imported from IMDF (JSON form); the same records as\n"
            "// style.csv. Written by make_venue_style.py; edit that. docs/styles.md\n"
            "// explains every column. Colours are AARRGGBB.\n")
    return head + "[\n" + json_group(fixed() + areas) + ",\n" + json_group(labels) + "\n]\n"


def main():
    check = "--check" in sys.argv[1:]
    areas, labels, typemap = records()
    outputs = {"typemap.txt": typemap_text(typemap), "style.csv": csv_text(areas, labels),
               "style.json": json_text(areas, labels)}
    stale = []
    for name, text in outputs.items():
        path = os.path.join(HERE, name)
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(path)
            except OSError:
                stale.append(path)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if stale:
        print("make_venue_style.py: out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
