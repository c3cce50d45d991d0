from common import *

def garage_set():
    stands = []
    for c in range(5):
        stands.append(obj("Stand%d" % c, position=[12 * c, 0, 0], children=[
            obj("Turntable", [{"type": "MeshRenderer", "mesh": "cylinder", "material": "garage_turntable"}],
                position=[0, 0.1, 0], scale=[5.5, 0.2, 5.5]),
            obj("Car%d" % c, [{"type": "MeshRenderer", "mesh": "car", "material": "car%d" % c}],
                position=[0, 0.2, 0], rotation=[0, 30, 0]),
            obj("Lamp", [{"type": "Light", "kind": "point", "color": [1, 0.96, 0.88, 1], "intensity": 1.4,
                          "range": 14, "shadows": False}], position=[0, 6, -2]),
        ]))
    return {"prefab": "garage_set", "object": obj("GarageSet", children=[
        obj("Floor", [{"type": "MeshRenderer", "mesh": "plane", "material": "garage_floor", "castShadows": False}],
            position=[24, 0, 0], scale=[160, 1, 40]),
        obj("Backdrop", [{"type": "MeshRenderer", "mesh": "cube", "material": "garage_backdrop", "castShadows": False}],
            position=[24, 9, -16], scale=[160, 18, 0.5]),
        obj("FloorTrim", [{"type": "MeshRenderer", "mesh": "cube", "material": "garage_trim", "castShadows": False}],
            position=[24, 0.05, -4], scale=[160, 0.1, 0.5]),
    ] + stands)}

def loading_screen():
    """The loading screen of the splash, the loading scene and the menu: a ring and a counting label."""
    return {"prefab": "menu_loading_screen", "object": obj("LoadingScreen",
        [rt_full(), img(S("background"), [1, 1, 1, 1]),
         {"type": "RadialProgress", "ProgressIndicator": "#percent", "speed": 25}],
        [
            picture("Ring", 960, 560, 260, 260, S("loading_ring"), [1, 1, 1, 1]),
            obj("Percent", [rt(960, 560, 240, 100), txt("0%", 64, YELLOW)], id="percent"),
            label("Title", 960, 360, 900, 80, "Loading...", 56),
        ])}
