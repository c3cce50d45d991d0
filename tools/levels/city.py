"""The school-driving city: a grid of two-lane avenues (north-south) and cross streets (east-west)
around the fifteen school-car level start points, with blocks of buildings, lawns, trees, street
lights, zebra crossings, working traffic signals, traffic cars and pedestrians.

Coordinates are world metres; +z is north and +x east. Cars drive on the right: northbound on an
avenue at x = AV + 2.2, southbound at AV - 2.2, eastbound on a cross street at z = CS - 2.2 and
westbound at CS + 2.2. The level start points (Targets and StartPoints of the scene) sit in the
northbound lanes of the three middle avenues, 36 m south of a crossing.
"""

from layout import AV, CS, LANE
from scene import obj, mesh, box, follower, plane, r, YAW, template, inst

TREE = template("ct_tree", obj("tree", comps=[mesh("tree", "tree")]))
LIGHT = template("ct_streetlight", obj("streetlight", comps=[mesh("streetlight", "ct_lamp")]))
BENCH = template("ct_bench", obj("bench", scale=(0.6, 0.5, 1.8), comps=[mesh("cube", "ct_bench")]))
BIN = template("ct_bin", obj("bin", scale=(0.5, 0.45, 0.5), comps=[mesh("cylinder", "ct_bin")]))
HYDRANT = template("ct_hydrant", obj("hydrant", scale=(0.3, 0.35, 0.3), comps=[mesh("cylinder", "ct_hydrant")]))
NO_ENTRY = template("ct_no_entry_sign", obj("no_entry_sign", comps=[mesh("sign", "sign_no_entry")]))
YIELD = template("ct_yield_sign", obj("yield_sign", comps=[mesh("sign", "sign_yield")]))

HALF = 4.4  # half the width of a road
WALK = 3.0  # sidewalk width
LEFT_R = 6.6  # a left turn fills the crossing
RIGHT_R = 5.5  # a right turn starts a little before it

X0, X1 = AV[0] - HALF, AV[-1] + HALF
Z0, Z1 = CS[0] - HALF, CS[-1] + HALF


def lane_x(a, heading):
    return AV[a] + (LANE if heading == "N" else -LANE)


def lane_z(c, heading):
    return CS[c] + (-LANE if heading == "E" else LANE)


def corner(a, c, h_in, h_out):
    """Where the lane coming in with heading h_in meets the lane going out with h_out."""
    if h_in in "NS":
        return (lane_x(a, h_in), lane_z(c, h_out)) if h_out in "EW" else (lane_x(a, h_in), CS[c])
    return (lane_x(a, h_out), lane_z(c, h_in)) if h_out in "NS" else (AV[a], lane_z(c, h_in))


def turn_radius(h_in, h_out):
    order = "NESW"
    d = (order.index(h_out) - order.index(h_in)) % 4
    return RIGHT_R if d == 1 else LEFT_R if d == 3 else 0.0


def plan_corners(start, heading, turns, end):
    """Corner list and radii of a drive: `turns` is [(avenue, street, new heading), ...]."""
    pts, radii = [start], []
    h = heading
    for a, c, h2 in turns:
        pts.append(corner(a, c, h, h2))
        radii.append(turn_radius(h, h2))
        h = h2
    pts.append(end)
    return pts, radii


# A stable spread of heights and looks, so the city is the same every time it is generated.
def pick(seed, options):
    return options[(seed * 2654435761 >> 7) % len(options)]


BUILDING_LOOKS = ["building", "bricks", "ct_building_glass", "ct_building_cream", "ct_building_blue"]


def building(name, x0, z0, x1, z1, height, look):
    w, d = x1 - x0, z1 - z0
    t = "ct_building_" + look
    if t not in BUILDINGS:
        BUILDINGS[t] = template(t, obj("building", comps=[mesh("building", look), box((8, 12, 8), (0, 6, 0))]))
    return inst(t, ((x0 + x1) / 2, 0, (z0 + z1) / 2), scale=(w / 8, height / 12, d / 8))


BUILDINGS = {}


def tree(name, x, z, s=1.0):
    return inst(TREE, (x, 0, z), scale=None if s == 1.0 else (s, s, s))


def block(a, c):
    """One block between avenues a, a+1 and cross streets c, c+1. Its features are placed from its
    west edge (u) and its north edge (n): a service lane runs 29.6 m south from the north street,
    and a one-way link joins it to the avenue 6.6 m before the crossing."""
    x0, x1 = AV[a] + HALF, AV[a + 1] - HALF
    z0, z1 = CS[c] + HALF, CS[c + 1] - HALF
    width, depth = x1 - x0, z1 - z0
    seed = a * 7 + c * 13 + 3
    n = "block_%d_%d" % (a, c)

    def p(u, nn):
        return (x0 + u, z1 - nn)

    def at(u, nn):
        x, z = p(u, nn)
        return (x, 0, z)

    def rect(name, u0, n0, u1, n1, h, look):
        (xa, za), (xb, zb) = p(u0, n1), p(u1, n0)
        return building(name, xa, za, xb, zb, h, look)

    kids = [
        # The sidewalk reaches a little over the road's edge, where the asphalt's own texture ends.
        plane("sidewalk", x0 - 0.4, z0 - 0.4, x1 + 0.4, z1 + 0.4, 0.02, "ct_sidewalk"),
        plane("lawn", x0 + WALK, z0 + WALK, x1 - WALK, z1 - WALK, 0.025, "ground"),
        plane("lane", x0 + 9.8, z1 - 29.6, x0 + 15.8, z1 + 0.4, 0.03, "floor"),
        plane("link", x0 - 0.4, z1 - 8.6, x0 + 9.8, z1 - 4.6, 0.031, "floor", yaw=90),
        rect("house_north", 19, 5.2, width - 5.2, 24.2, pick(seed, [12, 18, 24, 30]), pick(seed, BUILDING_LOOKS)),
        rect("house_south", 19, 29.2, width - 5.2, depth - 5.0, pick(seed + 1, [9, 15, 21, 27]), pick(seed + 2, BUILDING_LOOKS)),
        rect("corner_shop", 5, 31.0, 15, depth - 5.0, pick(seed + 3, [6, 9, 12]), pick(seed + 4, BUILDING_LOOKS)),
        inst(TREE, at(6.4, 26.2)),
        inst(TREE, at(6.4, 19.2), scale=(0.9, 0.9, 0.9)),
        inst(TREE, at(6.4, 12.7), scale=(1.1, 1.1, 1.1)),
        inst(TREE, at(25, 26.7), scale=(0.8, 0.8, 0.8)),
        inst(TREE, at(width - 11.2, 26.7)),
        inst(LIGHT, at(1.2, 15), rot=(0, -90, 0)),
        inst(LIGHT, at(1.2, depth - 12), rot=(0, -90, 0)),
        inst(LIGHT, at(width - 1.2, 13), rot=(0, 90, 0)),
        inst(LIGHT, at(width - 1.2, depth - 13), rot=(0, 90, 0)),
        inst(BENCH, (x0 + 6.4, 0.25, z1 - 22.7)),
        inst(BIN, (x0 + 1.5, 0.45, z1 - 10.6)),
        # The link is one way, out of the block: no entry from the avenue; the service lane gives way
        # where it meets the street.
        inst(NO_ENTRY, at(0.9, 9.3), rot=(0, 90, 0)),
        inst(YIELD, at(16.6, 0.8), rot=(0, 180, 0)),
        inst(HYDRANT, (x0 + 1.0, 0.35, z1 - 31.0)),
    ]
    return obj(n, children=kids)


class Carriageway:
    """One stretch of road a car drives on: its centre line runs along x (axis "x", a street or a
    link) or along z (axis "z", an avenue or a service lane) at `centre`, `half` metres to each kerb,
    from `lo` to `hi` along its length."""

    def __init__(self, name, axis, centre, half, lo, hi, two_way=True):
        self.name, self.axis, self.centre, self.half, self.lo, self.hi = name, axis, centre, half, lo, hi
        self.two_way = two_way

    def across(self, x, z):
        """Where (x, z) lies across the road: its offset from the centre line."""
        return (x if self.axis == "z" else z) - self.centre

    def along(self, x, z):
        return z if self.axis == "z" else x

    def holds(self, x, z):
        return abs(self.across(x, z)) <= self.half and self.lo <= self.along(x, z) <= self.hi


ASPHALT = 4.0  # half the asphalt of an avenue or a street (the roads' planes below)


def carriageways():
    """Every road of the city, as roads() and block() lay them: the avenues and cross streets, and in
    each block its one-way link from the avenue and its service lane."""
    out = []
    for i, x in enumerate(AV):
        out.append(Carriageway("avenue_%d" % i, "z", x, ASPHALT, Z0, Z1))
    for j, z in enumerate(CS):
        out.append(Carriageway("street_%d" % j, "x", z, ASPHALT, X0, X1))
    for a in range(len(AV) - 1):
        for c in range(len(CS) - 1):
            x0, z1 = AV[a] + HALF, CS[c + 1] - HALF
            out.append(Carriageway("block_%d_%d/link" % (a, c), "x", z1 - 6.6, 2.0, x0 - 0.4, x0 + 9.8, two_way=False))
            out.append(Carriageway("block_%d_%d/lane" % (a, c), "z", x0 + 12.8, 3.0, z1 - 29.6, z1 + 0.4))
    return out


def roads():
    kids = []
    length = Z1 - Z0
    for i, x in enumerate(AV):
        kids.append(plane("avenue_%d" % i, x - 4.0, Z0, x + 4.0, Z1, 0.010, "floor"))
    for j, z in enumerate(CS):
        # Turned a quarter, so that the asphalt's centre dashes run along the street.
        kids.append(plane("street_%d" % j, X0, z - 4.0, X1, z + 4.0, 0.012, "floor", yaw=90))
    assert length > 0
    return obj("roads", children=kids)


ZEBRA = template("ct_zebra", obj("zebra", scale=(0.8, 1, 0.25), comps=[mesh("plane", "zebra", shadows=False)]))


def zebra(x, z, on_street):
    """A zebra crossing 8 m across the road and 2.5 m deep, centred on (x, z): across an avenue, or
    turned a quarter across a street (on_street)."""
    return inst(ZEBRA, (x, 0.035, z), rot=(0, 90, 0) if on_street else None)


def zebras():
    kids = []
    for i, x in enumerate(AV):
        for j, z in enumerate(CS):
            # Across each road, just outside the crossing.
            off = HALF + 1.75
            if j > 0:
                kids.append(zebra(x, z - off, False))
            if j < len(CS) - 1:
                kids.append(zebra(x, z + off, False))
            if i > 0:
                kids.append(zebra(x - off, z, True))
            if i < len(AV) - 1:
                kids.append(zebra(x + off, z, True))
    return obj("zebras", children=kids)



STOP_BACK = HALF + 3.5  # stop line: behind the zebra in front of the crossing
STATUSES = [("t31", "signlred", "signal_red"), ("t13", "greenlight", "signal_green"), ("t21", "signlred", "signal_red"),
            ("t12", "Yellowlight", "signal_yellow"), ("t11", "signlred", "signal_red")]


def signal(name, a, c, heading, prefix):
    """A signal for the traffic coming into crossing (a, c) with `heading`: its five statuses each
    hold the judge's zone for that light across the road before the stop line, with the lamp to show.
    The signals belong to the levels whose drives pass them (school.py): a level's content is only
    live while that level is played, so each level runs just the signals it is judged at."""
    hx, hz = {"N": (0, 1), "S": (0, -1), "E": (1, 0), "W": (-1, 0)}[heading]
    if heading in "NS":
        lane = (lane_x(a, heading), CS[c] - hz * (STOP_BACK + 1.5))
    else:
        lane = (AV[a] - hx * (STOP_BACK + 1.5), lane_z(c, heading))
    yaw = YAW[heading]
    kids = [
        obj("pole", pos=(3.4, 0, 1.5), comps=[mesh("signal", "metal")]),
        obj("stop_line", pos=(0, 0.04, 1.5), scale=(0.4, 1, 0.04), comps=[mesh("plane", "stopline_white", shadows=False)]),
    ]
    ids = {}
    for key, zone, lamp in STATUSES:
        zid = "%s_%s_%s" % (prefix, name, key)
        ids[key] = "#" + zid
        kids.append(obj(key, oid=zid, children=[
            # Kerb to kerb: a car that comes up to the light in the other lane is judged too.
            obj(zone, comps=[box((2 * HALF, 3, 3), (-LANE, 1.5, 0), trigger=True)], children=[
                obj("glow", active=False, pos=(0, 0.045, 0), scale=(0.36, 1, 0.25),
                    comps=[mesh("plane", lamp, shadows=False)])]),
            obj("lamp", pos=(3.4, 3.6, 1.5), scale=(0.45, 0.45, 0.45), comps=[mesh("lamp", lamp)]),
        ]))
    for key, side in (("stop13", -1), ("stop31", 1)):
        zid = "%s_%s_%s" % (prefix, name, key)
        ids[key] = "#" + zid
        kids.append(obj(key, oid=zid, pos=(side * 1.0, 0.041, 1.8), scale=(0.18, 1, 0.03),
                        comps=[mesh("plane", "stopline_white", shadows=False)]))
    comp = {"type": "TrafficLights1", "tState": {k: ids[k] for k in ("t31", "t13", "t21", "t12", "t11", "stop13", "stop31")}}
    return obj(name, pos=(lane[0], 0, lane[1]), rot=(0, yaw, 0), comps=[comp], children=kids)


# Moving things are direct children of the city's root, each a single object: every frame the game
# works out where each of them is through its parents.
def traffic_car(name, points, speed, paint, prefix):
    ids = ["%s_%s_wp%d" % (prefix, name, i) for i in range(len(points))]
    wps = [obj(name + "_wp%d" % i, pos=(p[0], 0, p[1]), oid=ids[i]) for i, p in enumerate(points)]
    car = obj(name, tag="fail", pos=(points[0][0], 0, points[0][1]),
              comps=[mesh("car", paint), follower(["#" + i for i in ids], speed), box((2.0, 1.5, 4.4), (0, 0.75, 0))])
    return wps + [car]


def pedestrian(name, tag, a, b, speed, look, prefix, kinematic=True):
    ids = ["%s_%s_a" % (prefix, name), "%s_%s_b" % (prefix, name)]
    comps = [mesh("pedestrian", look), {"type": "Animator", "controller": "pedestrian"}]
    if kinematic:
        comps.append({"type": "Rigidbody", "isKinematic": True, "mass": 70})
    comps += [box((0.6, 1.8, 0.6), (0, 0.9, 0)), follower(["#" + ids[1], "#" + ids[0]], speed)]
    return [obj(name + "_from", pos=(a[0], 0, a[1]), oid=ids[0]), obj(name + "_to", pos=(b[0], 0, b[1]), oid=ids[1]),
            obj(name, tag=tag, pos=(a[0], 0, a[1]), comps=comps)]


def traffic(prefix):
    """Cars circling on the outer avenues, where no lesson's route goes."""
    kids = []
    w = AV[0]
    lo, hi = CS[1] + 14, CS[-1] - 6
    kids += traffic_car("car_west", [(w + LANE, lo + 4), (w + LANE, hi - 4), (w - LANE, hi), (w - LANE, lo)], 6.0, "ct_traffic_blue", prefix)
    e = AV[-1]
    lo, hi = CS[0] + 12, CS[3] - 10
    kids += traffic_car("car_east", [(e - LANE, hi), (e - LANE, lo + 4), (e + LANE, lo), (e + LANE, hi - 4)], 6.0, "ct_traffic_red", prefix)
    return kids


def pedestrians(prefix):
    """A mother on the east sidewalk of the west avenue, with a pram that holds still while she is at
    it. (The lessons have pedestrians of their own where they teach about them.)"""
    x = AV[0] + HALF + 1.5
    kids = []
    m = (CS[3] + CS[4]) / 2
    kids += pedestrian("walker_mother", "Charctr", (x + 0.6, m - 12), (x + 0.6, m + 12), 0.9, "ct_ped_yellow", prefix)
    # The pram: a body of its own that the mother's passing freezes, so nothing pushes it away.
    kids.append(obj("pram", pos=(x + 0.6, 0, m), scale=(0.7, 0.8, 1.0), comps=[
        mesh("cube", "ct_pram"), {"type": "Rigidbody", "mass": 20, "drag": 2},
        box((1.6, 1.2, 1.6), (0, 0.6, 0), trigger=True), {"type": "freeaze"}]))
    return kids


def double_lines():
    """Solid double lines on the outer avenues, between their crossings, with the judge's zone along
    each: crossing one costs 20 coins. (Level 11 has its own on the east avenue's fourth stretch.)"""
    kids = []
    for a in (0, len(AV) - 1):
        for j in range(len(CS) - 1):
            if a == len(AV) - 1 and j == 3:
                continue
            z0, z1 = CS[j] + HALF + 6, CS[j + 1] - HALF - 6
            run = z1 - z0
            kids.append(obj("doubleline", pos=(AV[a], 0, (z0 + z1) / 2), comps=[box((0.6, 3, run), (0, 1.5, 0), trigger=True)],
                            children=[obj("paint", pos=(0, 0.04, 0), scale=(0.05, 1, run / 10),
                                          comps=[mesh("plane", "double_line", shadows=False)])]))
    return obj("double_lines", children=kids)


def outskirts():
    """A ring of trees and large buildings outside the outer roads, so the city has an edge."""
    kids = []
    e = 0.4
    kids.append(plane("walk_west", X0 - WALK - e, Z0 - WALK - e, X0 + e, Z1 + WALK + e, 0.02, "ct_sidewalk"))
    kids.append(plane("walk_east", X1 - e, Z0 - WALK - e, X1 + WALK + e, Z1 + WALK + e, 0.02, "ct_sidewalk"))
    kids.append(plane("walk_south", X0 - e, Z0 - WALK - e, X1 + e, Z0 + e, 0.021, "ct_sidewalk", yaw=90))
    kids.append(plane("walk_north", X0 - e, Z1 - e, X1 + e, Z1 + WALK + e, 0.021, "ct_sidewalk", yaw=90))
    k = 0
    z = Z0 + 10
    while z < Z1 - 5:
        kids.append(tree("tree_w%d" % k, X0 - WALK - 3, z, 1.2))
        kids.append(tree("tree_e%d" % k, X1 + WALK + 3, z + 10, 1.2))
        k += 1
        z += 24
    x = X0 + 12
    while x < X1 - 5:
        kids.append(tree("tree_s%d" % k, x, Z0 - WALK - 3, 1.2))
        kids.append(tree("tree_n%d" % k, x + 12, Z1 + WALK + 3, 1.2))
        k += 1
        x += 24
    for i, z in enumerate(range(int(Z0) + 20, int(Z1) - 20, 60)):
        kids.append(building("tower_w%d" % i, X0 - 30, z, X0 - 12, z + 30, pick(i + 40, [30, 42, 54]), pick(i + 41, BUILDING_LOOKS)))
        kids.append(building("tower_e%d" % i, X1 + 12, z + 15, X1 + 30, z + 45, pick(i + 50, [30, 42, 54]), pick(i + 51, BUILDING_LOOKS)))
    for i, x in enumerate(range(int(X0) + 10, int(X1) - 20, 60)):
        kids.append(building("tower_s%d" % i, x, Z0 - 30, x + 34, Z0 - 12, pick(i + 60, [24, 36, 48]), pick(i + 61, BUILDING_LOOKS)))
        kids.append(building("tower_n%d" % i, x + 20, Z1 + 12, x + 54, Z1 + 30, pick(i + 70, [24, 36, 48]), pick(i + 71, BUILDING_LOOKS)))
    return obj("outskirts", children=kids)


def city_template():
    prefix = "ct_city"
    blocks = [block(a, c) for a in range(len(AV) - 1) for c in range(len(CS) - 1)]
    root = obj("city", children=[
        roads(),
        zebras(),
        obj("blocks", children=blocks),
        double_lines(),
        outskirts(),
    ] + traffic(prefix) + pedestrians(prefix))
    return {"prefab": "city", "object": root}
