"""Routes and content of the fifteen school-car levels (MainMenu.LevelNo2 0..14), added to the
scene's `levels[N]` objects by the content layer. The rules layer already holds each level's lesson
zones on the first stretch after the start (stop lines, signals, yields, checkpoints ...); this adds
the route the autopilot follows, the longer drives of the loop levels with their own checkpoints,
coins and obstacles, and the reckless driver's temptations: each lesson's rule is where a reckless
driver breaks it.
"""

import city
from city import AV, CS, LANE, HALF, corner, plan_corners
from layout import level_origin, finish_z, column as col, row
from scene import obj, mesh, box, fillet, route_object, YAW, r

LEVEL_NAMES = ["level_%d" % i for i in range(15)]


def mid(a, b):
    return (a + b) / 2


class Content:
    """Children of one level, in the level's own coordinates."""

    def __init__(self, index):
        self.index = index
        self.ox, self.oz = level_origin(index)
        self.kids = []
        self.n = 0

    def local(self, x, z):
        return (x - self.ox, z - self.oz)

    def uid(self, what):
        self.n += 1
        return "ct_l%d_%s%d" % (self.index, what, self.n)

    def add(self, o):
        self.kids.append(o)
        return o

    def checkpoint(self, x, z, heading):
        flag = self.uid("flag")
        lx, lz = self.local(x, z)
        self.add(obj("checkpoint", pos=(lx, 0, lz), rot=(0, YAW[heading], 0),
                     comps=[box((4.4, 3, 2), (0, 1.5, 0), trigger=True),
                            {"type": "checkpoints", "Pre": "#" + flag, "Chksound": "#checkpointsound"}],
                     children=[obj("flag", oid=flag, pos=(3.2, 0, 0), comps=[mesh("cone", "finish_line")])]))

    def coin(self, x, z):
        lx, lz = self.local(x, z)
        self.add(obj("Coins", pos=(lx, 0, lz), comps=[box((3, 3, 2), (0, 1.5, 0), trigger=True)],
                     children=[obj("coin", pos=(0, 0.5, 0), comps=[mesh("coin", "balloon")])]))

    def cone(self, x, z, tag="fail"):
        lx, lz = self.local(x, z)
        self.add(obj("cone", tag=tag, pos=(lx, 0.4, lz), scale=(0.5, 0.8, 0.5),
                     comps=[mesh("cone", "cone_orange"), box((0.6, 1, 0.6))]))

    def snowman(self, x, z):
        lx, lz = self.local(x, z)
        self.add(obj("snowman", tag="fail", pos=(lx, 0, lz),
                     comps=[box((0.9, 1.8, 0.9), (0, 0.9, 0))],
                     children=[obj("belly", pos=(0, 0.45, 0), scale=(0.9, 0.9, 0.9), comps=[mesh("sphere", "ct_snowman")]),
                               obj("head", pos=(0, 1.2, 0), scale=(0.55, 0.55, 0.55), comps=[mesh("sphere", "ct_snowman")]),
                               obj("nose", pos=(0, 1.2, 0.3), scale=(0.08, 0.08, 0.25), comps=[mesh("cube", "ct_carrot")])]))

    def sign(self, x, z, yaw, material, name="sign"):
        lx, lz = self.local(x, z)
        self.add(obj(name, pos=(lx, 0, lz), rot=(0, yaw, 0), comps=[mesh("sign", material)]))

    def zone(self, name, x, z, size, yaw=0.0, children=None):
        lx, lz = self.local(x, z)
        self.add(obj(name, pos=(lx, 0, lz), rot=(0, yaw, 0), comps=[box(size, (0, size[1] / 2, 0), trigger=True)],
                     children=children))

    def double_line(self, x, z0, z1):
        """A solid double line on an avenue's centre line, with the judge's zone along it."""
        length = abs(z1 - z0)
        self.zone("doubleline", x, (z0 + z1) / 2, (0.6, 3, length),
                  children=[obj("paint", pos=(0, 0.04, 0), scale=(0.05, 1, length / 10),
                                comps=[mesh("plane", "double_line", shadows=False)])])

    def signal(self, name, a, c, heading):
        s = city.signal(name, a, c, heading, "ct_l%d" % self.index)
        x, _, z = s["position"]
        s["position"] = [r(x - self.ox), 0, r(z - self.oz)]
        self.add(s)

    def route(self, careful, reckless=None):
        self.kids.insert(0, route_object(careful, reckless, origin=(self.ox, self.oz)))


def path(start, heading, turns, end):
    pts, radii = plan_corners(start, heading, turns, end)
    return fillet(pts, radii)


def straight_route(i, extra=0.0):
    ox, oz = level_origin(i)
    return fillet([(ox, oz), (ox, finish_z(i) + 8 + extra)], [])


def clockwise_loop(i):
    """North to the first crossing, right round the block to the east and back up past the start."""
    a, c = col(i), row(i)
    ox, oz = level_origin(i)
    return path((ox, oz), "N", [(a, c, "E"), (a + 1, c, "S"), (a + 1, c - 1, "W"), (a, c - 1, "N")],
                (ox, finish_z(i) + 8))


def detour(points, at_z, side, shift, length=8.0, x=None):
    """The reckless driver's swerve: `points` with the stretch around `at_z` moved by `shift` metres
    sideways (towards +x for side > 0), as a driver drifting off the lane would."""
    out = []
    for p in points:
        d = abs(p[1] - at_z)
        if (x is None or abs(p[0] - x) < 3) and d < length:
            k = 1 - d / length
            out.append((r(p[0] + side * shift * k), p[1]))
        else:
            out.append(p)
    return out


def wrong_lane(points, z0, z1, ramp=8.0):
    """The reckless driver in the oncoming lane: `points` (a northbound straight) moved a lane's
    width over to the left from z0 to z1, with a lane change of `ramp` metres at each end."""
    out = []
    for p in points:
        z = p[1]
        if z <= z0 - ramp or z >= z1 + ramp:
            k = 0.0
        elif z < z0:
            k = (z - (z0 - ramp)) / ramp
        elif z > z1:
            k = ((z1 + ramp) - z) / ramp
        else:
            k = 1.0
        out.append((r(p[0] - 2 * LANE * k), p[1]))
    return out


def refine(points, z0, z1, step=1.0, x=None):
    """More points on the straight between z0 and z1 (north-south stretches), so that a swerve there
    is smooth."""
    out = []
    for k, p in enumerate(points):
        out.append(p)
        if k + 1 < len(points):
            q = points[k + 1]
            same_x = abs(p[0] - q[0]) < 1e-6 and (x is None or abs(p[0] - x) < 1e-6)
            if same_x and min(p[1], q[1]) < z1 and max(p[1], q[1]) > z0:
                n = int(abs(q[1] - p[1]) / step)
                for j in range(1, n):
                    zz = p[1] + (q[1] - p[1]) * j / n
                    if z0 <= zz <= z1:
                        out.append((p[0], r(zz)))
    return out


def level_0():
    """The first drive: turn left at the crossing as the instruction says, round the block to the
    west and back past the start to the finish. Road works on the west avenue."""
    c = Content(0)
    ox, oz = level_origin(0)
    a, k = col(0), row(0)
    careful = path((ox, oz), "N", [(a, k, "W"), (a - 1, k, "S"), (a - 1, k - 1, "E"), (a, k - 1, "N")], (ox, finish_z(0) + 8))
    x = AV[a - 1] - LANE  # southbound on the west avenue
    m = mid(CS[k - 1], CS[k])
    careful = refine(careful, m - 10, m + 10, x=x)
    # A cone at the edge of the lane: the careful driver keeps clear, the reckless one scrapes it.
    c.cone(x - 1.9, m)
    reckless = detour(careful, m, -1, 1.9, length=14, x=x)
    c.checkpoint(x, m + 12, "S")
    c.coin(x, m - 12)
    c.checkpoint(mid(AV[a - 1], AV[a]), CS[k - 1] - LANE, "E")
    c.coin(AV[a] - 12, CS[k - 1] - LANE)
    c.route(careful, reckless)
    return c


def level_1():
    """The stop sign: the reckless driver runs it in the oncoming lane, which is judged as well."""
    c = Content(1)
    ox, oz = level_origin(1)
    careful = refine(straight_route(1), oz + 2, oz + 40)
    # The stop zone is 8 m deep at 25 m: over before it, back into the lane before the crossing.
    reckless = wrong_lane(careful, oz + 17, oz + 31, ramp=9)
    c.route(careful, reckless)
    return c


def level_2():
    c = Content(2)
    c.route(straight_route(2))
    return c


def level_3():
    """The speed limit: a long drive round the town on its longest straights, signed 50."""
    c = Content(3)
    ox, oz = level_origin(3)
    a, k = col(3), row(3)
    top = len(CS) - 1
    careful = path((ox, oz), "N", [(a, k, "E"), (a + 1, k, "S"), (a + 1, 0, "E"), (a + 2, 0, "N"), (a + 2, top, "W"),
                                   (a, top, "S")], (AV[a] - LANE, finish_z(3) - 8))
    signs = [(AV[a + 1] - HALF - 1.2, CS[k] - 12, 180), (AV[a + 2] + HALF + 1.2, CS[0] + 14, 0),
             (AV[a + 2] + HALF + 1.2, mid(CS[3], CS[4]), 0), (AV[a] - HALF - 1.2, CS[top] - 14, 180),
             (AV[a] - HALF - 1.2, mid(CS[4], CS[5]), 180)]
    for x, z, yaw in signs:
        c.sign(x, z, yaw, "sign_speed50", name="limit_sign")
    n = AV[a + 2] + LANE
    for j in range(top):
        c.checkpoint(n, mid(CS[j], CS[j + 1]) + 8, "N")
        if j % 2 == 1:
            c.coin(n, mid(CS[j], CS[j + 1]) - 10)
    s = AV[a] - LANE
    for j in range(top - 1, k, -1):
        c.coin(s, mid(CS[j], CS[j + 1]))
    c.checkpoint(mid(AV[a], AV[a + 1]), CS[top] + LANE, "W")
    c.signal("signal_east", a + 1, k, "E")
    c.signal("signal_west", a, top, "W")
    c.route(careful)
    return c


def level_4():
    c = Content(4)
    c.route(straight_route(4))
    return c


def level_5():
    c = Content(5)
    c.route(straight_route(5))
    return c


def level_6():
    c = Content(6)
    c.route(straight_route(6))
    return c


def level_7():
    """Lanes and double lines: the reckless driver cuts over the line as if to overtake."""
    c = Content(7)
    ox, oz = level_origin(7)
    careful = refine(straight_route(7), oz + 2, oz + 40)
    reckless = detour(careful, oz + 22, -1, 4.4, length=12)
    c.route(careful, reckless)
    return c


def level_8():
    """No entry: the avenue beyond the crossing is one way, southbound. Turn right as told, round two
    blocks, and come down the one-way street to the finish."""
    c = Content(8)
    ox, oz = level_origin(8)
    a, k = col(8), row(8)
    careful = path((ox, oz), "N", [(a, k, "E"), (a + 1, k, "N"), (a + 1, k + 1, "W"), (a, k + 1, "S")],
                   (AV[a] - LANE, finish_z(8) - 8))
    reckless = straight_route(8)
    # The one-way street: entered from the crossing, in either lane, it costs 20 coins.
    c.zone("notenter", AV[a], CS[k] + HALF + 1.0, (2 * HALF, 3, 2))
    for x in (AV[a] + HALF + 0.7, AV[a] - HALF - 0.7):
        c.sign(x, CS[k] + HALF + 0.6, 180, "sign_no_entry", name="no_entry_sign")
    ax, az = c.local(AV[a] - LANE, CS[k] + 16)
    c.add(obj("one_way_arrow", pos=(ax, 0.045, az), rot=(0, 180, 0), scale=(1.5, 1, 2.5),
              comps=[mesh("arrow", "ct_line_white", shadows=False)]))
    m = mid(CS[k], CS[k + 1])
    c.checkpoint(AV[a + 1] + LANE, m - 6, "N")
    c.coin(AV[a + 1] + LANE, m + 10)
    c.checkpoint(mid(AV[a], AV[a + 1]), CS[k + 1] + LANE, "W")
    c.coin(AV[a] - LANE, CS[k + 1] - 12)
    c.signal("signal_north", a + 1, k + 1, "N")
    c.route(careful, reckless)
    return c


def level_9():
    c = Content(9)
    c.route(straight_route(9))
    return c


def level_10():
    """Through the snow to the balloon: one block round, checkpoints and coins, a snowman at the
    road side."""
    c = Content(10)
    a, k = col(10), row(10)
    careful = clockwise_loop(10)
    e = AV[a + 1] - LANE  # southbound on the east side of the block
    m = mid(CS[k - 1], CS[k])
    careful = refine(careful, m - 10, m + 10, x=e)
    c.snowman(e - 1.95, m)
    reckless = detour(careful, m, -1, 1.9, length=14, x=e)
    c.checkpoint(mid(AV[a], AV[a + 1]), CS[k] - LANE, "E")
    c.coin(AV[a] + 18, CS[k] - LANE)
    c.checkpoint(e, m + 12, "S")
    c.coin(e, m - 12)
    c.checkpoint(mid(AV[a], AV[a + 1]), CS[k - 1] + LANE, "W")
    c.coin(AV[a] + 14, CS[k - 1] + LANE)
    c.signal("signal_east", a + 1, k, "E")
    c.route(careful, reckless)
    return c


def level_11():
    """Keep your lane: round the block to the east past the no-entry link (the reckless driver takes
    it as a short cut), and a double line on the way back."""
    c = Content(11)
    ox, oz = level_origin(11)
    a, k = col(11), row(11)
    careful = clockwise_loop(11)
    e = AV[a + 1] - LANE
    m = mid(CS[k - 1], CS[k])
    careful = refine(careful, m - 16, m + 16, x=e)
    c.double_line(AV[a + 1], CS[k - 1] + HALF + 6, CS[k] - HALF - 6)
    # The short cut: into the one-way link against its arrow, up the service lane and out east,
    # where it meets the careful loop again on its way to the east avenue.
    link_z, lane_x = CS[k] - HALF - 6.6, AV[a] + HALF + 12.8
    east_z = CS[k] - LANE
    rejoin_x = lane_x + 10
    cut = fillet([(ox, oz), (ox, link_z), (lane_x, link_z), (lane_x, east_z), (rejoin_x, east_z)], [4.0, 4.0, 4.0])
    join = next(j for j, p in enumerate(careful) if abs(p[1] - east_z) < 1e-6 and p[0] > rejoin_x)
    reckless = cut + careful[join:]
    reckless = detour(reckless, m, +1, 4.4, length=10, x=e)
    c.checkpoint(mid(AV[a], AV[a + 1]), CS[k] - LANE, "E")
    c.checkpoint(e, m + 14, "S")
    c.coin(e, m - 14)
    c.checkpoint(mid(AV[a], AV[a + 1]), CS[k - 1] + LANE, "W")
    c.signal("signal_south", a + 1, k - 1, "S")
    c.route(careful, reckless)
    return c


def level_12():
    """Robo's tutorial, then a block round with the fuel gauge running: the fuel station waits at the
    finish."""
    c = Content(12)
    ox, oz = level_origin(12)
    a, k = col(12), row(12)
    careful = clockwise_loop(12)
    s = AV[a + 1] - LANE
    m = mid(CS[k - 1], CS[k])
    careful = refine(careful, m - 10, m + 10, x=s)
    c.snowman(s - 1.95, m)
    reckless = detour(careful, m, -1, 1.9, length=14, x=s)
    c.checkpoint(mid(AV[a], AV[a + 1]), CS[k] - LANE, "E")
    c.coin(s, m + 12)
    c.checkpoint(s, m - 12, "S")
    c.checkpoint(mid(AV[a], AV[a + 1]), CS[k - 1] + LANE, "W")
    c.signal("signal_south", a + 1, k - 1, "S")
    fx, fz = c.local(ox + 4.7, finish_z(12) + 6)
    c.add(obj("fuel_station", pos=(fx, 0, fz), children=[
        obj("canopy", pos=(0, 4.6, 0), scale=(5.0, 0.4, 9.0), comps=[mesh("cube", "ct_canopy")]),
        obj("pillar_0", pos=(0, 2.2, -3.8), scale=(0.3, 4.4, 0.3), comps=[mesh("cube", "metal")]),
        obj("pillar_1", pos=(0, 2.2, 3.8), scale=(0.3, 4.4, 0.3), comps=[mesh("cube", "metal")]),
        obj("pump_0", pos=(0, 0.75, -1.8), scale=(0.6, 1.5, 0.9), comps=[mesh("cube", "ct_pump")]),
        obj("pump_1", pos=(0, 0.75, 1.8), scale=(0.6, 1.5, 0.9), comps=[mesh("cube", "ct_pump")]),
        obj("fuel_sign", pos=(0, 0, -5.6), comps=[mesh("sign", "ct_pump")]),
    ]))
    c.route(careful, reckless)
    return c


def level_13():
    """Signals in the snow: the level's own signal twice, and three more on the block round."""
    c = Content(13)
    a, k = col(13), row(13)
    c.signal("signal_east", a + 1, k, "E")
    c.signal("signal_south", a + 1, k - 1, "S")
    c.signal("signal_west", a, k - 1, "W")
    m = mid(CS[k - 1], CS[k])
    c.checkpoint(mid(AV[a], AV[a + 1]), CS[k] - LANE, "E")
    c.checkpoint(AV[a + 1] - LANE, m + 8, "S")
    c.coin(AV[a + 1] - LANE, m - 6)
    c.checkpoint(mid(AV[a], AV[a + 1]), CS[k - 1] + LANE, "W")
    c.route(clockwise_loop(13))
    return c


def level_14():
    """The last snowy drive: straight to the balloon over the ramps, snowmen at the road side."""
    c = Content(14)
    ox, oz = level_origin(14)
    careful = refine(straight_route(14), oz + 1, oz + 12)
    c.snowman(ox + 1.95, oz + 6)
    reckless = detour(careful, oz + 6, +1, 1.9, length=6)
    c.snowman(ox - 3.4, oz + 20)
    c.route(careful, reckless)
    return c


def all_levels():
    return [level_0(), level_1(), level_2(), level_3(), level_4(), level_5(), level_6(), level_7(), level_8(),
            level_9(), level_10(), level_11(), level_12(), level_13(), level_14()]


def school_layer():
    extend = []
    for c in all_levels():
        extend.append({"path": "Levels/" + LEVEL_NAMES[c.index], "children": [c.kids[0], obj("content", children=c.kids[1:])]})
    return {"objects": [], "extend": extend}
