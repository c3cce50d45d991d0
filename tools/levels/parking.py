"""The parking area (template "prking_city") and its twenty levels (templates "parking_level_01" ..
"parking_level_20"), of rising difficulty: longer courses, more turns, narrower lanes of cones and
tighter bays between parked cars. Every level starts at its `position_parking` point of the scene
(x = -20 + 10 * (index % 5), z = -25, facing north); levels 4 and 8 (index 3 and 7) end in the bay
at the centre of the lot, under the scene's guiding arrow.

Cones, barriers and parked cars are tagged "Fail": the judge counts a strike for each hit and paints
the obstacle red. The bay is the "FinishP"-tagged zone. The route to the bay is the level's child
"route".
"""

import math

from scene import obj, mesh, box, fillet, route_object, r, unit, sub, add, mul, length, template

LOT = 40.0  # the lot is [-40, 40] in x and z, walled
CAR_HALF = (1.0, 2.2)
CLEAR = 1.75  # no obstacle centre this near the path: the car (1.0) + the autopilot's margin + a cone


def start_of(i):
    return (-20.0 + 10.0 * (i % 5), -25.0)


HEAD = {"N": (0, 1), "S": (0, -1), "E": (1, 0), "W": (-1, 0)}
YAW = {"N": 0, "E": 90, "S": 180, "W": -90}

# index: (corners after the start, radius of each inner corner, lane half-width, bay heading, parked cars)
COURSES = {
    0: ([(-20, 8)], [], 3.0, "N", True),
    1: ([(-10, 16)], [], 2.8, "N", True),
    2: ([(0, -12), (8, -2), (8, 18)], [8, 8], 2.8, "N", True),
    3: ([(10, -16), (0, -8), (0, 0)], [7, 7], 2.7, "N", True),
    4: ([(20, 4), (32, 4)], [6], 2.7, "E", True),
    5: ([(-20, 6), (-32, 6)], [6], 2.6, "W", True),
    6: ([(-10, -8), (6, -8), (6, 22)], [6, 6], 2.6, "N", True),
    7: ([(0, -16), (-14, -16), (-14, 0), (0, 0)], [6, 6, 6], 2.6, "E", True),
    8: ([(10, 12), (24, 12), (24, -8)], [6.5, 6.5], 2.5, "S", True),
    9: ([(20, -20), (14, -12), (26, -2), (20, 8), (20, 24)], [5, 5, 5, 5], 2.5, "N", True),
    10: ([(-20, -6), (-32, 4), (-32, 14), (-20, 24), (-8, 24)], [6, 6, 6, 6], 2.4, "E", True),
    11: ([(-10, -10), (8, -10), (8, 8), (-6, 8), (-6, 26)], [5.5] * 4, 2.4, "N", True),
    12: ([(0, -12), (-12, -12), (-12, 6), (6, 6), (6, 26)], [5.5] * 4, 2.3, "N", True),
    13: ([(10, -14), (-4, -14), (-4, 2), (10, 2), (10, 16), (-6, 16), (-6, 30)], [5.5] * 6, 2.3, "N", True),
    14: ([(20, -10), (30, 0), (30, 14), (20, 24), (4, 24), (4, 8), (-10, 8)], [5] * 6, 2.2, "W", True),
    15: ([(-20, -12), (-32, -2), (-32, 12), (-20, 22), (-4, 22), (-4, 4), (10, 4), (10, 30)], [5] * 7, 2.2, "N", True),
    16: ([(-10, -18), (-18, -10), (-18, 0), (-4, 10), (-4, 30)], [5] * 4, 2.2, "N", True),
    17: ([(0, -14), (14, -14), (14, 0), (-8, 0), (-8, 16), (8, 16), (8, 32)], [5] * 6, 2.2, "N", True),
    18: ([(10, -8), (26, -8), (26, 8), (-8, 8), (-8, 26), (14, 26)], [5] * 5, 2.1, "E", True),
    19: ([(20, -14), (32, -4), (32, 10), (20, 20), (0, 20), (-14, 6), (-28, 6), (-28, 30)], [5] * 7, 2.0, "N", True),
}


def swept_by_car(p, pts, grow):
    """Whether point p lies in the car's rectangle (grown by `grow`) at some point of the path: the
    corners of a car swing out in a bend, further than its middle does."""
    hx, hz = CAR_HALF[0] + 0.35 + grow, CAR_HALF[1] + 0.3 + grow
    for a, b in zip(pts, pts[1:]):
        d = unit(sub(b, a))
        seg = length(sub(b, a))
        k = max(1, int(seg / 0.5))
        for j in range(k + 1):
            c = add(a, mul(d, seg * j / k))
            q = sub(p, c)
            along = q[0] * d[0] + q[1] * d[1]
            across = q[0] * d[1] - q[1] * d[0]
            if abs(along) < hz and abs(across) < hx:
                return True
    return False


def dist_to_path(p, pts):
    best = 1e9
    for a, b in zip(pts, pts[1:]):
        ab = sub(b, a)
        l2 = ab[0] ** 2 + ab[1] ** 2
        t = 0 if l2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / l2))
        q = add(a, mul(ab, t))
        best = min(best, length(sub(p, q)))
    return best


template("ct_cone_fail", obj("cone", tag="Fail", pos=(0, 0.4, 0), scale=(0.5, 0.8, 0.5),
                             comps=[mesh("cone", "cone_orange"), box((0.6, 1, 0.6))]))


def cone(name, x, z):
    # Hundreds of these: a copy of one template reads much faster than the whole object each time.
    return {"name": name, "prefab": "ct_cone_fail", "position": [x, 0.4, z]}


def parked_car(name, x, z, yaw, paint):
    return obj(name, tag="Fail", pos=(x, 0.05, z), rot=(0, yaw, 0), comps=[mesh("car", paint), box((2, 1.5, 4.4), (0, 0.75, 0))])


def barrier(name, x, z, yaw, width):
    return obj(name, tag="Fail", pos=(x, 0.5, z), rot=(0, yaw, 0), scale=(width, 1, 0.4),
               comps=[mesh("cube", "ct_barrier"), box((1, 1, 1))])


def rail(name, x, z, yaw, run):
    return obj(name, tag="Fail", pos=(x, 0.45, z), rot=(0, yaw, 0), scale=(0.3, 0.9, run),
               comps=[mesh("cube", "ct_barrier"), box((1, 1, 1))])


def angle(v):
    return math.atan2(v[1], v[0])


def line(name, x, z, yaw, w, d):
    return obj(name, pos=(x, 0.03, z), rot=(0, yaw, 0), scale=(w / 10, 1, d / 10),
               comps=[mesh("plane", "ct_line_white", shadows=False)])


PAINTS = ["car_paint_1", "car_paint_2", "car_paint_3", "car_paint_4", "car_paint_5", "ct_traffic_blue", "ct_traffic_white"]


def level(i):
    corners, radii, w, heading, parked = COURSES[i]
    start = start_of(i)
    pts = fillet([start] + [tuple(map(float, c)) for c in corners], radii, step=3.0, arc_step_deg=15.0)
    bay = pts[-1]
    hx, hz = HEAD[heading]
    lx, lz = hz, -hx  # the bay's +x side, to the right of the car driving in
    yaw = YAW[heading]
    kids = []

    # The bay: the judge's zone, its paint and what hems it in.
    kids.append(obj("FinishP", tag="FinishP", pos=(bay[0], 0, bay[1]), rot=(0, yaw, 0),
                    comps=[box((2.6, 2, 4.8), (0, 1, 0), trigger=True)],
                    children=[obj("marker", pos=(0, 0.03, 0), scale=(0.25, 1, 0.45), comps=[mesh("plane", "finish_line", shadows=False)])]))
    for side in (-1, 1):
        kids.append(line("bay_line_%s" % ("l" if side < 0 else "r"), bay[0] + side * 1.6 * lx, bay[1] + side * 1.6 * lz, yaw, 0.15, 5.2))
    kids.append(line("bay_back", bay[0] + 2.6 * hx, bay[1] + 2.6 * hz, yaw, 3.3, 0.15))
    obstacles = []
    if parked:
        for k, side in enumerate((-1, 1)):
            p = (bay[0] + side * 3.3 * lx, bay[1] + side * 3.3 * lz)
            obstacles.append(parked_car("parked_car_%d" % k, p[0], p[1], yaw, PAINTS[(i + k) % len(PAINTS)]))
    back = (bay[0] + 4.3 * hx, bay[1] + 4.3 * hz)
    obstacles.append(barrier("bay_barrier", back[0], back[1], yaw, 3.4))

    # Lanes of cones both sides of the course, up to the bay.
    total = sum(length(sub(b, a)) for a, b in zip(pts, pts[1:]))
    cones = []
    sides = {}
    s = 0.0
    next_cone = 4.0
    for a, b in zip(pts, pts[1:]):
        seg = length(sub(b, a))
        d = unit(sub(b, a))
        n = (d[1], -d[0])
        while next_cone <= s + seg and next_cone < total - 6.5:
            t = (next_cone - s) / seg
            p = add(a, mul(sub(b, a), t))
            for side in (-1, 1):
                c = add(p, mul(n, side * w))
                if abs(c[0]) > LOT - 2 or abs(c[1]) > LOT - 2:
                    continue
                if dist_to_path(c, pts) < w - 0.05 or dist_to_path(c, pts) < CLEAR:
                    continue  # the inside of a bend: this cone would stand on the course
                if any(length(sub(c, o)) < 1.2 for o in cones):
                    continue
                if swept_by_car(c, pts, 0.4):
                    continue
                if length(sub(c, bay)) < 5.0:
                    continue
                cones.append(c)
                sides.setdefault(side, []).append(c)
            next_cone += 3.6
        s += seg
    # Along the straights the lane is edged by a barrier rail rather than a row of cones; the first
    # level keeps its rows of cones.
    railed = set()
    for side, row in (sides.items() if i > 0 else []):
        k = 0
        while k < len(row):
            j = k
            while j + 1 < len(row) and length(sub(row[j + 1], row[j])) < 4.5 and (
                    j == k or abs(angle(sub(row[j + 1], row[j])) - angle(sub(row[k + 1], row[k]))) < 0.02):
                j += 1
            clear = all(not swept_by_car(add(row[k], mul(sub(row[j], row[k]), t / 20.0)), pts, 0.45) for t in range(21))
            if j - k + 1 >= 4 and clear:
                a, b = row[k], row[j]
                mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
                yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
                obstacles.append(rail("rail_%d" % len(railed), r(mid[0]), r(mid[1]), yaw, length(sub(b, a)) + 0.6))
                railed.update(row[k:j + 1])
                k = j + 1
            else:
                k += 1
    for k, c in enumerate(cones):
        if c not in railed:
            obstacles.append(cone("cone_%d" % k, r(c[0]), r(c[1])))
    kids += obstacles

    # What the autopilot and the judge rely on: nothing stands on the course.
    for o in obstacles:
        p = (o["position"][0], o["position"][2])
        if o.get("prefab") == "ct_cone_fail":
            assert dist_to_path(p, pts[:-1]) >= CLEAR and not swept_by_car(p, pts, 0.3), (i, p)
    for p in pts:
        assert abs(p[0]) < LOT - 3 and abs(p[1]) < LOT - 3, (i, p)
    # The reckless driver heads straight for the bay, through whatever stands in the way, and
    # squeezes in beside its middle, against the parked car.
    side = (bay[0] + 2.0 * lx, bay[1] + 2.0 * lz)
    approach = (side[0] - 7 * hx, side[1] - 7 * hz)
    reckless = [start, (r(approach[0]), r(approach[1])), (r(side[0]), r(side[1]))]
    kids.insert(0, route_object(pts, reckless))
    name = "parking_level_%02d" % (i + 1)
    return {"prefab": name, "object": obj(name, children=kids)}


def parking_city():
    kids = [obj("lot", pos=(0, 0.01, 0), scale=(8, 1, 8), comps=[mesh("plane", "parking_floor", shadows=False)])]
    for k, (x, z, sx, sz) in enumerate([(0, LOT, 2 * LOT + 1, 1), (0, -LOT, 2 * LOT + 1, 1), (LOT, 0, 1, 2 * LOT + 1), (-LOT, 0, 1, 2 * LOT + 1)]):
        kids.append(obj("wall_%d" % k, pos=(x, 1, z), scale=(sx, 2, sz), comps=[mesh("cube", "concrete"), box((1, 1, 1))]))
    for k, (x, z, yaw) in enumerate([(-36, 38.5, 180), (-12, 38.5, 180), (12, 38.5, 180), (36, 38.5, 180),
                                     (-38.5, 0, 90), (38.5, 0, -90), (-36, -38.5, 0), (36, -38.5, 0)]):
        kids.append(obj("lamp_%d" % k, pos=(x, 0, z), rot=(0, yaw, 0), comps=[mesh("streetlight", "ct_lamp")]))
    # Spaces along the south wall, most of them taken.
    for k in range(11):
        x = -30 + 6 * k
        kids.append(line("space_%d" % k, x - 3, -36, 0, 0.15, 5.0))
        if k % 3 != 1:
            kids.append(parked_car("wall_car_%d" % k, x, -36.2, 180, PAINTS[k % len(PAINTS)]))
    kids.append(line("space_end", 36 - 3 + 6, -36, 0, 0.15, 5.0))
    kids.append(obj("booth", pos=(-37.2, 0, -20), scale=(0.5, 0.25, 0.5), comps=[mesh("building", "ct_booth"), box((8, 12, 8), (0, 6, 0))]))
    for k in range(12):
        a = k * math.pi / 6
        kids.append(obj("tree_%d" % k, pos=(r(52 * math.cos(a)), 0, r(52 * math.sin(a))), scale=(1.3, 1.3, 1.3), comps=[mesh("tree", "tree")]))
    return {"prefab": "prking_city", "object": obj("prking_city", children=kids)}
