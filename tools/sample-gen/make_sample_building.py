#!/usr/bin/env python3
"""Writes data/sample/building.json: the sample building the engine embeds.

Crescent Bay Mall (新月湾购物中心) is a fictional four-storey shopping mall
(floors -1, 1, 2, 3). Its footprint is an L of two wings with a rounded east
end, about 175 m by 100 m. The plan is drawn in metres (x east, y north, from
the south-west corner of the footprint) and converted to longitude/latitude
around the origin below, rounded to millionths of a degree, so the file holds
exactly what the building blob stores.

The output is deterministic: no clock, no system random generator, and the
same text on every run and every Python 3 version. Run it from anywhere:

    python3 tools/sample-gen/make_sample_building.py            # rewrite the file
    python3 tools/sample-gen/make_sample_building.py --check    # exit 1 if stale

Conventions the engine relies on (see docs/building-json.md):
  * every ring is clockwise (x east, y north) and closed: the last point
    repeats the first;
  * region 0 of a floor is the floor outline: shops and facilities are shown
    only inside a floor's first region;
  * shop units never overlap; they leave a 0.25 m wall on each side;
  * category numbers come from the table in docs/building-json.md; brand
    numbers start at 20001 so they never collide with a category number
    (both share the style type map).
"""

import argparse
import json
import math
import os
import sys

ORIGIN_LAT = 22.531000
ORIGIN_LON = 113.936000
METRES_PER_DEGREE = 6378137.0 * math.pi / 180.0
WALL = 0.25  # half the thickness of the wall between two units

BUILDING_ID = "CBM0001"
FLOORS = [
    # number, name, short name
    (-1, "B1", "B1"),
    (1, "1F", "1"),
    (2, "2F", "2"),
    (3, "3F", "3"),
]

# Category numbers (decimal text in the records). Keep in step with the table
# in docs/building-json.md: the styles colour shops and pick icons by them.
SHOP_CATEGORIES = {
    101: ("Fashion", "RETAIL"),
    102: ("Shoes and bags", "RETAIL"),
    103: ("Jewellery and watches", "RETAIL"),
    104: ("Beauty and personal care", "RETAIL"),
    105: ("Electronics", "RETAIL"),
    106: ("Home and living", "RETAIL"),
    107: ("Kids and toys", "RETAIL"),
    108: ("Sports and outdoor", "RETAIL"),
    109: ("Books and stationery", "RETAIL"),
    110: ("Supermarket", "GROCERY"),
    201: ("Restaurant", "DINING"),
    202: ("Cafe and dessert", "DINING"),
    203: ("Fast food and food court", "DINING"),
    301: ("Cinema and entertainment", "LEISURE"),
    302: ("Fitness", "LEISURE"),
    303: ("Arcade and games", "LEISURE"),
    304: ("KTV and karaoke", "LEISURE"),
    305: ("Escape room", "LEISURE"),
    401: ("Services", "SERVICE"),
    501: ("Department store", "ANCHOR"),
}
FACILITY_TYPES = {
    601: "TOILET",
    602: "TOILETAC",
    603: "NURSERY",
    604: "INFO",
    605: "ATM",
    701: "LIFT",
    702: "ESCALATR",
    703: "STAIRS",
    704: "ENTRANCE",
    705: "PARKING",
}

# Shop names are an English and a Chinese name in one text, as the data
# service delivers them: prefix + kind, e.g. "Harbour Coffee 海港咖啡".
PREFIXES = [
    ("Harbour", "海港"), ("Golden", "金色"), ("Silver", "银"), ("Jade", "翠"),
    ("Coral", "珊瑚"), ("Maple", "枫"), ("Cedar", "雪松"), ("Willow", "柳"),
    ("Lantern", "灯笼"), ("Crescent", "新月"), ("North Star", "北星"),
    ("Blue Heron", "蓝鹭"), ("Red Kite", "红鸢"), ("Stone Bridge", "石桥"),
    ("Morning Dew", "晨露"), ("Amber", "琥珀"), ("Pearl", "珍珠"), ("Lotus", "莲"),
    ("Bamboo", "竹"), ("Pine Hill", "松山"), ("Silk Road", "丝路"), ("Sunrise", "日出"),
    ("Moonlight", "月光"), ("Ivory", "象牙"), ("Copper", "铜"), ("Cloud", "云"),
    ("Riverside", "江畔"), ("Ocean", "海洋"),
]
KINDS = {
    101: [("Apparel", "服饰"), ("Threads", "衣坊"), ("Closet", "衣橱"), ("Tailors", "裁缝"),
          ("Denim", "牛仔"), ("Knitwear", "针织")],
    102: [("Shoes", "鞋履"), ("Leather", "皮具"), ("Bags", "箱包"), ("Footwear", "鞋业")],
    103: [("Jewellery", "珠宝"), ("Watches", "钟表"), ("Gems", "宝石")],
    104: [("Beauty", "美妆"), ("Cosmetics", "化妆品"), ("Fragrance", "香氛"), ("Skincare", "护肤")],
    105: [("Digital", "数码"), ("Electronics", "电器"), ("Mobile", "手机"), ("Audio", "音响")],
    106: [("Home", "家居"), ("Living", "生活馆"), ("Ceramics", "陶瓷"), ("Lighting", "灯饰")],
    107: [("Kids", "童装"), ("Toys", "玩具"), ("Baby", "母婴")],
    108: [("Sports", "运动"), ("Outdoor", "户外"), ("Running", "跑步")],
    109: [("Books", "书店"), ("Stationery", "文具")],
    201: [("Kitchen", "厨房"), ("Noodle House", "面馆"), ("Hotpot", "火锅"), ("Grill", "烧烤"),
          ("Dim Sum", "点心"), ("Bistro", "小馆")],
    202: [("Coffee", "咖啡"), ("Tea House", "茶馆"), ("Bakery", "烘焙"), ("Desserts", "甜品")],
    203: [("Burgers", "汉堡"), ("Dumplings", "饺子"), ("Rice Bowl", "饭堂"), ("Snacks", "小吃")],
    301: [("Arcade", "游戏厅"), ("KTV", "KTV"), ("Escape Room", "密室")],
    302: [("Fitness", "健身"), ("Yoga", "瑜伽")],
    401: [("Bank", "银行"), ("Pharmacy", "药房"), ("Laundry", "洗衣"), ("Phone Repair", "手机维修"),
          ("Optical", "眼镜"), ("Travel", "旅行社"), ("Photo Studio", "影楼")],
}

# The mix of categories along the corridors of each floor; units are drawn
# from it in turn, so the floors read as a basement of daily needs, a ground
# floor of fashion and beauty, an upper floor of family shopping and a top
# floor of restaurants and leisure.
# Entertainment units are named from the kinds of 301 and then filed under
# the category of their kind, so each kind has its own icon; the names (and
# the draw of the generator) stay those of the kinds' common list.
ENTERTAINMENT_KINDS = {"Arcade": 303, "KTV": 304, "Escape Room": 305}


def kind_category(name, category):
    if category != 301:
        return category
    for kind, number in ENTERTAINMENT_KINDS.items():
        if (" " + kind + " ") in name:
            return number
    return category


FLOOR_MIX = {
    -1: [401, 203, 202, 401, 203, 104, 106, 203, 401, 202, 109],
    1: [101, 104, 103, 202, 101, 102, 104, 101, 401, 103, 105, 101],
    2: [101, 107, 108, 106, 102, 105, 101, 109, 107, 106, 108, 202],
    3: [201, 201, 202, 301, 201, 302, 201, 202, 203, 301, 201],
}


class Lcg:
    """A small linear congruential generator: the same numbers everywhere."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return self.state >> 8

    def pick(self, items):
        return items[self.next() % len(items)]


def to_lon_lat(x, y):
    lat = ORIGIN_LAT + y / METRES_PER_DEGREE
    lon = ORIGIN_LON + x / (METRES_PER_DEGREE * math.cos(math.radians(ORIGIN_LAT)))
    return [round(lon, 6), round(lat, 6)]


def signed_area(points):
    s = 0.0
    for i in range(len(points)):
        x0, y0 = points[i]
        x1, y1 = points[(i + 1) % len(points)]
        s += x0 * y1 - x1 * y0
    return s / 2.0


def ring(points):
    """Closes a clockwise ring given in metres and converts it to lon/lat."""
    assert signed_area(points) < 0, "ring must be clockwise: %r" % (points,)
    closed = list(points) + [points[0]]
    return [to_lon_lat(x, y) for x, y in closed]


def rect(x0, y0, x1, y1, inset=WALL):
    x0, y0, x1, y1 = x0 + inset, y0 + inset, x1 - inset, y1 - inset
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def arc(cx, cy, r, start_deg, end_deg, steps):
    """Points on a circle from start to end angle (degrees, inclusive)."""
    pts = []
    for i in range(steps + 1):
        a = math.radians(start_deg + (end_deg - start_deg) * i / steps)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def circle(cx, cy, r, steps):
    # Decreasing angles run clockwise.
    return arc(cx, cy, r, 90, 90 - 360, steps)[:-1]


# The footprint: a main wing 0..150 x 0..50 with a half-round east end of
# radius 25, and a north wing 0..50 x 50..100.
def floor_outline():
    pts = [(0, 0), (0, 100), (50, 100), (50, 50)]
    pts += arc(150, 25, 25, 90, -90, 12)
    return pts


def anchor_outline():
    # The rounded end keeps the same wall to the footprint as every other
    # side: a wider gap is a strip of floor between the unit and the outside
    # wall, which the route planner took for the walkable space that the
    # East Entrance (inside the unit on 1F) opens onto, so the department
    # store's only way in led nowhere.
    pts = [(140 + WALL, WALL), (140 + WALL, 50 - WALL)]
    pts += arc(150, 25, 25 - WALL, 90, -90, 12)
    return pts


def corner_outline():
    # The L-shaped unit in the south-west corner, where the two wings meet.
    w = WALL
    return [(w, w), (w, 26 - w), (20 - w, 26 - w), (20 - w, 20 + w), (14 - w, 20 + w), (14 - w, w)]


SERVICE_CORE = (20, 90, 32, 100)
ATRIUM = (35, 35, 7)


def split(start, end, rng, widths):
    """Cuts [start, end] into unit widths drawn from `widths`."""
    cuts = [start]
    pos = start
    while end - pos > 0:
        rest = end - pos
        w = rng.pick(widths)
        if rest - w < min(widths):
            w = rest
        pos += w
        cuts.append(pos)
    return list(zip(cuts[:-1], cuts[1:]))


def band_units(axis, fixed, start, end, gaps, rng, widths):
    """Rectangles along a corridor. axis 'x': units side by side along x
    with y range `fixed`; axis 'y': along y with x range `fixed`."""
    spans = []
    pos = start
    for g0, g1 in sorted(gaps) + [(end, end)]:
        if g0 > pos:
            spans.extend(split(pos, g0, rng, widths))
        pos = g1
    units = []
    for a, b in spans:
        if axis == "x":
            units.append(rect(a, fixed[0], b, fixed[1]))
        else:
            units.append(rect(fixed[0], a, fixed[1], b))
    return units


class Namer:
    """Hands out unique shop names and brand numbers."""

    def __init__(self):
        self.rng = Lcg(20261221)
        self.used = set()
        self.brands = {}
        self.next_brand = 20001

    def name(self, category):
        kinds = KINDS[category]
        for _ in range(1000):
            p_en, p_zh = self.rng.pick(PREFIXES)
            k_en, k_zh = self.rng.pick(kinds)
            text = "%s %s %s%s" % (p_en, k_en, p_zh, k_zh)
            if text not in self.used:
                return self.fixed(text)
        raise RuntimeError("ran out of names for category %d" % category)

    def fixed(self, text):
        assert len(text.encode("utf-8")) <= 64, text
        self.used.add(text)
        return text

    def brand(self, name, independent):
        # Roughly one shop in six is an independent without a brand number.
        if independent:
            return ""
        if name not in self.brands:
            self.brands[name] = str(self.next_brand)
            self.next_brand += 1
        return self.brands[name]


class Ids:
    def __init__(self):
        self.shop = 0
        self.facility = 0
        self.cms = 0

    def next_shop(self):
        self.shop += 1
        return "CBM-S%04d" % self.shop

    def next_facility(self):
        self.facility += 1
        return "CBM-P%04d" % self.facility

    def next_cms(self):
        self.cms += 1
        return "C%06d" % self.cms


def shop(ids, namer, name, category, outline, independent=False, brand_name=None):
    return {
        "name": name,
        "cmsId": ids.next_cms(),
        "sourceId": ids.next_shop(),
        "brandId": namer.brand(brand_name or name, independent),
        "category": str(category),
        "typeCode": SHOP_CATEGORIES[category][1],
        "outline": ring(outline),
    }


def facility(ids, name, category, x, y):
    assert len(name.encode("utf-8")) <= 24, name
    return {
        "sourceId": ids.next_facility(),
        "name": name,
        "cmsId": ids.next_cms(),
        "category": str(category),
        "typeCode": FACILITY_TYPES[category],
        "location": to_lon_lat(x, y),
    }


def floor_plan(number):
    """Unit rectangles and the big named units of one floor."""
    rng = Lcg(1000 + number * 37)
    widths = [9, 10, 12, 12, 14]
    south_gaps = [(64, 76)] if number == 1 else []  # the south entrance hall
    west_gaps = [(38, 46)] if number == 1 else []  # the west entrance
    units = []
    units += band_units("x", (0, 20), 14, 140, south_gaps, rng, widths)
    if number != -1:  # the supermarket takes the whole north band downstairs
        north_end = 104 if number == 3 else 140  # the arcade takes the east part on 3F
        units += band_units("x", (32, 50), 50, north_end, [], rng, widths)
    units += band_units("y", (0, 20), 26, 100, west_gaps, rng, [10, 11, 12])
    units += band_units("y", (32, 50), 50, 100, [], rng, [10, 12, 14])
    return units


FLAGSHIPS = {
    -1: [("FreshWay Supermarket 鲜道超市", 110, rect(50, 32, 140, 50)),
         ("Tide Market Food Hall 潮汐美食广场", 203, anchor_outline())],
    1: [("Meridian Department Store 子午线百货", 501, anchor_outline())],
    2: [("Meridian Department Store 子午线百货", 501, anchor_outline())],
    3: [("Starlight Cinema 星光影城", 301, anchor_outline()),
        ("Play Orbit Arcade 游戏轨道", 303, rect(104, 32, 140, 50))],
}
CORNER_SHOP = {-1: 401, 1: 103, 2: 107, 3: 202}
KIOSKS = {1: [60, 86, 112], 2: [60, 112], -1: [86]}


def floor_shops(number, ids, namer):
    shops = []
    for name, category, outline in FLAGSHIPS[number]:
        if name not in namer.used:
            namer.fixed(name)
        shops.append(shop(ids, namer, name, category, outline))
    shops.append(shop(ids, namer, namer.name(CORNER_SHOP[number]), CORNER_SHOP[number],
                      corner_outline()))
    mix = FLOOR_MIX[number]
    pick = Lcg(77 + number)
    for i, outline in enumerate(floor_plan(number)):
        category = mix[i % len(mix)]
        name = namer.name(category)
        shops.append(shop(ids, namer, name, kind_category(name, category), outline,
                          independent=pick.next() % 6 == 0))
    for x in KIOSKS.get(number, []):
        category = 202 if x != 86 else 104
        shops.append(shop(ids, namer, namer.name(category), category,
                          rect(x, 24.5, x + 3, 27.5, inset=0)))
    return shops


def floor_pubs(number, ids):
    core_x0, core_y0, core_x1, _ = SERVICE_CORE
    pubs = [
        facility(ids, "Toilet M 男卫生间", 601, core_x0 + 1.5, core_y0 + 1.5),
        facility(ids, "Toilet F 女卫生间", 601, core_x1 - 1.5, core_y0 + 1.5),
        facility(ids, "Accessible WC 无障碍", 602, (core_x0 + core_x1) / 2, core_y0 + 1.5),
    ]
    if number != -1:
        pubs.append(facility(ids, "Toilet 洗手间", 601, 137, 21.5))
    if number == 2:
        pubs.append(facility(ids, "Nursing Room 母婴室", 603, (core_x0 + core_x1) / 2, core_y0 + 4))
    if number == 1:
        pubs.append(facility(ids, "Service Desk 服务台", 604, 30, 23))
    if number in (-1, 1):
        pubs.append(facility(ids, "ATM 自动柜员机", 605, 47, 44))
    return pubs


def floor_cons(number, ids):
    core_x0, _, core_x1, core_y1 = SERVICE_CORE
    cons = [
        facility(ids, "Lift 电梯", 701, core_x0 + 3, core_y1 - 3),
        facility(ids, "Lift 电梯", 701, core_x1 - 3, core_y1 - 3),
        facility(ids, "Escalator 扶梯", 702, 46, 24),
        facility(ids, "Escalator 扶梯", 702, 46, 29),
        facility(ids, "Stairs 楼梯", 703, (core_x0 + core_x1) / 2, core_y1 - 1),
        facility(ids, "Stairs 楼梯", 703, 138.5, 31),
    ]
    if number != -1:
        cons.append(facility(ids, "Glass Lift 观光梯", 701, ATRIUM[0], ATRIUM[1] + ATRIUM[2] + 2))
    if number == 1:
        cons.append(facility(ids, "South Entrance 南门", 704, 70, 1))
        cons.append(facility(ids, "West Entrance 西门", 704, 1, 42))
        cons.append(facility(ids, "East Entrance 东门", 704, 174, 25))
    if number == -1:
        cons.append(facility(ids, "Car Park 停车场", 705, 10, 99))
    return cons


def floor_regions(number):
    regions = [ring(floor_outline())]
    if number in (2, 3):  # the atrium is open above the ground floor
        regions.append(ring(circle(*ATRIUM, 16)))
    regions.append(ring(rect(*SERVICE_CORE, inset=0)))
    return regions


def check_no_overlap(shops):
    boxes = []
    for s in shops:
        xs = [p[0] for p in s["outline"]]
        ys = [p[1] for p in s["outline"]]
        boxes.append((min(xs), min(ys), max(xs), max(ys), s["sourceId"]))
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]:
                # Boxes may touch the rotunda's box without the shapes
                # touching; only rectangles are compared.
                raise AssertionError("units %s and %s overlap" % (a[4], b[4]))


def building():
    ids = Ids()
    namer = Namer()
    floors = []
    for number, name, short in FLOORS:
        shops = floor_shops(number, ids, namer)
        assert 20 <= len(shops) <= 60, (number, len(shops))
        check_no_overlap([s for s in shops if len(s["outline"]) == 5])
        floors.append({
            "number": number,
            "name": name,
            "shortName": short,
            "floorId": "%s-%s" % (BUILDING_ID, name),
            "regions": floor_regions(number),
            "shops": shops,
            "pubs": floor_pubs(number, ids),
            "cons": floor_cons(number, ids),
        })
    return {
        "buildingId": BUILDING_ID,
        "sourceId": "B100200300",
        "name": "Crescent Bay Mall",
        "altName": "新月湾购物中心",
        "origin": {"lat": ORIGIN_LAT, "lon": ORIGIN_LON},
        "defaultFloor": 1,
        "dataVersion": 3,
        "formatVariant": 1,
        "outline": ring(floor_outline()),
        "floors": floors,
    }


def dump(value, indent=0):
    """JSON with one point per [lon, lat] pair and one ring per line."""
    pad = "  " * indent
    inner = "  " * (indent + 1)
    if isinstance(value, dict):
        items = ["%s%s: %s" % (inner, json.dumps(k, ensure_ascii=False), dump(v, indent + 1))
                 for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if value and all(isinstance(v, (int, float)) for v in value):
            return "[" + ", ".join("%.6f" % v for v in value) + "]"
        if value and all(isinstance(v, list) and v and isinstance(v[0], (int, float))
                         for v in value):
            return "[" + ", ".join(dump(v) for v in value) + "]"
        if not value:
            return "[]"
        return "[\n" + ",\n".join(inner + dump(v, indent + 1) for v in value) + "\n" + pad + "]"
    if isinstance(value, float):
        return "%.6f" % value
    return json.dumps(value, ensure_ascii=False)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "data", "sample", "building.json"))
    parser = argparse.ArgumentParser(description="Write the sample building description.")
    parser.add_argument("--out", default=default_out, help="output file (default: %(default)s)")
    parser.add_argument("--check", action="store_true",
                        help="do not write; exit 1 when the file differs from what would be written")
    args = parser.parse_args()
    text = dump(building()) + "\n"
    if args.check:
        try:
            with open(args.out, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print("%s is out of date; run %s" % (args.out, sys.argv[0]), file=sys.stderr)
            return 1
        return 0
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
