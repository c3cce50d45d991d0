from common import *

CAR_NAMES = ["City Hatch", "Street Sedan", "Sport Coupe", "Trail SUV", "Grand Tourer"]
# Factory colour of each car (material car0..car4), used by paint set 2.
CAR_COLOURS = [[0.82, 0.12, 0.12], [0.15, 0.35, 0.85], [0.78, 0.8, 0.84], [0.95, 0.78, 0.1], [0.1, 0.6, 0.3]]
PAINT_SETS = {
    1: ("racing", [0.92, 0.92, 0.95], None),   # pearl white with stripes of the car's colour
    2: ("plain", None, None),                   # factory colour
    3: ("flames", [0.08, 0.08, 0.1], [1, 0.45, 0.05]),
    4: ("camo", [0.33, 0.4, 0.22], [0.18, 0.22, 0.12]),
    5: ("checker", [0.12, 0.12, 0.14], [0.85, 0.85, 0.88]),
}
PAINT_NAMES = {1: "Racing", 2: "Factory", 3: "Flames", 4: "Camo", 5: "Carbon"}

def paint_name(car, s):
    return "car%d_paint%d" % (car, s)

def paint_textures_in_order():
    """The 25 paint textures in the order the garage indexes them: sets 1-4 in fours per car, then set 5."""
    names = []
    for car in range(5):
        for s in range(1, 5):
            names.append(paint_name(car, s))
    for car in range(5):
        names.append(paint_name(car, 5))
    return names

def paint_colour(car, s):
    pattern, c1, c2 = PAINT_SETS[s]
    base = CAR_COLOURS[car]
    if s == 1:
        return pattern, c1, base
    return pattern, (c1 or base), (c2 or [min(1, x * 0.6 + 0.3) for x in base])

AVATARS = [
    {"skin": [0.96, 0.8, 0.66], "hair": [0.25, 0.15, 0.08], "shirt": [0.2, 0.45, 0.85], "hairStyle": 0},
    {"skin": [0.85, 0.62, 0.45], "hair": [0.1, 0.08, 0.06], "shirt": [0.85, 0.25, 0.25], "hairStyle": 1},
    {"skin": [0.55, 0.38, 0.26], "hair": [0.05, 0.05, 0.05], "shirt": [0.2, 0.7, 0.4], "hairStyle": 2},
    {"skin": [0.98, 0.86, 0.74], "hair": [0.9, 0.72, 0.3], "shirt": [0.6, 0.3, 0.75], "hairStyle": 3},
    {"skin": [0.72, 0.52, 0.38], "hair": [0.35, 0.2, 0.1], "shirt": [0.95, 0.6, 0.15], "hairStyle": 1},
    {"skin": [0.4, 0.28, 0.2], "hair": [0.08, 0.06, 0.05], "shirt": [0.15, 0.6, 0.75], "hairStyle": 0},
    {"skin": [0.93, 0.75, 0.6], "hair": [0.6, 0.25, 0.1], "shirt": [0.3, 0.3, 0.35], "hairStyle": 2},
    {"skin": [0.8, 0.6, 0.48], "hair": [0.55, 0.55, 0.58], "shirt": [0.75, 0.15, 0.45], "hairStyle": 3},
]
FLAGS = [
    ("Meadow", {"colors": [[0.1, 0.55, 0.25], [1, 1, 1], [0.85, 0.15, 0.15]], "layout": "vertical"}),
    ("Harbour", {"colors": [[0.1, 0.25, 0.6], [1, 1, 1]], "layout": "cross"}),
    ("Sunrise", {"colors": [[1, 1, 1], [0.85, 0.1, 0.15]], "layout": "circle"}),
    ("Summit", {"colors": [[0.9, 0.2, 0.1], [1, 0.85, 0.1], [0.1, 0.5, 0.2]], "layout": "horizontal"}),
    ("Prairie", {"colors": [[0.2, 0.4, 0.8], [1, 0.85, 0.1]], "layout": "diagonal"}),
    ("Coast", {"colors": [[0.05, 0.3, 0.65], [1, 1, 1], [0.05, 0.3, 0.65]], "layout": "horizontal"}),
    ("Valley", {"colors": [[0.8, 0.1, 0.1], [1, 0.9, 0.2]], "layout": "star"}),
    ("Island", {"colors": [[0.1, 0.6, 0.5], [1, 1, 1], [1, 0.55, 0.1]], "layout": "vertical"}),
]

def icon(symbol, color=WHITE, background=None):
    r = {"kind": "icon", "symbol": symbol, "color": color}
    if background: r["background"] = background
    return r

def build():
    textures = []
    for name in paint_textures_in_order():
        car, s = int(name[3]), int(name[-1])
        pattern, c1, c2 = paint_colour(car, s)
        textures.append({"name": name, "recipe": {"kind": "paint", "pattern": pattern, "color": c1, "color2": c2}})
    textures += [
        {"name": "garage_floor_tiles", "recipe": {"kind": "tiles", "color": [0.32, 0.33, 0.36], "color2": [0.26, 0.27, 0.3], "cells": 8, "tile": 4}},
        {"name": "garage_wall", "recipe": {"kind": "gradient", "top": [0.16, 0.18, 0.24], "bottom": [0.3, 0.32, 0.38]}},
        {"name": "turntable_metal", "recipe": {"kind": "noise", "color": [0.55, 0.56, 0.6], "color2": [0.45, 0.46, 0.5], "amount": 0.2}},
        {"name": "showroom_stripes", "recipe": {"kind": "stripes", "color": [0.95, 0.75, 0.1], "color2": [0.12, 0.12, 0.14], "count": 8}},
    ]
    sprites = [
        {"name": "menu_background", "recipe": {"kind": "gradient", "top": [0.1, 0.3, 0.55], "bottom": [0.03, 0.07, 0.15]}},
        {"name": "splash_background", "recipe": {"kind": "gradient", "top": [0.98, 0.78, 0.2], "bottom": [0.9, 0.4, 0.1]}},
        {"name": "ui_panel", "recipe": {"kind": "rounded", "color": [1, 1, 1, 1], "radius": 14}},
        {"name": "ui_button", "recipe": {"kind": "rounded", "color": [1, 1, 1, 1], "radius": 28, "border": 4, "borderColor": [0, 0, 0, 0.35]}},
        {"name": "ui_tab", "recipe": {"kind": "rounded", "color": [1, 1, 1, 1], "radius": 20}},
        {"name": "ui_highlight", "recipe": {"kind": "rounded", "color": [1, 0.7, 0.1, 1], "radius": 22, "border": 6, "borderColor": [1, 0.9, 0.4, 1]}},
        {"name": "ui_swatch", "recipe": {"kind": "circle", "color": [1, 1, 1, 1], "border": 6, "borderColor": [0, 0, 0, 0.5]}},
        {"name": "ui_dim", "recipe": {"kind": "rounded", "color": [0, 0, 0, 1], "radius": 0}},
        {"name": "ui_clear", "recipe": {"kind": "rounded", "color": [1, 1, 1, 0], "radius": 0}},
        {"name": "loading_ring", "recipe": {"kind": "circle", "color": [0.06, 0.1, 0.2, 0.9], "border": 10, "borderColor": [1, 0.84, 0.2, 1]}},
        {"name": "logo_stopline", "recipe": icon("signal", [1, 1, 1, 1], [0.85, 0.1, 0.1, 1])},
        {"name": "icon_play", "recipe": icon("play")},
        {"name": "icon_settings", "recipe": icon("settings")},
        {"name": "icon_close", "recipe": icon("close")},
        {"name": "icon_check", "recipe": icon("check", [1, 1, 1, 1], [0.15, 0.7, 0.3, 1])},
        {"name": "icon_lock", "recipe": icon("lock", [1, 1, 1, 1], [0.2, 0.2, 0.25, 0.9])},
        {"name": "icon_coin", "recipe": icon("coin", [1, 0.84, 0.2, 1])},
        {"name": "icon_video", "recipe": icon("video", [1, 1, 1, 1], [0.85, 0.15, 0.2, 1])},
        {"name": "icon_music", "recipe": icon("music")},
        {"name": "icon_mute", "recipe": icon("mute")},
        {"name": "icon_steering", "recipe": icon("steering_wheel")},
        {"name": "icon_arrows", "recipe": icon("arrow_left")},
        {"name": "icon_previous", "recipe": icon("arrow_left", [1, 1, 1, 1], [0, 0, 0, 0.45])},
        {"name": "icon_next", "recipe": icon("arrow_right", [1, 1, 1, 1], [0, 0, 0, 0.45])},
        {"name": "icon_back", "recipe": icon("previous", [1, 1, 1, 1], [0, 0, 0, 0.45])},
        {"name": "icon_info", "recipe": icon("info", [1, 1, 1, 1], [0.2, 0.45, 0.85, 1])},
        {"name": "icon_new", "recipe": icon("star", [1, 0.84, 0.2, 1])},
        {"name": "icon_car", "recipe": icon("car")},
        {"name": "icon_school", "recipe": icon("signal", [1, 1, 1, 1], [0.2, 0.5, 0.9, 1])},
        {"name": "icon_snow", "recipe": icon("snow", [1, 1, 1, 1], [0.35, 0.6, 0.9, 1])},
        {"name": "icon_parking", "recipe": icon("key", [1, 1, 1, 1], [0.15, 0.6, 0.35, 1])},
        {"name": "icon_one_touch", "recipe": icon("hand", [1, 1, 1, 1], [0.9, 0.45, 0.1, 1])},
        {"name": "icon_shield", "recipe": icon("shield", [1, 1, 1, 1], [0.2, 0.45, 0.85, 1])},
        {"name": "icon_gift", "recipe": icon("gift", [1, 1, 1, 1], [0.85, 0.2, 0.5, 1])},
        {"name": "icon_quit", "recipe": icon("close", [1, 1, 1, 1], [0.8, 0.15, 0.15, 1])},
        {"name": "icon_star", "recipe": icon("star", [1, 1, 1, 1], [0.95, 0.6, 0.1, 1])},
        {"name": "icon_reverse", "recipe": icon("arrow_down", [1, 1, 1, 1], [0.5, 0.3, 0.8, 1])},
        {"name": "avatar_blank", "recipe": {"kind": "avatar", "skin": [0.8, 0.8, 0.82], "hair": [0.6, 0.6, 0.62], "shirt": [0.5, 0.5, 0.55], "background": [0.3, 0.32, 0.38]}},
        {"name": "flag_blank", "recipe": {"kind": "flag", "colors": [[0.6, 0.62, 0.66]], "layout": "horizontal"}},
        {"name": "gender_male", "recipe": {"kind": "avatar", "skin": [0.9, 0.74, 0.6], "hair": [0.2, 0.12, 0.06], "shirt": [0.2, 0.45, 0.85], "hairStyle": 0, "background": [0.75, 0.85, 1]}},
        {"name": "gender_female", "recipe": {"kind": "avatar", "skin": [0.9, 0.74, 0.6], "hair": [0.45, 0.2, 0.08], "shirt": [0.85, 0.3, 0.5], "hairStyle": 3, "background": [1, 0.82, 0.9]}},
    ]
    for i, a in enumerate(AVATARS):
        r = {"kind": "avatar", "background": [0.85, 0.9, 0.95]}
        r.update(a)
        sprites.append({"name": "avatar_%d" % i, "recipe": r})
    for i, (nm, f) in enumerate(FLAGS):
        r = {"kind": "flag"}
        r.update(f)
        sprites.append({"name": "flag_%d" % i, "recipe": r})
    clips = [
        {"name": "menu_music", "length": 64, "recipe": {"kind": "music", "mood": "bright", "tempo": 104, "key": "G"}},
        {"name": "garage_music", "length": 48, "recipe": {"kind": "music", "mood": "groove", "tempo": 92, "key": "D"}},
        {"name": "splash_music", "length": 32, "recipe": {"kind": "music", "mood": "calm", "tempo": 80, "key": "C"}},
        {"name": "loading_music", "length": 16, "recipe": {"kind": "music", "mood": "calm", "tempo": 80, "key": "F"}},
        {"name": "street_ambience", "length": 30, "recipe": {"kind": "ambience", "source": "traffic"}},
        {"name": "park_ambience", "length": 30, "recipe": {"kind": "ambience", "source": "birds"}},
        {"name": "menu_click", "length": 0.12, "recipe": {"kind": "tone", "shape": "click", "frequency": 1400}},
    ]
    for car, rpm in enumerate([800, 900, 1100, 700, 950]):
        clips.append({"name": "garage_engine_%d" % car, "length": 2,
                      "recipe": {"kind": "engine", "rpm": rpm, "cylinders": [4, 4, 6, 6, 8][car]}})
    materials = []
    for car in range(5):
        materials.append({"name": "car%d" % car, "texture": paint_name(car, 2), "color": [1, 1, 1, 1]})
    materials += [
        {"name": "garage_floor", "texture": "garage_floor_tiles", "color": [1, 1, 1, 1]},
        {"name": "garage_backdrop", "texture": "garage_wall", "color": [1, 1, 1, 1]},
        {"name": "garage_turntable", "texture": "turntable_metal", "color": [1, 1, 1, 1]},
        {"name": "garage_trim", "texture": "showroom_stripes", "color": [1, 1, 1, 1]},
    ]
    for sp in sprites:
        sp["name"] = S(sp["name"])
    return {"textures": textures, "sprites": sprites, "clips": clips, "materials": materials}
