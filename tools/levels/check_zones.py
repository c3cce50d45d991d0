#!/usr/bin/env python3
"""Checks every rule zone of the school-driving levels against the road it lies on.

A rule zone (a stop line, a yield, a pedestrian crossing, a signal's zones, a no-entry street) must
span the whole carriageway it guards, kerb to kerb, so that a car driven past it in any lane is
judged; a double line's zone must lie on the road's centre line, along it. The roads are the
generator's (city.carriageways()); the zones are read from the scene files as the game loads them:
the school-driving scene with its layers (assets/build.json) and the city template, which the level
controller creates at the origin. Zones in the parking and one-touch content are checked too: none may
carry a rule zone's name where no road is known.

usage: tools/levels/check_zones.py [ASSETS_DIR]    exits 1, naming each zone at fault
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "assets"))
os.environ["STOPLINE_ASSETS"] = ASSETS  # layout.py reads the level places from the scene
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import city  # noqa: E402

# The zones the judge turns into a rule, by the names it tests, and what each guards.
RULE_ZONES = {
    "Stopplz": "stop line",
    "yield": "yield",
    "peoplemove": "pedestrian crossing",
    "peoplemove2": "pedestrian crossing",
    "signlred": "signal",
    "Yellowlight": "signal",
    "greenlight": "signal",
    "notenter": "no-entry street",
    "doubleline": "double line",
}
TOLERANCE = 0.05  # metres


def load(rel):
    with open(os.path.join(ASSETS, rel)) as f:
        return json.load(f)


class Frame:
    """A place in the world: position (x, z), yaw in degrees and scale (x, z) of an object."""

    def __init__(self, x=0.0, z=0.0, yaw=0.0, sx=1.0, sz=1.0, tilted=None):
        self.x, self.z, self.yaw, self.sx, self.sz = x, z, yaw, sx, sz
        self.tilted = tilted  # the object that tips this one off the ground, if any

    def point(self, lx, lz):
        """A point given in this object's own coordinates, in the world."""
        a = math.radians(self.yaw)
        px, pz = lx * self.sx, lz * self.sz
        # A yaw turns +z towards +x, as the engine's rotations do.
        return (self.x + px * math.cos(a) + pz * math.sin(a), self.z - px * math.sin(a) + pz * math.cos(a))

    def child(self, o, where):
        p = o.get("position", [0, 0, 0])
        rot = o.get("rotation", [0, 0, 0])
        s = o.get("scale", [1, 1, 1])
        tilted = self.tilted or (where if abs(rot[0]) > 1e-6 or abs(rot[2]) > 1e-6 else None)
        x, z = self.point(float(p[0]), float(p[2]))
        if abs(self.yaw % 90) > 1e-6 and abs(self.sx - self.sz) > 1e-6:
            tilted = tilted or where  # stretched under a turn that is no quarter turn
        return Frame(x, z, self.yaw + float(rot[1]), self.sx * float(s[0]), self.sz * float(s[2]), tilted)


def trigger_box(o):
    for c in o.get("components", []):
        if c.get("type") == "BoxCollider" and c.get("isTrigger"):
            return c
    return None


def zones_in(o, frame, path, out):
    if "prefab" in o:
        return  # copies of templates: scenery, checked with the templates themselves
    where = path + "/" + o["name"]
    f = frame.child(o, where)
    box = trigger_box(o)
    if box is not None and o["name"] in RULE_ZONES:
        size = box.get("size", [1, 1, 1])
        centre = box.get("center", [0, 0, 0])
        hx, hz = float(size[0]) / 2, float(size[2]) / 2
        cx, cz = float(centre[0]), float(centre[2])
        corners = [f.point(cx + sx * hx, cz + sz * hz) for sx in (-1, 1) for sz in (-1, 1)]
        out.append((where, o["name"], f.point(cx, cz), corners, f.yaw, f.tilted))
    for ch in o.get("children", []):
        zones_in(ch, f, where, out)


def school_scene_zones():
    """The rule zones of the school-driving scene with its layers, and of the city."""
    build = load("build.json")
    entry = next(s for s in build["scenes"] if s["name"] == "School_car_driving")
    scene = load(entry["file"])
    roots = {o["name"]: o for o in scene["objects"]}
    objects = list(scene["objects"])
    for layer_file in entry.get("layers", []):
        layer = load(layer_file)
        objects += layer.get("objects", [])
        for ext in layer.get("extend", []):
            node = None
            for k, step in enumerate(ext["path"].split("/")):
                kids = objects if k == 0 else node.get("children", [])
                node = next(o for o in kids if o["name"] == step)
            node.setdefault("children", []).extend(ext.get("children", []))
    out = []
    for o in objects:
        zones_in(o, Frame(), "", out)
    zones_in(load("prefabs/level/city.json")["object"], Frame(), "", out)
    return out, roots


def other_zones():
    """Rule zones where the game knows no road: the parking area and levels, the one-touch scene."""
    out = []
    level_dir = os.path.join(ASSETS, "prefabs", "level")
    for name in sorted(os.listdir(level_dir)):
        if name.startswith("parking_level_") or name == "prking_city.json":
            zones_in(load(os.path.join("prefabs", "level", name))["object"], Frame(), name, out)
    for name in sorted(os.listdir(os.path.join(ASSETS, "prefabs", "content"))):
        zones_in(load(os.path.join("prefabs", "content", name))["object"], Frame(), name, out)
    for rel in ("scenes/gameplay_one_touch.json", "scenes/gameplay_one_touch.content.json"):
        d = load(rel)
        for o in d.get("objects", []):
            zones_in(o, Frame(), rel, out)
        for ext in d.get("extend", []):
            for ch in ext.get("children", []):
                zones_in(ch, Frame(), rel + ":" + ext["path"], out)
    return out


def level_of(where):
    parts = where.strip("/").split("/")
    if len(parts) > 1 and parts[0] == "Levels":
        return parts[1].replace("_", " ")
    if parts[0] == "city":
        return "the city"
    return parts[0]


def check_zone(zone, roads):
    where, name, (x, z), corners, yaw, tilted = zone
    kind = RULE_ZONES[name]
    label = "%s: %s %s (%s)" % (level_of(where), kind, name, where)
    if tilted:
        return [label + ": tipped off the ground by %s" % tilted]
    if abs(yaw % 90) > 1e-6:
        return [label + ": turned %.1f degrees, not along a road" % yaw]
    on = [r for r in roads if r.holds(x, z)]
    if not on:
        return [label + ": at (%.2f, %.2f), on no road" % (x, z)]
    if len(on) > 1:
        return [label + ": at (%.2f, %.2f), inside the crossing of %s" % (x, z, " and ".join(r.name for r in on))]
    road = on[0]
    across = [road.across(px, pz) for px, pz in corners]
    along = [road.along(px, pz) for px, pz in corners]
    lo, hi = min(across), max(across)
    width, length = hi - lo, max(along) - min(along)
    if kind == "double line":
        mid = (lo + hi) / 2
        if abs(mid) > TOLERANCE or width > 1.0 or length < 5 * width:
            return [label + ": spans %.2f..%.2f across %s, not along its centre line" % (lo, hi, road.name)]
        return []
    if lo > -road.half + TOLERANCE or hi < road.half - TOLERANCE:
        return [label + ": spans %.2f..%.2f across %s, whose carriageway is %.2f..%.2f: a car in the %s is not judged"
                % (lo, hi, road.name, -road.half, road.half, "other lane" if road.two_way else "rest of the road")]
    return []


def main():
    roads = city.carriageways()
    zones, _ = school_scene_zones()
    errors = []
    for zone in zones:
        errors += check_zone(zone, roads)
    for where, name, *_ in other_zones():
        errors.append("%s: %s zone %s where the game knows no road" % (level_of(where), RULE_ZONES[name], where))
    for e in errors:
        print(e)
    levels = sorted({level_of(z[0]) for z in zones})
    if errors:
        print("%d of %d rule zones at fault" % (len(errors), len(zones)))
        return 1
    print("rule zones: %d in %d levels and the city, each across its whole road" % (len(zones), len(levels) - 1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
