#!/usr/bin/env python3
"""Writes data/imdf-sample/: a small IMDF venue that imdf2imb's tests and the
demo convert.

Lotus Harbour Centre (莲港中心) is a fictional three-level shopping centre at
30.652 N, 104.066 E: one building of 80 m by 50 m with a basement (B1: car
park, supermarket), a ground floor (shops, cafes, the main entrance) and a
first floor (restaurant, cinema, books, toys, an atrium open to below). An
east-west corridor runs through the middle of every level.

The plan is drawn in metres (x east, y north, from the south-west corner) and
converted to longitude/latitude with seven decimals, as IMDF data usually
has. Identifiers are UUIDs derived from stable names (uuid5), so the output
is the same on every run:

    python3 tools/imdf2imb/make_imdf_sample.py            # rewrite the files
    python3 tools/imdf2imb/make_imdf_sample.py --check    # exit 1 if stale

The venue deliberately holds what an import has to deal with: rings in
GeoJSON's counter-clockwise order (and one clockwise), a level with a hole,
a MultiPolygon unit, circulation and open-to-below units, a unit with two
occupants, a kiosk in a corridor, names in en, en-GB, zh-Hans and zh-Hant only, one name too long
for the records, and amenities without names.
"""

import argparse
import json
import math
import os
import sys
import uuid

ORIGIN_LAT = 30.652
ORIGIN_LON = 104.066
METRES_PER_DEGREE = 6378137.0 * math.pi / 180.0
NAMESPACE = uuid.UUID("6f1c2a4e-5b3d-4e8f-9a7b-0c1d2e3f4a5b")
W = 0.25  # half a wall between neighbouring units


def uid(name):
    return str(uuid.uuid5(NAMESPACE, "lotus-harbour/" + name))


def lonlat(x, y):
    lat = ORIGIN_LAT + y / METRES_PER_DEGREE
    lon = ORIGIN_LON + x / (METRES_PER_DEGREE * math.cos(math.radians(ORIGIN_LAT)))
    return [round(lon, 7), round(lat, 7)]


def rect(x0, y0, x1, y1, clockwise=False):
    """A closed rectangle ring; counter-clockwise as GeoJSON asks unless told."""
    ring = [(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)]
    if clockwise:
        ring.reverse()
    return [lonlat(x, y) for x, y in ring]


def inner(x0, y0, x1, y1, **kw):
    return rect(x0 + W, y0 + W, x1 - W, y1 - W, **kw)


def polygon(*rings):
    return {"type": "Polygon", "coordinates": list(rings)}


def point(x, y):
    return {"type": "Point", "coordinates": lonlat(x, y)}


def feature(kind, key, geometry, properties):
    return {"id": uid(kind + "/" + key), "type": "Feature", "feature_type": kind,
            "geometry": geometry, "properties": properties}


def labels(en=None, zh=None, **others):
    out = {}
    if en is not None:
        out["en"] = en
    if zh is not None:
        out["zh-Hans"] = zh
    for tag, text in others.items():
        out[tag.replace("_", "-")] = text
    return out


LEVELS = [
    # key, ordinal, name, Chinese name, short name
    ("b1", -1, "Basement", "地下一层", "B1"),
    ("gf", 0, "Ground Floor", "一层", "GF"),
    ("l1", 1, "Level 1", "二层", "L1"),
]

# Units: level, key, IMDF category, outline (Polygon or MultiPolygon), name.
ATRIUM = (45.0, 32.0, 60.0, 45.0)
UNITS = [
    ("b1", "parking", "parking", polygon(inner(0, 0, 80, 20)), labels("Car Park P1", "停车场")),
    ("b1", "supermarket", "room", polygon(inner(0, 30, 40, 50)), None),
    ("b1", "restroom", "restroom.unisex", polygon(inner(70, 30, 80, 40)), labels("Restroom", "洗手间")),
    ("b1", "corridor", "walkway", polygon(rect(0, 20, 80, 30)), None),
    ("gf", "coffee", "room", polygon(inner(0, 0, 16, 20)), None),
    ("gf", "fashion", "room", polygon(inner(16, 0, 36, 20, clockwise=True)), None),
    ("gf", "jewellery", "room", polygon(inner(36, 0, 52, 20)), None),
    ("gf", "pharmacy", "room", polygon(inner(52, 0, 64, 20)), None),
    ("gf", "teahouse", "room", polygon(inner(64, 0, 80, 20)), None),
    ("gf", "dimsum", "foodservice", polygon(inner(0, 30, 40, 50)), None),
    ("gf", "corridor", "walkway", polygon(rect(0, 20, 80, 30)), None),
    ("l1", "sichuan", "room", polygon(inner(0, 0, 20, 20)), None),
    ("l1", "cinema", "movietheater",
     {"type": "MultiPolygon", "coordinates": [[inner(20, 0, 50, 20)], [inner(52, 0, 60, 10)]]}, None),
    ("l1", "toys", "room", polygon(inner(60, 0, 80, 20)), None),
    ("l1", "books", "room", polygon(inner(0, 30, 25, 50)), None),
    ("l1", "community", "room", polygon(inner(25, 30, 40, 50)),
     labels("Community Room", "社区活动室")),
    ("l1", "atrium", "opentobelow", polygon(rect(*ATRIUM)), None),
    ("l1", "corridor", "walkway", polygon(rect(0, 20, 80, 30)), None),
]

# Occupants: key, unit (level/key), IMDF category, name, anchor point.
OCCUPANTS = [
    ("freshmart", "b1/supermarket", "grocery", labels("FreshMart", "鲜集超市"), (20, 40)),
    ("harbour-coffee", "gf/coffee", "cafe", labels("Harbour Coffee", "海港咖啡"), (8, 10)),
    ("moonlight", "gf/fashion", "clothing", labels("Moonlight Fashion", "月光时装"), (26, 10)),
    ("jade-garden", "gf/jewellery", "jewelry", labels("Jade Garden Jewellery", "玉园珠宝"), (44, 10)),
    ("kangning", "gf/pharmacy", "pharmacy", labels("Kangning Pharmacy", "康宁药房"), (58, 10)),
    ("fuqi-tea", "gf/teahouse", "tea", {"zh-Hant": "福氣茶館"}, (72, 10)),
    ("grand-imperial", "gf/dimsum", "restaurant.chinese",
     labels("The Grand Imperial Harbourfront Tea House and Dim Sum Restaurant", "皇家海滨茶楼"),
     (20, 40)),
    ("sichuan-kitchen", "l1/sichuan", "restaurant", labels("Sichuan Kitchen", "川味厨房"), (10, 10)),
    ("starlight", "l1/cinema", "cinema", labels("Starlight Cinema", "星光影城"), (35, 10)),
    ("little-panda", "l1/toys", "toys", labels("Little Panda Toys", "小熊猫玩具"), (70, 10)),
    ("inkwell", "l1/books", "books", {"en-GB": "Inkwell Books", "zh-Hans": "墨香书店"}, (12, 40)),
    ("inkwell-cafe", "l1/books", "cafe", labels("Inkwell Cafe", "墨香咖啡"), (20, 45)),
]

# Kiosks: key, level, outline, occupant key, occupant category, occupant name.
# The occupant's anchor lies in the corridor unit and is the kiosk's anchor.
KIOSKS = [
    ("pearl-tea", "gf", polygon(rect(61, 23.5, 64, 26.5)), "tea",
     labels("Pearl Bubble Tea", "珍珠奶茶")),
]

# Amenities: key, unit or units (level/key), IMDF category, name or None,
# point. The lift serves all three levels: its unit_ids name the corridor of
# each.
AMENITIES = [
    ("lift", ["b1/corridor", "gf/corridor", "l1/corridor"], "elevator", None, (45, 25)),
    ("b1-restroom", "b1/restroom", "restroom.unisex", None, (75, 35)),
    ("gf-escalator", "gf/corridor", "escalator", None, (55, 25)),
    ("gf-info", "gf/corridor", "information", labels("Information", "服务台"), (30, 25)),
    ("gf-atm", "gf/corridor", "atm", labels("ATM", "自动取款机"), (70, 28)),
    ("l1-escalator", "l1/corridor", "escalator", None, (55, 25)),
    ("l1-babychange", "l1/corridor", "babychanging", labels("Baby Care Room", "母婴室"), (75, 28)),
]

# Openings: key, level, IMDF category, name or None, door line.
OPENINGS = [
    ("b1-ramp", "b1", "automobile", labels("Car Park Entry", "停车场入口"), [(78, 0), (80, 0)]),
    ("b1-door", "b1", "pedestrian", None, [(40, 30), (42, 30)]),
    ("gf-main", "gf", "pedestrian.principal", labels("Main Entrance", "正门"), [(0, 22), (0, 28)]),
    ("gf-east", "gf", "pedestrian", labels("East Entrance", "东门"), [(80, 23), (80, 27)]),
    ("gf-coffee", "gf", "pedestrian", None, [(6, 20), (8, 20), (10, 20)]),
    ("l1-cinema", "l1", "pedestrian", None, [(33, 20), (37, 20)]),
]


def collection(features):
    return {"type": "FeatureCollection", "features": features}


def build():
    address = feature("address", "main", None, {
        "address": "88 Lotus Harbour Road", "unit": None, "locality": "Qinghe",
        "province": None, "country": "CN", "postal_code": "610000",
        "postal_code_ext": None, "postal_code_vanity": None})
    venue = feature("venue", "lotus-harbour", polygon(rect(-10, -10, 90, 60)), {
        "category": "shoppingcenter", "restriction": None,
        "name": labels("Lotus Harbour Centre", "莲港中心"),
        "alt_name": None, "hours": "Mo-Su 10:00-22:00", "phone": None,
        "website": None, "display_point": point(40, 25), "address_id": address["id"]})
    building = feature("building", "main", None, {
        "name": labels("Lotus Harbour Centre", "莲港中心"), "alt_name": None,
        "category": "unspecified", "restriction": None,
        "display_point": point(40, 25), "address_id": address["id"]})
    footprint = feature("footprint", "ground", polygon(rect(0, 0, 80, 50)), {
        "category": "ground", "name": None, "building_ids": [building["id"]]})

    levels = {}
    for key, ordinal, name, zh, short in LEVELS:
        rings = [rect(0, 0, 80, 50)]
        if key == "l1":
            rings.append(rect(*ATRIUM, clockwise=True))  # the atrium is a hole
        levels[key] = feature("level", key, polygon(*rings), {
            "category": "unspecified", "restriction": None, "outdoor": False,
            "ordinal": ordinal, "name": labels(name, zh), "short_name": labels(short),
            "display_point": point(40, 25), "address_id": address["id"],
            "building_ids": [building["id"]]})

    units = {}
    for level, key, category, geometry, name in UNITS:
        units[level + "/" + key] = feature("unit", level + "/" + key, geometry, {
            "category": category, "restriction": None, "accessibility": None,
            "name": name, "alt_name": None, "level_id": levels[level]["id"],
            "display_point": None})

    anchors = []
    occupants = []
    for key, unit, category, name, (x, y) in OCCUPANTS:
        anchor = feature("anchor", key, point(x, y), {
            "address_id": None, "unit_id": units[unit]["id"]})
        anchors.append(anchor)
        occupants.append(feature("occupant", key, None, {
            "name": name, "category": category, "anchor_id": anchor["id"],
            "hours": "Mo-Su 10:00-22:00", "phone": None, "website": None,
            "validity": None, "correlation_id": None}))

    kiosks = []
    for key, level, geometry, category, name in KIOSKS:
        anchor = feature("anchor", "kiosk/" + key, point(62.5, 25), {
            "address_id": None, "unit_id": units[level + "/corridor"]["id"]})
        anchors.append(anchor)
        occupants.append(feature("occupant", "kiosk/" + key, None, {
            "name": name, "category": category, "anchor_id": anchor["id"],
            "hours": "Mo-Su 10:00-22:00", "phone": None, "website": None,
            "validity": None, "correlation_id": None}))
        kiosks.append(feature("kiosk", key, geometry, {
            "name": None, "alt_name": None, "anchor_id": anchor["id"],
            "level_id": levels[level]["id"], "display_point": None}))

    amenities = [feature("amenity", key, point(x, y), {
        "category": category, "accessibility": None, "name": name, "alt_name": None,
        "hours": None, "phone": None, "website": None,
        "unit_ids": [units[u]["id"] for u in ([unit] if isinstance(unit, str) else unit)],
        "address_id": None, "correlation_id": None})
        for key, unit, category, name, (x, y) in AMENITIES]

    openings = [feature("opening", key,
                        {"type": "LineString", "coordinates": [lonlat(x, y) for x, y in line]}, {
        "category": category, "accessibility": None, "access_control": None,
        "door": {"type": "door", "automatic": True, "material": "glass"} if name else None,
        "name": name, "alt_name": None, "display_point": None,
        "level_id": levels[level]["id"]})
        for key, level, category, name, line in OPENINGS]

    return {
        "manifest.json": {"version": "1.0.0", "created": "2026-01-01T00:00:00Z",
                          "language": "en", "generated_by": "make_imdf_sample.py",
                          "extensions": None},
        "address.geojson": collection([address]),
        "venue.geojson": collection([venue]),
        "building.geojson": collection([building]),
        "footprint.geojson": collection([footprint]),
        "level.geojson": collection(list(levels.values())),
        "unit.geojson": collection(list(units.values())),
        "anchor.geojson": collection(anchors),
        "kiosk.geojson": collection(kiosks),
        "occupant.geojson": collection(occupants),
        "amenity.geojson": collection(amenities),
        "opening.geojson": collection(openings),
    }


def render(document):
    return json.dumps(document, ensure_ascii=False, indent=2) + "\n"


def main():
    default_out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                               "data", "imdf-sample")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=default_out, help="directory to write")
    parser.add_argument("--check", action="store_true",
                        help="compare with the files on disk instead of writing them")
    args = parser.parse_args()
    files = {name: render(doc) for name, doc in build().items()}
    if args.check:
        stale = []
        for name, text in files.items():
            path = os.path.join(args.out, name)
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(name)
            except OSError:
                stale.append(name)
        if stale:
            print("stale: %s; run %s" % (", ".join(sorted(stale)), sys.argv[0]), file=sys.stderr)
            return 1
        return 0
    os.makedirs(args.out, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(args.out, name), "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
