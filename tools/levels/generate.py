#!/usr/bin/env python3
"""Writes the game's level content from the descriptions in this folder:

  assets/prefabs/level/city.json             the school-driving city (template "city")
  assets/prefabs/level/prking_city.json      the parking area (template "prking_city")
  assets/prefabs/level/parking_level_NN.json the twenty parking levels
  assets/scenes/school_car_driving.content.json  routes and content of the school-car levels
  assets/scenes/gameplay_one_touch.content.json  crossing obstacles of the one-touch levels
  assets/content.assets.json                 the content's materials and textures

usage: tools/levels/generate.py [ASSETS_DIR]   (default: the repository's assets/)
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # nothing but the assets is written

import city  # noqa: E402
import materials  # noqa: E402
import onetouch  # noqa: E402
import parking  # noqa: E402
import school  # noqa: E402
import scene  # noqa: E402
from scene import write  # noqa: E402


def count(o):
    return 1 + sum(count(c) for c in o.get("children", []))


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "assets")
    level_dir = os.path.join(assets, "prefabs", "level")
    os.makedirs(level_dir, exist_ok=True)
    c = city.city_template()
    write(os.path.join(level_dir, "city.json"), c)
    p = parking.parking_city()
    write(os.path.join(level_dir, "prking_city.json"), p)
    for i in range(20):
        lv = parking.level(i)
        write(os.path.join(level_dir, "parking_level_%02d.json" % (i + 1)), lv)
    layer = school.school_layer()
    write(os.path.join(assets, "scenes", "school_car_driving.content.json"), layer)
    write(os.path.join(assets, "scenes", "gameplay_one_touch.content.json"), onetouch.onetouch_layer())
    write(os.path.join(assets, "content.assets.json"), materials.content_assets())
    content_dir = os.path.join(assets, "prefabs", "content")
    os.makedirs(content_dir, exist_ok=True)
    for old in os.listdir(content_dir):
        if old.endswith(".json"):
            os.remove(os.path.join(content_dir, old))
    for name, t in scene.TEMPLATES.items():
        write(os.path.join(content_dir, name[3:] + ".json"), t)
    layer_objects = sum(count(ch) for e in layer["extend"] for ch in e["children"])
    print("city: %d objects; parking area: %d; school-car levels: %d" % (count(c["object"]), count(p["object"]), layer_objects))


if __name__ == "__main__":
    main()
