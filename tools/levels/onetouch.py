"""Crossing obstacles of the one-touch levels (their roads, checkpoints, instruction zones and
finishes are in the one-touch scene): people and carts that cross the road on a zebra, tagged
"fail", whom the player lets pass by lifting the finger off the drive control in time. The first
level stays the plain drive it is: hold the control all the way to the finish."""

from scene import obj, mesh, box, follower

# Level object, and per crossing: the road's centre (x, z), whether the road runs north-south, speed.
CROSSINGS = {
    "Level2": [((60.0, 34.0), True, 1.5, "pedestrian"), ((28.0, 60.0), False, 1.8, "pedestrian"), ((0.0, 88.0), True, 1.3, "cart")],
    "Level3": [((46.0, 0.0), False, 1.6, "pedestrian"), ((60.0, 24.0), True, 1.4, "cart"), ((96.0, 60.0), False, 1.7, "pedestrian")],
    "Level4": [((120.0, 22.0), True, 1.5, "pedestrian"), ((96.0, 60.0), False, 1.4, "cart"), ((36.0, 120.0), False, 1.8, "pedestrian")],
    "Level5": [((30.0, 120.0), False, 1.5, "pedestrian"), ((60.0, 92.0), True, 1.7, "cart"), ((30.0, 60.0), False, 1.4, "pedestrian"),
               ((80.0, 0.0), False, 1.6, "cart")],
}

LOOKS = {"pedestrian": ("pedestrian", "ot_cone"), "cart": ("cube", "ot_barrier")}


def crossing(level, k, centre, north_south, speed, kind):
    x, z = centre
    # Across the 10 m road and a little beyond its edges.
    a, b = ((x - 6.5, z), (x + 6.5, z)) if north_south else ((x, z - 6.5), (x, z + 6.5))
    ids = ["ct_ot_%s_x%d_a" % (level, k), "ct_ot_%s_x%d_b" % (level, k)]
    m, mat = LOOKS[kind]
    body = [mesh(m, mat)] if kind == "pedestrian" else []
    walker = obj("crosser_%d" % k, tag="fail", pos=(a[0], 0, a[1]),
                 comps=body + [box((0.8, 1.8, 0.8) if kind == "pedestrian" else (1.4, 1.2, 1.0), (0, 0.9 if kind == "pedestrian" else 0.6, 0)),
                               follower(["#" + ids[1], "#" + ids[0]], speed)],
                 children=[] if kind == "pedestrian" else [obj("cart", pos=(0, 0.6, 0), scale=(1.4, 1.2, 1.0), comps=[mesh("cube", mat)])])
    zebra = obj("zebra_%d" % k, pos=(x, 0.03, z), rot=(0, 0 if north_south else 90, 0), scale=(1.0, 1, 0.3),
                comps=[mesh("plane", "zebra", shadows=False)])
    return [obj("side_a_%d" % k, pos=(a[0], 0, a[1]), oid=ids[0]), obj("side_b_%d" % k, pos=(b[0], 0, b[1]), oid=ids[1]), zebra, walker]


def onetouch_layer():
    extend = []
    for level, items in CROSSINGS.items():
        kids = []
        for k, (c, ns, v, kind) in enumerate(items):
            kids += crossing(level, k, c, ns, v, kind)
        extend.append({"path": "Levels/" + level, "children": [obj("crossings", children=kids)]})
    return {"objects": [], "extend": extend}
