"""Small builders for the game's scene and template JSON, and the route geometry of the levels."""

import json
import math

ROUND = 3


def r(v):
    return round(float(v), ROUND)


def vec(v):
    return [r(x) for x in v]


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, tag=None, active=None, oid=None):
    o = {"name": name}
    if oid is not None:
        o["id"] = oid
    if tag is not None:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = vec(pos)
    if rot is not None and any(abs(a) > 1e-9 for a in rot):
        o["rotation"] = vec(rot)
    if scale is not None:
        o["scale"] = vec(scale)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def mesh(m, material, shadows=None):
    c = {"type": "MeshRenderer", "mesh": m, "material": material}
    if shadows is not None:
        c["castShadows"] = shadows
    return c


def box(size, center=None, trigger=False):
    c = {"type": "BoxCollider", "size": vec(size)}
    if center is not None:
        c["center"] = vec(center)
    if trigger:
        c["isTrigger"] = True
    return c


def follower(waypoints, speed, loop=True):
    return {"type": "WaypointFollower", "waypoints": waypoints, "movementSpeed": r(speed), "loop": loop}


# Templates of the content's many look-alike objects (assets/prefabs/content/): a copy of a template
# reads much faster than the whole object written out each time, and the game reads these files for
# every level it starts.
TEMPLATES = {}


def template(name, o):
    TEMPLATES[name] = {"prefab": name, "object": o}
    return name


def inst(name, pos, rot=None, scale=None, label=None, tag=None):
    o = {}
    if label is not None:
        o["name"] = label
    o["prefab"] = name
    if tag is not None:
        o["tag"] = tag
    o["position"] = vec(pos)
    if rot is not None and any(abs(a) > 1e-9 for a in rot):
        o["rotation"] = vec(rot)
    if scale is not None:
        o["scale"] = vec(scale)
    return o


PLANE_LOOKS = {}


def plane(name, x0, z0, x1, z1, y, material, yaw=0.0):
    """A ground plane covering the rectangle [x0, x1] x [z0, z1] (the plane mesh is 10 x 10)."""
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    w, d = abs(x1 - x0), abs(z1 - z0)
    if abs(yaw) > 1e-9:
        w, d = d, w  # the plane's own x runs along the world's z
    t = "ct_plane_" + material
    if t not in TEMPLATES:
        template(t, obj("plane", comps=[mesh("plane", material, shadows=False)]))
    return inst(t, (cx, y, cz), rot=(0, yaw, 0), scale=(w / 10, 1, d / 10))


def write(path, data):
    """Compact JSON, one top-level entry a line: the game reads these files for every level it
    starts, and their size is most of that time."""
    with open(path, "w") as f:
        if isinstance(data, dict):
            f.write("{\n")
            items = list(data.items())
            for k, (key, value) in enumerate(items):
                f.write(json.dumps(key) + ": " + json.dumps(value, separators=(",", ":")))
                f.write(",\n" if k + 1 < len(items) else "\n")
            f.write("}\n")
        else:
            f.write(json.dumps(data, separators=(",", ":")) + "\n")


# ---------------------------------------------------------------------------------------- routes

HEADINGS = {"N": (0.0, 1.0), "S": (0.0, -1.0), "E": (1.0, 0.0), "W": (-1.0, 0.0)}
YAW = {"N": 0.0, "E": 90.0, "S": 180.0, "W": -90.0}


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def mul(a, s):
    return (a[0] * s, a[1] * s)


def length(a):
    return math.hypot(a[0], a[1])


def unit(a):
    n = length(a)
    return (a[0] / n, a[1] / n) if n > 1e-9 else (0.0, 1.0)


def straight(a, b, step):
    """Points from a (excluded) to b (included), about `step` apart."""
    n = max(1, int(math.ceil(length(sub(b, a)) / step)))
    return [add(a, mul(sub(b, a), (i + 1) / n)) for i in range(n)]


def fillet(corners, radii, step=6.0, arc_step_deg=15.0):
    """The path through `corners` with each inner corner rounded by the radius given for it.

    corners: [start, c1, ..., end]; radii: one per inner corner (0 keeps it sharp). A corner's arc
    starts and ends where it touches the two straight lines, so a car on the path turns smoothly.
    """
    pts = [tuple(corners[0])]
    last = tuple(corners[0])
    for i in range(1, len(corners) - 1):
        a, c, b = last, tuple(corners[i]), tuple(corners[i + 1])
        d1, d2 = unit(sub(c, a)), unit(sub(b, c))
        cross = d1[0] * d2[1] - d1[1] * d2[0]
        dot = max(-1.0, min(1.0, d1[0] * d2[0] + d1[1] * d2[1]))
        turn = math.acos(dot)
        rad = radii[i - 1]
        if turn < 1e-4 or rad <= 0:
            pts += straight(last, c, step)
            last = c
            continue
        t = rad * math.tan(turn / 2)
        t1, t2 = sub(c, mul(d1, t)), add(c, mul(d2, t))
        pts += straight(last, t1, step)
        # cross < 0: turning towards +x of the heading (right), the centre lies on that side.
        normal = (d1[1], -d1[0]) if cross < 0 else (-d1[1], d1[0])
        centre = add(t1, mul(normal, rad))
        a0 = math.atan2(t1[1] - centre[1], t1[0] - centre[0])
        sweep = turn if cross > 0 else -turn
        n = max(2, int(math.ceil(math.degrees(turn) / arc_step_deg)))
        for k in range(1, n + 1):
            ang = a0 + sweep * k / n
            pts.append((centre[0] + rad * math.cos(ang), centre[1] + rad * math.sin(ang)))
        last = t2
    pts += straight(last, tuple(corners[-1]), step)
    return [(r(p[0]), r(p[1])) for p in pts]


def simplify(points, tolerance=0.01):
    """The points without those that lie on the straight between their neighbours: the autopilot
    follows straights between any two points."""
    if len(points) < 3:
        return list(points)
    out = [points[0]]
    for i in range(1, len(points) - 1):
        a, p, b = out[-1], points[i], points[i + 1]
        ab = sub(b, a)
        n = length(ab)
        if n < 1e-9:
            continue
        off = abs((p[0] - a[0]) * ab[1] - (p[1] - a[1]) * ab[0]) / n
        t = ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / (n * n)
        if off > tolerance or t <= 0 or t >= 1:
            out.append(p)
    out.append(points[-1])
    return out


def route_object(careful, reckless=None, origin=(0.0, 0.0), y=0.0):
    """The level child "route": the careful path, with the reckless driver's own stretches tagged.

    Points shared by both drivers carry no tag; where the paths part, the careful stretch is tagged
    "careful" and the reckless one "reckless", so each driver reads its own path in order.
    """
    import difflib

    careful = simplify(careful)
    reckless = careful if reckless is None else simplify(reckless)
    out = []
    sm = difflib.SequenceMatcher(a=careful, b=reckless, autojunk=False)
    for op, i1, i2, j1, j2 in sm.get_opcodes():
        if op == "equal":
            out += [(p, None) for p in careful[i1:i2]]
        else:
            out += [(p, "careful") for p in careful[i1:i2]]
            out += [(p, "reckless") for p in reckless[j1:j2]]
    children = []
    for k, (p, tag) in enumerate(out):
        children.append(obj("p%d" % k, pos=(p[0] - origin[0], y, p[1] - origin[1]), tag=tag))
    return obj("route", children=children)
