"""The materials and textures of the city, parking and level content (assets/content.assets.json).
Names start with "ct_" so that they never meet the other asset lists' names; the content also uses
the level list's shared materials (floor, tree, ground, zebra, signs ...), whose textures the
weather switches."""


def solid(name, rgb, alpha=1.0):
    return {"name": name, "color": [rgb[0], rgb[1], rgb[2], alpha], "recipe": {"kind": "standard"}}


def textured(name, texture, rgb=(1, 1, 1)):
    m = solid(name, rgb)
    m["texture"] = texture
    return m


def content_assets():
    textures = [
        {"name": "ct_sidewalk_tex", "recipe": {"kind": "tiles", "color": [0.72, 0.7, 0.66], "color2": [0.62, 0.6, 0.57], "cells": 8, "tile": 4}},
        {"name": "ct_glass_tex", "recipe": {"kind": "windows", "color": [0.55, 0.6, 0.66], "glass": [0.2, 0.35, 0.55], "rows": 8, "columns": 5}},
        {"name": "ct_cream_tex", "recipe": {"kind": "windows", "color": [0.86, 0.8, 0.66], "glass": [0.28, 0.4, 0.52], "rows": 5, "columns": 3}},
        {"name": "ct_blue_tex", "recipe": {"kind": "windows", "color": [0.46, 0.56, 0.7], "glass": [0.7, 0.8, 0.9], "rows": 6, "columns": 4}},
        {"name": "ct_barrier_tex", "recipe": {"kind": "stripes", "color": [0.95, 0.95, 0.95], "color2": [0.85, 0.12, 0.1], "count": 4, "vertical": True}},
        {"name": "ct_bay_tex", "recipe": {"kind": "stripes", "color": [0.95, 0.82, 0.1], "color2": [0.26, 0.26, 0.28], "count": 6}},
        {"name": "ct_canopy_tex", "recipe": {"kind": "stripes", "color": [0.9, 0.1, 0.12], "color2": [0.96, 0.96, 0.96], "count": 3}},
    ]
    materials = [
        textured("ct_sidewalk", "ct_sidewalk_tex"),
        textured("ct_building_glass", "ct_glass_tex"),
        textured("ct_building_cream", "ct_cream_tex"),
        textured("ct_building_blue", "ct_blue_tex"),
        solid("ct_lamp", (0.85, 0.85, 0.8)),
        solid("ct_bench", (0.45, 0.28, 0.15)),
        solid("ct_bin", (0.15, 0.35, 0.2)),
        solid("ct_hydrant", (0.85, 0.12, 0.1)),
        solid("ct_traffic_blue", (0.15, 0.3, 0.75)),
        solid("ct_traffic_white", (0.92, 0.92, 0.9)),
        solid("ct_traffic_yellow", (0.95, 0.75, 0.1)),
        solid("ct_traffic_red", (0.75, 0.1, 0.1)),
        solid("ct_traffic_green", (0.15, 0.55, 0.3)),
        solid("ct_ped_blue", (0.2, 0.35, 0.8)),
        solid("ct_ped_red", (0.85, 0.2, 0.3)),
        solid("ct_ped_green", (0.25, 0.6, 0.3)),
        solid("ct_ped_yellow", (0.95, 0.8, 0.2)),
        solid("ct_pram", (0.9, 0.55, 0.7)),
        textured("ct_barrier", "ct_barrier_tex"),
        textured("ct_bay", "ct_bay_tex"),
        solid("ct_line_white", (0.95, 0.95, 0.92)),
        textured("ct_canopy", "ct_canopy_tex"),
        solid("ct_pump", (0.2, 0.45, 0.8)),
        solid("ct_snowman", (0.97, 0.98, 1.0)),
        solid("ct_carrot", (0.95, 0.45, 0.1)),
        solid("ct_booth", (0.8, 0.78, 0.7)),
        solid("ct_oneway", (0.15, 0.35, 0.8)),
    ]
    return {"textures": textures, "materials": materials}
