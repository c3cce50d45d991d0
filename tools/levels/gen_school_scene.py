#!/usr/bin/env python3
"""Writes the "School_car_driving" scene, its asset list and the level placeholder templates.

Run from the repository root: python3 build/level/gen/gen_school_scene.py
"""
import json
import math
import os

ROOT = os.getcwd()
SCENE = os.path.join(ROOT, "assets/scenes/school_car_driving.json")
ASSETS = os.path.join(ROOT, "assets/level.assets.json")
PREFABS = os.path.join(ROOT, "assets/prefabs/level")

# ----------------------------------------------------------------------------- object helpers


def obj(name, comps=None, children=None, active=True, pos=None, rot=None, scale=None, tag=None, id=None, prefab=None):
    o = {"name": name}
    if id:
        o["id"] = id
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = [round(float(v), 3) for v in pos]
    if rot is not None:
        o["rotation"] = [round(float(v), 3) for v in rot]
    if scale is not None:
        o["scale"] = [round(float(v), 3) for v in scale]
    if prefab:
        o["prefab"] = prefab
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def ref(i):
    return "#" + i


def mesh(m, material=None, tint=None, shadows=None):
    c = {"type": "MeshRenderer", "mesh": m}
    if material:
        c["material"] = material
    if tint:
        c["tint"] = tint
    if shadows is not None:
        c["castShadows"] = shadows
    return c


def box(size, center=None, trigger=False, enabled=True):
    c = {"type": "BoxCollider", "size": size}
    if center:
        c["center"] = center
    if trigger:
        c["isTrigger"] = True
    if not enabled:
        c["enabled"] = False
    return c


def ev(target, comp, op, arg=None):
    e = {"target": target, "component": comp, "op": op}
    if arg is not None:
        e["arg"] = arg
    return e


# UI: rectangles on the 1920 x 1080 reference screen, origin bottom left.
def rect(ax, ay, w, h, x=0, y=0, pivot=None):
    c = {"type": "RectTransform", "anchorMin": [ax, ay], "anchorMax": [ax, ay], "anchoredPosition": [x, y],
         "sizeDelta": [w, h]}
    if pivot:
        c["pivot"] = pivot
    return c


def full(inset=0):
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0, 0],
            "sizeDelta": [-2 * inset, -2 * inset]}


def img(sprite, color=None, fill=None, raycast=None):
    c = {"type": "Image", "sprite": sprite}
    if color:
        c["color"] = color
    if fill is not None:
        c["fillAmount"] = fill
    if raycast is not None:
        c["raycastTarget"] = raycast
    return c


def txt(s, size=40, color=None, align=1):
    c = {"type": "Text", "text": s, "fontSize": size, "alignment": align}
    if color:
        c["color"] = color
    return c


def button(events):
    return {"type": "Button", "onClick": events}


def ui(name, r, comps=None, children=None, active=True, id=None):
    return obj(name, [r] + (comps or []), children, active=active, id=id)


def label(name, r, s, size=40, color=None, align=1, active=True, id=None):
    return ui(name, r, [txt(s, size, color, align)], active=active, id=id)


WHITE = [1, 1, 1, 1]
DARK = [0.08, 0.1, 0.14, 1]
GOLD = [1, 0.84, 0.2, 1]
RED = [0.95, 0.25, 0.2, 1]
GREEN = [0.3, 0.85, 0.35, 1]


def text_button(name, r, caption, events, sprite="btn_blue", active=True, id=None, size=44):
    return ui(name, r, [img(sprite), button(events)],
              [label("caption", full(), caption, size)], active=active, id=id)


def icon_button(name, r, sprite, events, active=True, id=None, children=None):
    return ui(name, r, [img(sprite), button(events)], children, active=active, id=id)


GM = ref("gamemanager")
PF = ref("panels")


def gm(op, arg=None):
    return ev(GM, "Gamemanager", op, arg)


def pf(op, arg=None):
    return ev(PF, "panels_Functions", op, arg)


def switch_of(hide=(), show=()):
    return {"type": "PanelSwitch", "hideObjects": [ref(h) for h in hide], "showObjects": [ref(s) for s in show]}


# ----------------------------------------------------------------------------- world layout

# School-car levels start on three north-south roads of the city (x = -60, 0, 60); five per road.
def start_point(level):
    road = [-60, 0, 60][level % 3]
    z = -150 + (level // 3) * 55
    return (road, 0.05, z)


FINISH_AHEAD = 45  # metres from a start point to its finish zone

# ----------------------------------------------------------------------------- hints

# Hint panels `startscenecpnls[n]`: (title, [pages]); page 0 is shown with the panel, later pages on
# cue. A hint without a title is a plain notice.
HINTS = {
    1: ("Lesson 1: Your first drive",
        ["Welcome to driving school! Follow the road to the chequered finish. Every checkpoint pays 20 coins.",
         "Mind the obstacles: a crash is a strike, and three strikes fail the lesson.",
         "Reach the finish without a crash to earn 500 coins."]),
    3: (None, ["Double line! Never cross a solid double line.  -20 coins"]),
    4: (None, ["Keep to the right-hand side of the road."]),
    6: (None, ["Signal before you turn."]),
    7: ("Lesson 2: The stop line",
        ["At a STOP sign, stop completely behind the white line. Drive on only when the way is clear.",
         "The car stands still behind the line. Now it may go on."]),
    8: (None, ["STOP! Bring the car to a complete stop."]),
    9: (None, ["You did not stop!  -20 coins"]),
    10: (None, ["Well done!  +20 coins"]),
    11: (None, ["Stop line ahead: stop before the white line."]),
    12: ("Lesson 3: Traffic signals",
         ["Red means stop, yellow means get ready, green means go.",
          "Never drive through a red light: it costs 20 coins.",
          "The signal is red: the car waits behind the line.",
          "Yellow: get ready to move.",
          "Green: the way is free, drive on."]),
    13: (None, ["Red light! Stop and wait for green."]),
    14: ("Lesson 4: Speed limit",
         ["The speed limit in town is 50 km/h. Keep below it all the way.",
          "A speed sign ahead: slow down before you reach it."]),
    15: (None, ["You ran a red light!  -20 coins"]),
    16: (None, ["Too fast! Slow down below 50 km/h within 10 seconds or the lesson fails."]),
    17: ("Lesson 5: Pedestrian crossing",
         ["At a zebra crossing people on foot go first. Stop and let them cross.",
          "The crossing is clear: drive on slowly."]),
    18: (None, ["Pedestrians are crossing! Stop and let them pass."]),
    19: (None, ["Seatbelt fastened!  +50 coins"]),
    20: (None, ["Press START ENGINE to start the car."]),
    21: ("Lesson 6: Give way",
         ["At a yield sign slow down below 30 km/h and give way to the traffic on the main road.",
          "Slow down, look both ways, and go only when the road is clear."]),
    22: (None, ["You did not give way!  -20 coins"]),
    23: (None, ["Yield sign ahead: slow down below 30 km/h."]),
    24: ("Lesson 7: Crossroads",
         ["At a crossroads the signals and stop lines work together. Obey each of them.",
          "A horn warns other drivers: use it only when you must."]),
    25: (None, ["No entry! You may not drive into this street.  -20 coins"]),
    26: ("Lesson 8: Lanes and double lines",
         ["Stay in your lane. Never cross a solid double line, not even to overtake."]),
    27: ("Lesson 9: No entry",
         ["A red circle with a white bar means no entry: never drive into that street.",
          "The car waits at the corner: the street ahead is closed.",
          "It takes the open road instead. Well done!"]),
    28: (None, ["Seatbelt unfastened!  -50 coins"]),
}

PENALTY_HINTS = {3, 9, 15, 22, 25, 28}
PRAISE_HINTS = {10, 19}
WARNING_HINTS = {8, 11, 13, 16, 18, 23}


def hint_page(hid, c, text, lesson):
    active = c == 0
    if lesson:
        sprite, r = "panel_lesson", rect(0.5, 1, 1200, 230, 0, -190)
    elif hid in PENALTY_HINTS:
        sprite, r = "notice_red", rect(0.5, 0.72, 1000, 150)
    elif hid in PRAISE_HINTS:
        sprite, r = "notice_green", rect(0.5, 0.72, 1000, 150)
    else:
        sprite, r = "notice_amber", rect(0.5, 0.8, 1100, 150)
    return ui("page%d" % c, r, [img(sprite)], [label("text", full(24), text, 40)], active=active,
              id="hint%d_page%d" % (hid, c))


def hint_panel(n):
    hid = "hint%d" % n
    if n == 0:
        # The intro backdrop: cinema bars, the lesson banner and the skip button.
        return ui("hint0_intro", full(), [], [
            ui("bar_top", rect(0.5, 1, 1920, 140, 0, -70), [img("black")]),
            ui("bar_bottom", rect(0.5, 0, 1920, 140, 0, 70), [img("black")]),
            text_button("skip", rect(1, 0, 260, 96, -170, 70), "SKIP >>", [gm("Skip")], sprite="btn_grey",
                        active=False, id="skip"),
        ], active=False, id=hid)
    if n == 2:
        return ui("hint2_fade", full(), [img("black", [0, 0, 0, 0.85])], active=False, id=hid)
    if n == 5:
        # The seatbelt prompt stays with the player; the two faces swap as the belt is fastened.
        return ui("hint5_seatbelt", rect(0, 0.5, 420, 300, 230, 120), [img("panel_dark")], [
            label("text", rect(0.5, 1, 400, 90, 0, -55), "Fasten your seatbelt!", 34),
            ui("fasten", rect(0.5, 0.4, 160, 160),
               [img("icon_seatbelt"), button([gm("Seatbelt"), ev(ref("belt_fasten_btn"), "PanelSwitch", "Switch")]),
                switch_of(hide=["belt_fasten_btn"], show=["belt_unfasten_btn"])],
               [label("caption", rect(0.5, 0, 300, 50, 0, -30), "Fasten  +50", 28)], id="belt_fasten_btn"),
            ui("unfasten", rect(0.5, 0.4, 160, 160),
               [img("icon_seatbelt_green"),
                button([gm("Seatbeltgreen"), ev(ref("belt_unfasten_btn"), "PanelSwitch", "Switch")]),
                switch_of(hide=["belt_unfasten_btn"], show=["belt_fasten_btn"])],
               [label("caption", rect(0.5, 0, 300, 50, 0, -30), "Unfasten  -50", 28)], active=False,
               id="belt_unfasten_btn"),
        ], active=False, id=hid)
    if n == 20:
        return None  # lives on the engine-start panel
    title, pages = HINTS[n]
    lesson = title is not None
    children = [hint_page(n, c, p, lesson) for c, p in enumerate(pages)]
    if lesson:
        # The title comes after the pages, so pages keep their child indices.
        children.append(ui("title", rect(0.5, 1, 1200, 70, 0, -50), [img("ribbon")],
                           [label("text", full(), title, 40, GOLD)]))
    return ui("hint%d" % n, full(), [], children, active=False, id=hid)


def hint20():
    return ui("hint20_start_tip", rect(0.5, 0, 900, 90, 0, -60), [img("notice_amber")],
              [label("text", full(12), HINTS[20][1][0], 36)], id="hint20")


# ----------------------------------------------------------------------------- instructions and slides

INSTRUCTIONS = [
    "Drive carefully and watch the road ahead.",
    "Turn LEFT at the next crossing.",
    "Turn RIGHT at the next crossing.",
    "Press the brake pedal to slow down.",
    "Switch your headlights on when it gets dark.",
    "Keep a safe distance from the car in front.",
    "Check your mirrors before you change lanes.",
    "Fuel is running low! Drive to the fuel station before the gauge is empty.",
    "Meet Robo, your driving coach! Slide the bar all the way to the right.",
    "Robo is checking your car...",
    "All checks done! Slide the bar back to the left.",
    "Then press START ENGINE and drive to the balloon.",
]
INSTRUCTION_ICONS = ["icon_info", "icon_arrow_left", "icon_arrow_right", "icon_brake", "icon_info", "icon_car",
                     "icon_info", "icon_fuel", "icon_robot", "icon_settings", "icon_check", "icon_arrow_left"]


def instruction(n):
    iid = "instr%d" % n
    children = [
        ui("icon", rect(0, 0.5, 140, 140, 110, 0), [img(INSTRUCTION_ICONS[n])]),
        label("text", rect(0.5, 0.5, 760, 200, 60, 20), INSTRUCTIONS[n], 38),
    ]
    if n in (1, 2, 7):
        # The confirmation puts the instruction and its backdrop away and releases the car.
        children.append(text_button("ok", rect(0.5, 0, 240, 90, 0, 60), "OK",
                                    [ev(ref(iid), "PanelSwitch", "Switch"), gm("ok")], sprite="btn_green"))
        comps = [img("panel_dark"), switch_of(hide=[iid, "pnlblk"])]
    else:
        comps = [img("panel_dark")]
    y = 0.5 if n < 8 else 0.78
    return ui("instruction%d" % n, rect(0.5, y, 1000, 330), comps, children, active=False, id=iid)


def slides():
    return [
        ui("slide0_robo", rect(0.5, 0.45, 900, 420), [img("panel_dark")], [
            label("line0", rect(0.5, 1, 860, 80, 0, -70), "Hello, I am Robo!", 44, GOLD),
            label("line1", rect(0.5, 0.5, 860, 80, 0, 20), "Before every drive I check your car.", 36),
            label("line2", rect(0.5, 0, 860, 80, 0, 80), "Slide the bar to the right to begin.", 36),
            ui("robo_face", rect(0, 0.5, 180, 180, 110, 0), [img("robo")]),
        ], active=False, id="slide0"),
        ui("slide1_hint", rect(0.5, 0.2, 700, 110), [img("notice_amber")],
           [label("text", full(10), "Slide  >>>", 44)], active=False, id="slide1"),
        ui("slide2_checking", rect(0.5, 0.45, 900, 300), [img("panel_dark")], [
            label("text", full(30), "Checking lights, brakes and tyres...", 40),
        ], active=False, id="slide2"),
        ui("slide3_done", rect(0.5, 0.45, 900, 300), [img("panel_dark")], [
            ui("check", rect(0, 0.5, 150, 150, 100, 0), [img("icon_check")]),
            label("text", rect(0.5, 0.5, 640, 200, 70, 0), "Your car is ready. Slide back to finish.", 40),
        ], active=False, id="slide3"),
    ]


REVIEW = [
    ("Follow the road to the finish", "icon_flag"),
    ("Stop behind the stop line", "icon_hand"),
    ("Red stop, green go", "icon_signal"),
    ("Keep below 50 km/h", "icon_gas"),
    ("Pedestrians go first", "icon_hand"),
    ("Give way at the yield sign", "icon_shield"),
]


def review_slides():
    return [ui("review%d" % i, rect(0.5, 0.35, 640, 400), [img("panel_dark")], [
        ui("picture", rect(0.5, 0.62, 220, 220), [img(icon)]),
        label("caption", rect(0.5, 0, 600, 90, 0, 70), caption, 38),
    ], active=False, id="review%d" % i) for i, (caption, icon) in enumerate(REVIEW)]


# ----------------------------------------------------------------------------- panels


def result_panel(name, pid, title, sprite, rows, comps=None, active=False):
    return ui(name, rect(0.5, 0.5, 1100, 760), [img(sprite)] + (comps or []), [
        label("title", rect(0.5, 1, 1000, 120, 0, -90), title, 64, GOLD)] + rows, active=active, id=pid)


def coin_total(tid):
    return ui("coins", rect(0.5, 0.62, 520, 110), [img("panel_dark")], [
        ui("icon", rect(0, 0.5, 90, 90, 60, 0), [img("icon_coin")]),
        label("label", rect(0.5, 0.5, 220, 90, -40, 0), "Coins", 40),
        label("total", rect(1, 0.5, 200, 90, -110, 0), "0", 48, GOLD, id=tid),
    ])


def buttons_row(items, y=0.18):
    out = []
    n = len(items)
    for i, (name, caption, events, sprite) in enumerate(items):
        x = (i - (n - 1) / 2) * 320
        out.append(text_button(name, rect(0.5, y, 290, 110, x, 0), caption, events, sprite=sprite))
    return out


def panels():
    home = ("home", "HOME", [pf("Home")], "btn_grey")
    restart = ("restart", "RETRY", [pf("Restart_school_Driving")], "btn_blue")
    restart_p = ("restart", "RETRY", [pf("Restart_parking")], "btn_blue")
    return [
        ui("losspnl", rect(0.5, 0.5, 900, 360), [img("notice_red")], [
            label("text", full(40), "Oh no! The lesson is over.", 56)], active=False, id="losspnl"),
        result_panel("FailedPnl", "FailedPnl", "LEVEL FAILED", "panel_red",
                     [label("text", rect(0.5, 0.8, 900, 80), "Drive carefully and try again.", 38),
                      coin_total("totalrewrdfail")] + buttons_row([restart, home]), comps=[{"type": "Small_right"}]),
        result_panel("fail_parking", "fail_parking", "PARKING FAILED", "panel_red",
                     [label("text", rect(0.5, 0.8, 900, 80), "Three hits: the car is out.", 38),
                      coin_total("totalrewrdfail_p")] + buttons_row([restart_p, home]),
                     comps=[{"type": "Small_right"}]),
        ui("victorypnl", rect(0.5, 0.5, 900, 420), [img("panel_gold")], [
            ui("trophy", rect(0.5, 0.62, 200, 200), [img("icon_trophy")]),
            label("text", rect(0.5, 0.15, 860, 100), "VICTORY!", 72, GOLD)], active=False, id="victorypnl"),
        result_panel("Completepanel", "Completepanel", "LESSON COMPLETE", "panel_green",
                     [label("text", rect(0.5, 0.8, 900, 80), "The next lesson is open.", 38),
                      coin_total("totalrewrd"),
                      ui("mode_unlock", rect(0.5, 0.42, 700, 80), [img("ribbon")],
                         [label("text", full(), "Keep going to open new modes!", 34)], id="mode_unlock"),
                      ui("pnl1", rect(0.5, 0.42, 760, 80), [img("ribbon")],
                         [label("text", full(), "Snowy driving mode waits for you in the menu!", 32)],
                         active=False, id="pnl1")]
                     + buttons_row([("next", "NEXT", [pf("Next_School_driving")], "btn_green"), restart, home]),
                     comps=[{"type": "LevleLock"}, {"type": "levelunlock2"}, {"type": "Small_right"}]),
        result_panel("Completepanel_parking", "Completepanel_parking", "PARKED!", "panel_green",
                     [label("text", rect(0.5, 0.8, 900, 80), "The next parking spot is open.", 38),
                      coin_total("totalrewrd_parking")]
                     + buttons_row([("next", "NEXT", [pf("Next")], "btn_green"), restart_p, home]),
                     comps=[{"type": "levelunlock"}, {"type": "Small_right"}]),
        ui("congrats_pnl", rect(0.5, 0.75, 1000, 200), [img("panel_gold")], [
            label("text", full(20), "Perfect parking!  +200 coins", 52, GOLD)], active=False, id="congrats_pnl"),
        ui("congtrats_pnl", rect(0.5, 0.75, 1000, 200), [img("panel_gold")], [
            label("text", full(20), "Congratulations! Finish reached.  +500 coins", 48, GOLD)], active=False,
           id="congtrats_pnl"),
    ]


def snow_offer():
    # Slid in by the rule judge through its animator ("Snowon"), slid away again by `Snow` ("Snowonoff").
    return ui("Snowpnl", rect(1, 0.55, 460, 300, 250, 0),
              [img("panel_dark"), {"type": "Animator", "enabled": False, "controller": "slide"}], [
                  ui("icon", rect(0, 0.5, 120, 120, 80, 30), [img("icon_snow")]),
                  label("text", rect(0.5, 1, 420, 120, 40, -80), "Try the snow! Roads are slippery.", 32),
                  text_button("try", rect(0.5, 0, 240, 80, 0, 60), "SNOW", [gm("snow")], sprite="btn_blue"),
                  icon_button("Snow_of_btn", rect(0, 1, 70, 70, 20, -20), "icon_close", [gm("Snow")],
                              active=False, id="Snow_of_btn"),
              ], id="Snowpnl")


def overlay(name, oid, text, comps=(), active=False, sprite="panel_dark"):
    return ui(name, full(), [img("black", [0, 0, 0, 0.75])] + list(comps), [
        ui("box", rect(0.5, 0.5, 900, 260), [img(sprite)], [
            ui("spinner", rect(0, 0.5, 120, 120, 100, 0), [img("icon_restart")]),
            label("text", rect(0.5, 0.5, 640, 200, 60, 0), text, 44)])], active=active, id=oid)


def pause_panel():
    return ui("pausepanel", rect(0.5, 0.5, 1000, 820), [img("panel_dark"), {"type": "Reactangular"}], [
        label("title", rect(0.5, 1, 900, 120, 0, -90), "PAUSED", 72, GOLD),
        text_button("resume", rect(0.5, 0.7, 420, 110), "RESUME", [pf("Resume")], sprite="btn_green"),
        text_button("restart", rect(0.5, 0.55, 420, 110), "RESTART", [pf("Restart_school_Driving")]),
        text_button("home", rect(0.5, 0.4, 420, 110), "HOME", [pf("Home")], sprite="btn_grey"),
        label("controls", rect(0.5, 0.26, 600, 60), "Controls", 34),
        # The control switch shows the other choice; `Control` picks which one at level start.
        text_button("Streeingon_btn", rect(0.5, 0.17, 420, 100), "USE STEERING WHEEL", [pf("Streeingctrl")],
                    sprite="btn_blue", id="Streeingon_btn", size=34),
        text_button("Arrowon_btn", rect(0.5, 0.17, 420, 100), "USE ARROW BUTTONS", [pf("Buttonctrl")],
                    sprite="btn_blue", id="Arrowon_btn", size=34),
        ui("music_faces", rect(0.5, 0.05, 600, 70), [], [
            label("M_on_School", full(), "Music: ON", 32, GREEN, id="M_on_School"),
            ui("M_off_School", full(), [txt("Music: OFF", 32, RED), {"type": "musicOff", "M": ref("M_on_School")}],
               active=False, id="M_off_School"),
            label("M_on_driving", full(), "Music: ON", 32, GREEN, active=False, id="M_on_driving"),
            ui("M_off_driving", full(),
               [txt("Music: OFF", 32, RED), {"type": "musicOff", "M": ref("M_on_driving")}], active=False,
               id="M_off_driving"),
            label("M_on_parking", full(), "Music: ON", 32, GREEN, active=False, id="M_on_parking"),
            ui("M_off_parking", full(),
               [txt("Music: OFF", 32, RED), {"type": "musicOff", "M": ref("M_on_parking")}], active=False,
               id="M_off_parking"),
        ]),
    ], active=False, id="pausepanel")


# ----------------------------------------------------------------------------- HUD


def hud():
    speed_tasks = ["Drive through the snow to the balloon.", "Follow the snowy road and keep your lane.",
                   "Robo's tutorial: check the car, then drive.", "Obey the signals in the snow.",
                   "The last snowy drive: reach the balloon!"]
    return [
        ui("strikes", rect(0.5, 1, 300, 90, 0, -60), [], [
            ui("heart%d" % k, rect(0.5, 0.5, 80, 80, (k - 1) * 95, 0), [img("icon_heart")], id="heart%d" % k)
            for k in range(3)], id="strikes"),
        ui("coinsbar", rect(1, 1, 330, 100, -190, -60), [img("panel_dark")], [
            ui("icon", rect(0, 0.5, 80, 80, 55, 0), [img("icon_coin")]),
            label("Coins", rect(1, 0.5, 220, 90, -125, 0), "0", 46, GOLD, id="Coins"),
        ], active=False, id="coinsbar"),
        ui("lvl_bar_1", rect(0, 1, 330, 100, 190, -60), [img("panel_dark")], [
            label("label", rect(0, 0.5, 200, 90, 110, 0), "Lesson", 40),
            label("Leveltext", rect(1, 0.5, 100, 90, -60, 0), "1", 46, GOLD, id="Leveltext"),
        ], active=False, id="lvl_bar_1"),
        ui("lvl_bar_2", rect(0, 1, 760, 100, 400, -60), [img("panel_dark")], [
            label("task%d" % k, rect(0.5, 0.5, 740, 90), s, 34, active=False, id="task%d" % k)
            for k, s in enumerate(speed_tasks)
        ] + [
            # The robot tutorial's slider, on the task line of level 12.
        ], active=False, id="lvl_bar_2"),
        ui("lvl_bar_parking", rect(0, 1, 460, 100, 250, -60), [img("panel_dark")], [
            label("label", rect(0, 0.5, 220, 90, 120, 0), "Parking", 40),
            label("Leveltext_parking", rect(0.5, 0.5, 100, 90, 50, 0), "1", 46, GOLD, id="Leveltext_parking"),
            icon_button("restart", rect(1, 0.5, 80, 80, -50, 0), "icon_restart", [pf("Restart_parking")]),
        ], active=False, id="lvl_bar_parking"),
        # Parking levels start with the ignition key: a tap brings the driving controls.
        ui("key_parking", rect(0.5, 0.3, 200, 200),
           [img("icon_key"), button([ev(ref("key_parking"), "PanelSwitch", "Switch")]),
            switch_of(hide=["key_parking"], show=["playerbtn"])],
           [label("caption", rect(0.5, 0, 500, 60, 0, -40), "Tap the key to start", 34)], active=False,
           id="key_parking"),
        ui("day_s", rect(1, 1, 150, 60, -90, -140), [img("ribbon")], [label("text", full(), "Day", 30)],
           active=False, id="day_s"),
        ui("snow_s", rect(1, 1, 150, 60, -90, -140), [img("ribbon")], [label("text", full(), "Snow", 30)],
           active=False, id="snow_s"),
        ui("seasonbtn", rect(1, 0.5, 130, 420, -80, 60), [img("panel_dark")], [
            icon_button("sunny", rect(0.5, 0.83, 110, 110), "icon_sun", [gm("sunny"), pf("weathers", 0)]),
            icon_button("snow", rect(0.5, 0.5, 110, 110), "icon_snow", [gm("snow"), pf("weathers", 1)], children=[
                ui("watchAddsnow", rect(1, 1, 56, 56, -8, -8), [img("icon_video")], id="watchAddsnow")]),
            icon_button("night", rect(0.5, 0.17, 110, 110), "icon_moon", [gm("night"), pf("weathers", 2)], children=[
                ui("watchAddnigh", rect(1, 1, 56, 56, -8, -8), [img("icon_video")], id="watchAddnigh")]),
        ], id="seasonbtn"),
        ui("weather_views", rect(1, 0.5, 420, 120, -390, 60), [], [
            label("view_day", full(), "Sunny day: good grip.", 30, active=False, id="weather0"),
            label("view_snow", full(), "Snow: brake early!", 30, active=False, id="weather1"),
            label("view_night", full(), "Night: drive slower.", 30, active=False, id="weather2"),
        ]),
        ui("Fuel_bar", rect(0, 0.5, 90, 380, 70, 0), [img("panel_dark")], [
            ui("gauge", rect(0.5, 0.5, 60, 340), [img("bar_fuel", fill=1)], id="fuel_gauge"),
            ui("icon", rect(0.5, 0, 70, 70, 0, -45), [img("icon_fuel")]),
        ], active=False, id="Fuel_bar"),
        ui("Dash_board", rect(0.5, 0, 620, 170, 0, 85), [img("dashboard")], [
            ui("speedo", rect(0.5, 0.5, 150, 150), [img("gauge")]),
            label("unit", rect(0.5, 0, 200, 50, 0, 30), "km/h", 28),
            ui("belt_light", rect(0, 0.5, 60, 60, 70, 0), [img("icon_seatbelt")]),
            ui("fuel_light", rect(1, 0.5, 60, 60, -70, 0), [img("icon_fuel")]),
        ], active=False, id="Dash_board"),
        label("coinsanimation", rect(1, 1, 240, 90, -190, -150), "+20", 56, GREEN, active=False, id="coinsanimation"),
        label("coinreverse", rect(1, 1, 240, 90, -190, -150), "-20", 56, RED, active=False, id="coinreverse"),
        ui("Coinimage", rect(1, 1, 240, 90, -190, -150), [img("icon_coin")], [
            label("text", full(), "-10", 50, RED)], active=False, id="Coinimage"),
        ui("coinsadd", rect(1, 1, 240, 90, -190, -150), [img("icon_coin")], [
            label("text", full(), "+10", 50, GREEN)], active=False, id="coinsadd"),
    ]


def player_buttons():
    return ui("playerbtn", full(), [], [
        ui("wheel", rect(0, 0, 360, 360, 240, 230), [img("steering_wheel"), {"type": "DriveControl", "role": "wheel"}]),
        ui("left", rect(0, 0, 170, 170, 140, 140), [img("icon_arrow_left"), {"type": "DriveControl", "role": "left"}]),
        ui("right", rect(0, 0, 170, 170, 340, 140),
           [img("icon_arrow_right"), {"type": "DriveControl", "role": "right"}]),
        ui("gas", rect(1, 0, 170, 250, -140, 170), [img("pedal_gas"), {"type": "DriveControl", "role": "throttle"}]),
        ui("brake", rect(1, 0, 170, 200, -340, 140), [img("pedal_brake"), {"type": "DriveControl", "role": "brake"}]),
        ui("reverse", rect(1, 0, 120, 120, -520, 110),
           [img("icon_arrow_down"), {"type": "DriveControl", "role": "reverse"}]),
        icon_button("pause", rect(0, 1, 100, 100, 70, -170), "icon_pause", [pf("pause")]),
    ], active=False, id="playerbtn")


def engine_panels():
    return [
        ui("startenginepnl", rect(0.5, 0.32, 700, 320), [img("panel_dark")], [
            ui("start", rect(0.5, 0.5, 460, 150),
               [img("btn_red"), button([gm("enginesound"), ev(ref("engine_start_btn"), "PanelSwitch", "Switch")]),
                switch_of(hide=["engine_start_btn"], show=["engine_starting"])],
               [label("caption", full(), "START ENGINE", 48)], id="engine_start_btn"),
            ui("starting", rect(0.5, 0.5, 600, 150), [], [label("text", full(), "Starting the engine...", 44)],
               active=False, id="engine_starting"),
            hint20(),
        ], active=False, id="startenginepnl"),
        ui("Start_engine_btn", rect(0.5, 0.3, 460, 150),
           [img("btn_red"), button([gm("enginesound"), ev(ref("Start_engine_btn"), "PanelSwitch", "Switch")]),
            switch_of(hide=["Start_engine_btn"])],
           [label("caption", full(), "START ENGINE", 48)], active=False, id="Start_engine_btn"),
    ]


def robot_tutorial():
    # The robot slider of driving level 12 sits in its task line of the level bar, which only that level
    # shows. Its events: the right end, the left end, and the marker that leaves below 0.9.
    slider_events = [ev(ref("robot_slider"), "sliderControl", "robotpositioncontoller"),
                     ev(ref("robot_slider"), "sliderControl", "robotclose"),
                     ev(ref("robot_slider"), "sliderControl", "robotdumkmy")]
    return ui("robot_slider", rect(0.5, 0, 700, 90, 0, -80), [
        img("slider_track"),
        {"type": "Slider", "minValue": 0, "maxValue": 1, "onValueChanged": slider_events},
        {"type": "sliderControl", "slider": ref("robot_slider"), "robot": ref("robot")},
    ], [
        ui("robot", rect(0, 0.5, 110, 110, 55, 0), [img("robo"), {"type": "Animator", "controller": "slide"}],
           id="robot"),
    ], id="robot_slider")


def canvas():
    hints = [hint_panel(n) for n in range(29) if n != 20]
    hud_items = hud()
    # The robot slider joins the task line of level 12.
    for item in hud_items:
        if item["name"] == "lvl_bar_2":
            item["children"][2]["children"] = [robot_tutorial()]
    tutorial = ui("Alll_pnls", full(), [], [
        ui("pnlblk", full(), [img("black", [0, 0, 0, 0.6])], active=False, id="pnlblk"),
    ] + [instruction(n) for n in range(12)] + slides(), id="Alll_pnls")
    return obj("Canvas", [{"type": "Canvas", "sortOrder": 0}, full()], hud_items + [
        player_buttons(),
    ] + engine_panels() + [
        ui("ReviewSlides", full(), [], review_slides()),
        tutorial,
        snow_offer(),
    ] + panels() + [
        ui("Hints", full(), [], hints),
        pause_panel(),
        overlay("Rewardedloading", "Rewardedloading", "Loading your reward...", [{"type": "Rewarded"}]),
        overlay("loadingrewrd", "loadingrewrd", "Switching the controls...", [{"type": "Rewarded"}]),
        overlay("Lodingpanel", "Lodingpanel", "Loading...", [{"type": "interstitial"}]),
        overlay("Lodingpanel_parking", "Lodingpanel_parking", "Loading the parking lot...", [{"type": "interstitial"}]),
        overlay("Ads_Lodingpanel", "Ads_Lodingpanel", "Loading...", [{"type": "interstitial"}]),
        ui("blkpnl", full(), [img("black")], active=False, id="blkpnl"),
        ui("Netpnl", rect(0.5, 0.5, 1000, 300), [img("notice_red")], [
            ui("icon", rect(0, 0.5, 130, 130, 110, 0), [img("icon_info")]),
            label("text", rect(0.5, 0.5, 700, 240, 60, 0), "No internet connection. Please connect and try again.",
                  40)], active=False, id="Netpnl"),
    ], id="canvas")


# ----------------------------------------------------------------------------- cars

CAR_OWN_TOP_SPEED = [70, 60, 55, 45, 40]  # parking levels keep these


def player_car(k):
    return obj("car_%d" % k, [
        mesh("car", "car_paint_%d" % (k + 1)),
        {"type": "Rigidbody", "drag": 0.01, "mass": 1200},
        box([2.0, 1.5, 4.4], [0, 0.75, 0]),
        {"type": "VehicleController", "maxspeed": CAR_OWN_TOP_SPEED[k], "minEngineVolume": 0.05,
         "maxEngineVolume": 0.263, "idleEngineVolume": 0.5},
        {"type": "AudioSource", "clip": "engine_loop", "loop": True, "volume": 0.4},
    ], [
        # 0: the finish celebration, 1: the brake lights of an obeyed stop.
        obj("finish_confetti", [{"type": "ParticleSystem", "effect": "confetti", "duration": 3, "color": GOLD}],
            active=False, pos=[0, 2.5, 0]),
        obj("brake_lights", [], [
            obj("left", [mesh("cube", "brake_light")], pos=[-0.7, 0.8, -2.2], scale=[0.35, 0.18, 0.05]),
            obj("right", [mesh("cube", "brake_light")], pos=[0.7, 0.8, -2.2], scale=[0.35, 0.18, 0.05]),
        ], active=False),
    ], active=False, tag="Player", id="car_%d" % k)


# ----------------------------------------------------------------------------- cut-scenes

DEMO_SPEED = 7.0
DEMO_T = {0: 4.2, 1: 5, 2: 6.3, 3: 6.2, 4: 5, 5: 6.2, 6: 5, 7: 10, 8: 4}


def road_segment(name, length, material="floor", width=8, z=0):
    return obj(name, [mesh("plane", material, shadows=False)], pos=[0, 0.01, z], scale=[width / 10, 1, length / 10])


def sign(name, material, pos, active=True, id=None):
    return obj(name, [], [
        obj("pole", [mesh("cylinder", "metal")], pos=[0, 1.2, 0], scale=[0.1, 1.2, 0.1]),
        obj("face", [mesh("cylinder", material)], pos=[0, 2.6, 0], rot=[90, 0, 0], scale=[0.9, 0.05, 0.9]),
    ], pos=pos, active=active, id=id)


def light_head(name, material, pos, active, id=None):
    return obj(name, [mesh("sphere", material)], pos=pos, scale=[0.45, 0.45, 0.45], active=active, id=id)


def pedestrian(name, pos, active=True):
    return obj(name, [mesh("cylinder", "pedestrian")], pos=pos, scale=[0.4, 0.9, 0.4], active=active)


def demo_set(level, stop_z):
    """Part 2 of each cut-scene: the situation the demonstration car drives through."""
    items = [road_segment("road", 140, z=10)]
    if level == 0:
        items += [obj("cones_%d" % i, [mesh("cone", "cone_orange")], pos=[3.5, 0.4, z], scale=[0.5, 0.8, 0.5])
                  for i, z in enumerate([-20, 0, 20])]
        items.append(obj("finish_line", [mesh("plane", "finish_line", shadows=False)], pos=[0, 0.02, 60],
                         scale=[0.8, 1, 0.2]))
    if level in (1, 6, 9):
        items.append(obj("stop_line", [mesh("plane", "stopline_white", shadows=False)], pos=[0, 0.02, stop_z + 2.5],
                         scale=[0.8, 1, 0.05]))
        items.append(sign("stop_sign", "sign_stop", [4.5, 0, stop_z + 3]))
    if level == 3:
        items.append(sign("speed_sign_50", "sign_speed50", [4.5, 0, stop_z + 3]))
    if level == 4:
        items.append(obj("zebra", [mesh("plane", "zebra", shadows=False)], pos=[0, 0.02, stop_z + 6],
                         scale=[0.8, 1, 0.4]))
    if level == 5:
        items.append(sign("yield_sign", "sign_yield", [4.5, 0, stop_z + 3]))
        items.append(road_segment("main_road", 8, width=80, z=stop_z + 8))
    if level == 7:
        items.append(obj("double_line", [mesh("plane", "double_line", shadows=False)], pos=[0, 0.03, 10],
                         scale=[0.05, 1, 14]))
    if level == 8:
        items.append(sign("no_entry_sign", "sign_no_entry", [4.5, 0, stop_z + 3]))
        items.append(road_segment("side_street", 8, width=60, z=stop_z + 8))
    return obj("part2_demo", [], items, active=False)


def cutscene(level):
    stop_z = 0.0
    start_z = -DEMO_SPEED * DEMO_T.get(level, 5)
    base_x = 600 + level * 120
    parts = [
        obj("part0_overview", [], [
            obj("billboard", [mesh("cube", "billboard")], pos=[-7, 3, 20], scale=[0.3, 4, 8]),
            obj("tree_a", [mesh("tree", "tree")], pos=[-8, 0, -10]),
            obj("tree_b", [mesh("tree", "tree")], pos=[8, 0, 30]),
        ]),
        obj("part1_banner", [], [obj("start_gate", [mesh("cube", "billboard")], pos=[0, 5, start_z + 5],
                                     scale=[10, 0.6, 0.3])]),
        demo_set(level, stop_z),
    ]
    if level == 2:
        parts.append(obj("part3_signal", [], [
            light_head("red", "signal_red", [4.5, 4.0, stop_z + 3], True),
            light_head("yellow", "signal_yellow", [4.5, 3.4, stop_z + 3], False),
            light_head("green", "signal_green", [4.5, 2.8, stop_z + 3], False),
            obj("pole", [mesh("cylinder", "metal")], pos=[4.5, 1.5, stop_z + 3], scale=[0.12, 1.5, 0.12]),
        ]))
        parts.append(obj("part4_walk_light", [], [
            light_head("dont_walk", "signal_red", [-4.5, 2.6, stop_z + 6], True),
            light_head("walk", "signal_green", [-4.5, 2.0, stop_z + 6], False),
        ]))
        parts += [obj("part5", []), obj("part6", [])]
    elif level == 4:
        parts.append(obj("part3_waiting", [], [pedestrian("walker_%d" % i, [-5 - i, 0.9, stop_z + 6]) for i in range(2)]))
        parts.append(obj("part4_crossing", [], [pedestrian("walker_%d" % i, [-1.5 + 3 * i, 0.9, stop_z + 6])
                                                for i in range(2)], active=False))
        parts.append(obj("part5_light_red", [], [light_head("red", "signal_red", [5, 2.6, stop_z + 6], True)]))
        parts.append(obj("part6_light_green", [], [light_head("green", "signal_green", [5, 2.6, stop_z + 6], True)],
                         active=False))
    else:
        parts += [obj("part%d" % i, []) for i in range(3, 7)]
    children = parts + [
        obj("cut_camera", [{"type": "Camera", "depth": 5, "fieldOfView": 55}], pos=[-9, 6, start_z - 4],
            rot=[18, 20, 0]),
        obj("sun_fill", [{"type": "Light", "kind": "point", "range": 60, "intensity": 0.6}], pos=[0, 12, 10]),
    ]
    if level <= 8:
        waypoints = []
        path = []
        for i, z in enumerate([start_z, stop_z, 80]):
            wid = "cs%d_wp%d" % (level, i)
            waypoints.append(ref(wid))
            path.append(obj("wp%d" % i, [], pos=[1.8, 0, z], id=wid))
        children.append(obj("path", [], path))
        for k in range(5):
            children.append(obj("demo_car_%d" % k, [
                mesh("car", "car_paint_%d" % (k + 1)),
                {"type": "WaypointFollower", "waypoints": waypoints, "movementSpeed": DEMO_SPEED, "loop": False},
            ], [
                obj("light", [mesh("cube", "brake_light")], pos=[0, 0.8, -2.2], scale=[1.6, 0.18, 0.05], active=False),
            ], pos=[1.8, 0.05, start_z], active=False, id="demo%d_car%d" % (level, k)))
    else:
        children.append(obj("classroom", [], [
            obj("board", [mesh("cube", "billboard")], pos=[0, 3, 12], scale=[12, 5, 0.3]),
            obj("desk", [mesh("cube", "concrete")], pos=[0, 0.5, 4], scale=[4, 1, 1.5]),
        ]))
    return obj("cutscene_%d" % level, [], children, pos=[base_x, 0, 0], active=False, id="cutscene%d" % level)


# ----------------------------------------------------------------------------- level content placeholders


def finish_zone(level):
    # The judge's finish: levels 0..9 hide the first child of its first child; driving levels 10..14 need
    # six children with animators on 1..3.
    if level <= 9:
        kids = [obj("gate", [mesh("cube", "finish_line")], [
            obj("arrow", [mesh("cone", "cone_orange")], pos=[0, 4, 0], rot=[180, 0, 0]),
        ], pos=[0, 3.5, 0], scale=[8, 0.5, 0.3])]
    else:
        kids = [
            obj("confetti", [{"type": "ParticleSystem", "effect": "confetti", "duration": 4}], active=False,
                pos=[0, 3, 0]),
        ] + [obj("balloon_%d" % i, [mesh("sphere", "balloon"), {"type": "Animator", "enabled": False,
                                                                 "controller": "pop"}], pos=[-3 + 3 * (i - 1), 4, 2])
             for i in (1, 2, 3)] + [
            obj("fireworks", [{"type": "ParticleSystem", "effect": "burst", "duration": 3}], active=False,
                pos=[0, 6, 0]),
            obj("arrow", [mesh("cone", "cone_orange")], pos=[0, 5, 0], rot=[180, 0, 0]),
        ]
    return obj("Finish", [box([8, 3, 4], [0, 1.5, 0], trigger=True)], kids, pos=[0, 0, FINISH_AHEAD])


def level_content(level):
    x, y, z = start_point(level)
    children = []
    # Child 0 is the content the intro of level 7 reveals; level 12 keeps Robo's markers there.
    if level == 12:
        children.append(obj("tutorial_markers", [], [
            obj("marker_start", [mesh("cylinder", "robot")], pos=[3, 0.05, 6], scale=[1.5, 0.05, 1.5]),
            obj("marker_check", [mesh("cone", "cone_orange")], pos=[3, 0.5, 10], active=False),
            obj("marker_arrow", [mesh("cone", "signal_green")], pos=[0, 0.5, 14], rot=[90, 0, 0], active=False),
        ]))
    elif level == 7:
        children.append(obj("lane_markings", [], [
            obj("double_line", [mesh("plane", "double_line", shadows=False)], pos=[-1, 0.03, 20], scale=[0.05, 1, 4]),
        ], active=False))
    elif level == 4:
        # The two scripted stops: waiting and crossing pedestrians, red and green crossing lights.
        for stop, sz in ((1, 15), (2, 32)):
            children += [
                obj("waiting_%d" % stop, [], [pedestrian("walker", [-5, 0.9, sz])]),
                obj("crossing_%d" % stop, [], [pedestrian("walker", [0, 0.9, sz])], active=False),
                obj("light_red_%d" % stop, [], [light_head("red", "signal_red", [5, 2.6, sz], True)]),
                obj("light_green_%d" % stop, [], [light_head("green", "signal_green", [5, 2.6, sz], True)],
                    active=False),
            ]
    else:
        children.append(obj("scenery", [], [
            obj("cone", [mesh("cone", "cone_orange")], pos=[4.5, 0.4, 10], scale=[0.5, 0.8, 0.5]),
        ]))
    children.append(finish_zone(level))
    return obj("level_%d" % level, [], children, pos=[x, 0, z], active=False,
               id="level%d" % level)


# ----------------------------------------------------------------------------- the scene


def points(prefix, n, fn, idp):
    return [obj("%s_%d" % (prefix, i), [], pos=fn(i)[0], rot=fn(i)[1], id="%s%d" % (idp, i)) for i in range(n)]


def parking_start(i):
    return ([-20 + (i % 5) * 10, 0.05, -25], [0, 0, 0])


def world():
    return [
        obj("Sun", [{"type": "Light", "kind": "directional", "intensity": 1.1, "shadows": True}], rot=[50, -30, 0],
            id="sun"),
        obj("pln_1", [mesh("plane", "ground", shadows=False)], pos=[0, -0.02, 0], scale=[80, 1, 80], id="pln_1"),
        obj("pln_2", [mesh("plane", "snow_ground", shadows=False)], pos=[0, -0.01, 0], scale=[80, 1, 80],
            active=False, id="pln_2"),
        obj("Snow_fall", [{"type": "ParticleSystem", "effect": "snow", "loop": True, "duration": 10}], pos=[0, 25, 0],
            active=False, id="Snow_fall"),
        obj("baloon", [mesh("sphere", "balloon")], [
            obj("string", [mesh("cylinder", "metal")], pos=[0, -3, 0], scale=[0.03, 3, 0.03])],
            pos=[0, 12, 60], scale=[3, 3.6, 3], active=False, id="baloon"),
        obj("arow", [mesh("cone", "signal_green")], pos=[0, 4, 0], rot=[180, 0, 0], scale=[1.2, 2, 1.2],
            active=False, id="arow"),
        obj("signalsactiv", [], [
            obj("signal_%d" % i, [], [
                obj("pole", [mesh("cylinder", "metal")], pos=[0, 1.8, 0], scale=[0.15, 1.8, 0.15]),
                light_head("red", "signal_red", [0, 4.2, 0], True),
                light_head("yellow", "signal_yellow", [0, 3.6, 0], False),
                light_head("green", "signal_green", [0, 3.0, 0], False),
            ], pos=[x + 5, 0, -30]) for i, x in enumerate([-60, 0, 60])], active=False, id="signalsactiv"),
        obj("SignalBlocks", [], [
            obj("set1", [], [obj("block_%d" % i, [mesh("cube", "signal_red")], pos=[-60 + 30 * i, 1, 30],
                                 scale=[0.4, 0.4, 0.4], id="sigfalse%d" % i) for i in range(5)]),
            obj("set2", [], [obj("block_%d" % i, [mesh("cube", "signal_red")], pos=[-60 + 30 * i, 1, 90],
                                 scale=[0.4, 0.4, 0.4], id="sigfalse2_%d" % i) for i in range(5)]),
        ]),
        obj("Targets", [], [
            obj("finish_%d" % i, [], pos=[start_point(i)[0] + 1.8, 0.05, start_point(i)[2] + FINISH_AHEAD + 6],
                id="target_finish%d" % i) for i in range(15)
        ] + [
            obj("Targetlvl5", [], pos=[start_point(4)[0] + 1.8, 0.05, start_point(4)[2] + 11], id="Targetlvl5"),
            obj("Targetlvl5of2", [], pos=[start_point(4)[0] + 1.8, 0.05, start_point(4)[2] + 28], id="Targetlvl5of2"),
        ]),
        obj("StartPoints", [], points("startpos", 15, lambda i: (start_point(i), [0, 0, 0]), "startpos")
            + points("position_parking", 20, parking_start, "parkpos")),
        obj("Levels", [], [level_content(i) for i in range(15)]),
        obj("Cars", [], [player_car(k) for k in range(5)]),
        obj("CarCameraRig", [{"type": "CarCameraRig"}], [
            obj("drivecamera", [{"type": "Camera", "depth": 1, "fieldOfView": 60}], pos=[0, 4, -9], rot=[12, 0, 0],
                active=False, id="drivecamera")]),
        obj("Finishcam", [{"type": "Camera", "depth": 3}], pos=[0, 14, -10], rot=[55, 0, 0], active=False,
            id="Finishcam"),
        obj("CheckpointEffects", [], [
            obj("fx_%d" % i, [{"type": "ParticleSystem", "effect": e, "playOnAwake": False, "duration": 1.5,
                               "color": c}], id="fx_checkpoint%d" % i)
            for i, (e, c) in enumerate([("burst", GOLD), ("confetti", WHITE), ("burst", GREEN)])]),
        obj("CutScenes", [], [cutscene(i) for i in range(10)]),
    ]


MUSIC = ["music_school_1", "music_school_2", "music_school_3", "music_school_4", "music_school_5"]


def sounds():
    return obj("Sounds", [], [
        obj("voice", [{"type": "AudioSource", "clip": "voice_lesson1", "volume": 1}], id="voice"),
        obj("checkpoint", [{"type": "AudioSource", "clip": "checkpoint_chime"}], id="checkpointsound"),
        obj("fail", [{"type": "AudioSource", "clip": "fail_buzz"}], id="failsound"),
        obj("music_parking", [{"type": "AudioSource", "clip": "music_parking", "loop": True, "volume": 0.5}],
            id="music_parking"),
        obj("music_driving", [{"type": "AudioSource", "clip": "music_driving", "loop": True, "volume": 0.5}],
            id="music_driving"),
        # The playlist entries play while they are shown; the holder's own source is the school theme.
        obj("musicSchool", [{"type": "AudioSource", "clip": "music_school_theme", "loop": True, "volume": 0.4}], [
            obj("entry_%d" % i, [{"type": "AudioSource", "clip": c, "loop": True, "playOnAwake": True,
                                  "volume": 0.5}], active=False, id="bgmusic%d" % i)
            for i, c in enumerate(MUSIC)], id="musicSchool"),
    ], id="allsoundss")


# Clips addressed by index (sound n).
ALLSOUNDS = [
    ("horn", {"kind": "horn", "freq": [392, 494], "duration": 0.7}, 0.7),
    ("engine_start", {"kind": "engine", "rpm": [700, 2600, 1000], "duration": 1.8}, 1.8),
    ("signal_beep", {"kind": "chime", "notes": ["A5", "A5"], "step": 0.25, "wave": "square"}, 0.6),
    ("double_line_buzz", {"kind": "buzz", "freq": 140, "duration": 0.8, "pulses": 2}, 0.8),
    ("good_chime", {"kind": "chime", "notes": ["C6", "E6", "G6"], "step": 0.12}, 0.6),
    ("voice_stop", {"kind": "voice", "text": "Stop!", "pitch": 1.1}, 0.8),
    ("voice_lesson3", {"kind": "voice", "text": "Red means stop, yellow means get ready, green means go."}, 3.0),
    ("voice_lesson4", {"kind": "voice", "text": "The speed limit in town is fifty. Keep below it."}, 3.0),
    ("voice_lesson1", {"kind": "voice", "text": "Welcome to driving school. Follow the road to the finish."}, 3.0),
    ("voice_lesson2", {"kind": "voice", "text": "At a stop sign, stop completely behind the white line."}, 3.0),
    ("voice_lesson5", {"kind": "voice", "text": "At a zebra crossing, people on foot go first."}, 3.0),
    ("voice_lesson6", {"kind": "voice", "text": "At a yield sign, slow down and give way."}, 3.0),
    ("red_light_buzz", {"kind": "buzz", "freq": 95, "duration": 1.0}, 1.0),
    ("voice_lesson7", {"kind": "voice", "text": "At a crossroads, obey the signals and the stop lines."}, 3.0),
    ("voice_lesson8", {"kind": "voice", "text": "Stay in your lane. Never cross a solid double line."}, 3.0),
    ("voice_lesson9", {"kind": "voice", "text": "No entry means no entry. Take the open road."}, 3.0),
]


def gamemanager():
    def ids(fmt, n):
        return [ref(fmt % i) for i in range(n)]

    hints = [ref("hint%d" % n) for n in range(29)]
    demo = {}
    names = ["scencscar"] + ["scencscarlvl%d" % k for k in range(2, 10)]
    for level, name in enumerate(names):
        demo[name] = [ref("demo%d_car%d" % (level, k)) for k in range(5)]
    c = {
        "type": "Gamemanager",
        "Coins": ref("Coins"), "Leveltext": ref("Leveltext"), "Leveltext_parking": ref("Leveltext_parking"),
        "dirctional_light": ref("sun"),
        "sun_skybox": "sun_skybox", "snow_skybox": "snow_skybox", "Night_skybox": "Night_skybox",
        "floor": "floor", "tree": "tree", "ground": "ground",
        "floor_brown": "floor_brown", "floor_snow": "floor_snow", "green_tree": "green_tree",
        "snow_tree": "snow_tree", "green": "green", "snow_tex": "snow_tex",
        "pln_1": ref("pln_1"), "pln_2": ref("pln_2"), "Snow_fall": ref("Snow_fall"),
        "city": "city", "prking_city": "prking_city",
        "Levels": ["parking_level_%02d" % (i + 1) for i in range(20)],
        "position_parking": ids("parkpos%d", 20),
        "levels": ids("level%d", 15),
        "startpos": ids("startpos%d", 15),
        "signalsactiv": ref("signalsactiv"), "baloon": ref("baloon"), "arow": ref("arow"),
        "Targetfinish": ids("target_finish%d", 15),
        "Targetlvl5": ref("Targetlvl5"), "Targetlvl5of2": ref("Targetlvl5of2"),
        "signaslsfsalse": ids("sigfalse%d", 5), "signaslsfsalse2": ids("sigfalse2_%d", 5),
        "playercars": ids("car_%d", 5),
        "drivecamera": ref("drivecamera"), "playerbtn": ref("playerbtn"),
        "Dash_board": ref("Dash_board"), "coinsbar": ref("coinsbar"), "lvl_bar_1": ref("lvl_bar_1"),
        "lvl_bar_2": ref("lvl_bar_2"), "lvl_bar_2_text": ids("task%d", 5),
        "lvl_bar_parking": ref("lvl_bar_parking"), "key_parking": ref("key_parking"),
        "Start_engine_btn": ref("Start_engine_btn"), "seasonbtn": ref("seasonbtn"),
        "day_s": ref("day_s"), "snow_s": ref("snow_s"),
        "watchAddsnow": ref("watchAddsnow"), "watchAddnigh": ref("watchAddnigh"),
        "Streeingon_btn": ref("Streeingon_btn"), "Arrowon_btn": ref("Arrowon_btn"),
        "Fuel_bar": ref("Fuel_bar"),
        "coinsanimation": ref("coinsanimation"), "coinreverse": ref("coinreverse"),
        "Coinimage": ref("Coinimage"), "coinsadd": ref("coinsadd"),
        "startscenecpnls": hints,
        "cutscenes": ids("cutscene%d", 10),
        "testscens": ids("review%d", 6),
        "skip": ref("skip"), "startenginepnl": ref("startenginepnl"),
        "All_Slides": ids("slide%d", 4), "All_pnls": ids("instr%d", 12),
        "pnlblk": ref("pnlblk"), "Alll_pnls": ref("Alll_pnls"),
        "sound": ref("voice"), "allsounds": [s[0] for s in ALLSOUNDS],
        "checkpointsound": ref("checkpointsound"), "failsound": ref("failsound"),
        "allsoundss": ref("allsoundss"), "Music_parkngmode": ref("music_parking"),
        "music_Driving": ref("music_driving"), "musicSchool": ref("musicSchool"),
        "bgmusic": ids("bgmusic%d", len(MUSIC)),
        "losspnl": ref("losspnl"), "FailedPnl": ref("FailedPnl"), "fail_parking": ref("fail_parking"),
        "victorypnl": ref("victorypnl"), "Completepanel": ref("Completepanel"),
        "Completepanel_parking": ref("Completepanel_parking"), "congrats_pnl": ref("congrats_pnl"),
        "congtrats_pnl": ref("congtrats_pnl"), "mode_unlock": ref("mode_unlock"), "pnl1": ref("pnl1"),
        "Snowpnl": ref("Snowpnl"), "Snow_of_btn": ref("Snow_of_btn"), "snowpnl": ref("Snowpnl"),
        "Netpnl": ref("Netpnl"), "Rewardedloading": ref("Rewardedloading"),
    }
    c.update(demo)
    return obj("Gamemanager", [c], id="gamemanager")


def panels_functions():
    return obj("panels_Functions", [{
        "type": "panels_Functions",
        "Lodingpanel": ref("Lodingpanel"), "Lodingpanel_parking": ref("Lodingpanel_parking"),
        "Ads_Lodingpanel": ref("Ads_Lodingpanel"), "loadingrewrd": ref("loadingrewrd"),
        "pausepanel": ref("pausepanel"), "playerbtn": ref("playerbtn"), "blkpnl": ref("blkpnl"),
        "allsoundss": ref("allsoundss"), "Netpnl": ref("Netpnl"), "musicSchool": ref("musicSchool"),
        "playercars": [ref("car_%d" % k) for k in range(5)],
        "weatherS": [ref("weather%d" % i) for i in range(3)],
        "totalrewrd": ref("totalrewrd"), "totalrewrdfail": ref("totalrewrdfail"),
        "totalrewrd_parking": ref("totalrewrd_parking"), "totalrewrdfail_p": ref("totalrewrdfail_p"),
        "music_School_Driving": ref("musicSchool"), "music_Driving": ref("music_driving"),
    }], id="panels")


def audio_system():
    sources = ["music_parking", "music_driving", "musicSchool"] + ["bgmusic%d" % i for i in range(len(MUSIC))]
    return obj("AudioSystemWork", [{
        "type": "AudioSystemWork", "All_Misics": False, "SoundClipS": [ref(s) for s in sources],
        "M_on_School": ref("M_on_School"), "M_off_School": ref("M_off_School"),
        "M_on_driving": ref("M_on_driving"), "M_off_driving": ref("M_off_driving"),
        "M_on_parking": ref("M_on_parking"), "M_off_parking": ref("M_off_parking"), "i": 0,
    }], id="audio_system")


def scene():
    return {
        "ambient": [1, 1, 1, 1],
        "skybox": "sun_skybox",
        "objects": [gamemanager(), panels_functions(), audio_system()] + world() + [sounds(), canvas()],
    }


# ----------------------------------------------------------------------------- templates


def city():
    kids = []
    # North-south roads where the lessons run, and three cross streets.
    for x in (-60, 0, 60):
        kids.append(obj("road_ns_%d" % (x + 60), [mesh("plane", "floor", shadows=False)], pos=[x, 0.01, -20],
                        scale=[1.0, 1, 30]))
    for z in (-120, -30, 60):
        kids.append(obj("road_ew_%d" % (z + 120), [mesh("plane", "floor", shadows=False)], pos=[0, 0.012, z],
                        scale=[14, 1, 1.0]))
    n = 0
    for x in (-95, -30, 30, 95):
        for z in range(-160, 120, 40):
            h = 8 + (n * 7) % 14
            kids.append(obj("building_%d" % n, [mesh("building", "building" if n % 3 else "bricks"),
                                                box([1, 1, 1])],
                            pos=[x, h / 2, z], scale=[14, h, 16]))
            n += 1
    t = 0
    for x in (-72, -48, -12, 12, 48, 72):
        for z in range(-165, 120, 30):
            kids.append(obj("tree_%d" % t, [mesh("tree", "tree")], pos=[x, 0, z + (t % 3) * 4]))
            t += 1
    return {"prefab": "city", "object": obj("city", [], kids)}


def prking_city():
    kids = [obj("lot", [mesh("plane", "parking_floor", shadows=False)], pos=[0, 0.01, 0], scale=[8, 1, 8])]
    for i, (x, z, sx, sz) in enumerate([(0, 40, 80, 1), (0, -40, 80, 1), (40, 0, 1, 80), (-40, 0, 1, 80)]):
        kids.append(obj("wall_%d" % i, [mesh("cube", "concrete"), box([1, 1, 1])], pos=[x, 1, z], scale=[sx, 2, sz]))
    for i in range(6):
        kids.append(obj("lamp_%d" % i, [mesh("cylinder", "metal")], pos=[-35 + 14 * i, 3, 38], scale=[0.2, 3, 0.2]))
    return {"prefab": "prking_city", "object": obj("prking_city", [], kids)}


def parking_level(i):
    sx, _, sz = parking_start(i)[0]
    bay_x = sx + (-6 + (i * 5) % 13)
    bay_z = 8 + (i % 4) * 5
    kids = [
        obj("bay_lines", [mesh("plane", "stopline_white", shadows=False)], pos=[bay_x, 0.02, bay_z], scale=[0.35, 1, 0.6]),
        obj("FinishP", [box([2.6, 2, 4.8], [0, 1, 0], trigger=True)], [
            obj("marker", [mesh("plane", "finish_line", shadows=False)], pos=[0, 0.03, 0], scale=[0.25, 1, 0.45]),
        ], pos=[bay_x, 0, bay_z], tag="FinishP"),
    ]
    # Cones and parked cars around the way in: hitting one is a strike.
    k = 0
    for dz in range(-12, bay_z - sz - 2, 6):
        for side in (-1, 1):
            kids.append(obj("cone_%d" % k, [mesh("cone", "cone_orange"), box([0.6, 1, 0.6], [0, 0.5, 0])],
                            pos=[sx + side * (3.2 + (k % 2) * 0.3), 0.4, sz + 12 + dz], scale=[0.5, 0.8, 0.5],
                            tag="Fail"))
            k += 1
    for side in (-1, 1):
        kids.append(obj("parked_car_%d" % side, [mesh("car", "car_paint_%d" % (1 + (i + side) % 5)),
                                                 box([2, 1.5, 4.4], [0, 0.75, 0])],
                        pos=[bay_x + side * 3.2, 0.05, bay_z], tag="Fail"))
    return {"prefab": "parking_level_%02d" % (i + 1), "object": obj("parking_level_%02d" % (i + 1), [], kids)}


# ----------------------------------------------------------------------------- assets


def asset_list():
    textures = [
        ("floor_brown", {"kind": "asphalt", "color": [0.32, 0.3, 0.29], "markings": "center", "tile": 8}),
        ("floor_snow", {"kind": "snow_road", "tile": 8}),
        ("green_tree", {"kind": "leaves", "color": [0.2, 0.5, 0.2], "color2": [0.35, 0.65, 0.25]}),
        ("snow_tree", {"kind": "snow_leaves", "color": [0.2, 0.4, 0.25]}),
        ("green", {"kind": "grass", "color": [0.3, 0.6, 0.25], "tile": 6}),
        ("snow_tex", {"kind": "snow", "tile": 6}),
        ("sky_day", {"kind": "gradient", "top": [0.3, 0.55, 0.95], "bottom": [0.8, 0.9, 1.0]}),
        ("sky_snow", {"kind": "gradient", "top": [0.62, 0.66, 0.72], "bottom": [0.9, 0.92, 0.95]}),
        ("sky_night", {"kind": "gradient", "top": [0.01, 0.02, 0.08], "bottom": [0.08, 0.1, 0.25]}),
        ("parking_tex", {"kind": "asphalt", "color": [0.28, 0.28, 0.3], "markings": "edges", "tile": 10}),
        ("concrete_tex", {"kind": "noise", "color": [0.62, 0.62, 0.6], "color2": [0.5, 0.5, 0.5]}),
        ("building_tex", {"kind": "windows", "color": [0.75, 0.7, 0.62], "glass": [0.3, 0.45, 0.6], "rows": 6,
                          "columns": 4}),
        ("bricks_tex", {"kind": "bricks", "color": [0.6, 0.3, 0.22], "mortar": [0.8, 0.78, 0.74]}),
        ("zebra_tex", {"kind": "stripes", "color": [0.95, 0.95, 0.95], "color2": [0.2, 0.2, 0.22], "count": 8,
                       "vertical": True}),
        ("double_line_tex", {"kind": "stripes", "color": [1, 0.85, 0.1], "color2": [0.3, 0.3, 0.3], "count": 2,
                             "vertical": True}),
        ("finish_tex", {"kind": "checker", "color": [1, 1, 1], "color2": [0.05, 0.05, 0.05], "cells": 8}),
    ] + [("car_paint_tex_%d" % k, {"kind": "paint", "color": c, "pattern": p})
         for k, (c, p) in enumerate([([0.85, 0.1, 0.1], "racing"), ([0.1, 0.35, 0.85], "plain"),
                                     ([0.95, 0.75, 0.1], "stripes"), ([0.95, 0.95, 0.95], "plain"),
                                     ([0.15, 0.6, 0.3], "dots")], start=1)]
    g = 0.6509804
    materials = [
        ("floor", "floor_brown", [1, 1, 1, 1]),
        ("tree", "green_tree", [1, 1, 1, 1]),
        ("ground", "green", [g, g, g, 1]),
        ("snow_ground", "snow_tex", [1, 1, 1, 1]),
        ("sun_skybox", "sky_day", [1, 1, 1, 1]),
        ("snow_skybox", "sky_snow", [1, 1, 1, 1]),
        ("Night_skybox", "sky_night", [1, 1, 1, 1]),
        ("redcolor", None, [0.9, 0.08, 0.08, 1]),
        ("parking_floor", "parking_tex", [1, 1, 1, 1]),
        ("concrete", "concrete_tex", [1, 1, 1, 1]),
        ("building", "building_tex", [1, 1, 1, 1]),
        ("bricks", "bricks_tex", [1, 1, 1, 1]),
        ("billboard", None, [0.2, 0.45, 0.8, 1]),
        ("metal", None, [0.55, 0.57, 0.6, 1]),
        ("zebra", "zebra_tex", [1, 1, 1, 1]),
        ("double_line", "double_line_tex", [1, 1, 1, 1]),
        ("finish_line", "finish_tex", [1, 1, 1, 1]),
        ("stopline_white", None, [0.97, 0.97, 0.97, 1]),
        ("signal_red", None, [0.95, 0.1, 0.1, 1]),
        ("signal_yellow", None, [1, 0.8, 0.1, 1]),
        ("signal_green", None, [0.1, 0.9, 0.3, 1]),
        ("sign_stop", None, [0.85, 0.05, 0.05, 1]),
        ("sign_speed50", None, [0.95, 0.95, 0.95, 1]),
        ("sign_yield", None, [0.95, 0.9, 0.9, 1]),
        ("sign_no_entry", None, [0.8, 0.05, 0.05, 1]),
        ("cone_orange", None, [1, 0.45, 0.05, 1]),
        ("pedestrian", None, [0.25, 0.35, 0.75, 1]),
        ("balloon", None, [0.95, 0.2, 0.35, 1]),
        ("robot", None, [0.3, 0.8, 0.95, 1]),
        ("brake_light", None, [1, 0.05, 0.05, 1]),
    ] + [("car_paint_%d" % k, "car_paint_tex_%d" % k, [1, 1, 1, 1]) for k in range(1, 6)]

    def icon(symbol, color=(1, 1, 1), bg=None):
        r = {"kind": "icon", "symbol": symbol, "color": list(color)}
        if bg:
            r["background"] = list(bg)
        return r

    sprites = [
        ("black", {"kind": "rounded", "color": [0, 0, 0, 1], "radius": 0}),
        ("panel_dark", {"kind": "rounded", "color": [0.08, 0.1, 0.16, 0.92], "radius": 24, "border": 3,
                        "borderColor": [1, 1, 1, 0.25]}),
        ("panel_lesson", {"kind": "rounded", "color": [0.06, 0.16, 0.32, 0.94], "radius": 28, "border": 4,
                          "borderColor": [1, 0.84, 0.2, 1]}),
        ("panel_red", {"kind": "rounded", "color": [0.35, 0.06, 0.06, 0.95], "radius": 30, "border": 4,
                       "borderColor": [1, 0.4, 0.3, 1]}),
        ("panel_green", {"kind": "rounded", "color": [0.06, 0.3, 0.12, 0.95], "radius": 30, "border": 4,
                         "borderColor": [0.5, 1, 0.5, 1]}),
        ("panel_gold", {"kind": "rounded", "color": [0.3, 0.22, 0.04, 0.95], "radius": 30, "border": 4,
                        "borderColor": [1, 0.84, 0.2, 1]}),
        ("notice_red", {"kind": "rounded", "color": [0.75, 0.1, 0.08, 0.92], "radius": 20}),
        ("notice_green", {"kind": "rounded", "color": [0.1, 0.6, 0.2, 0.92], "radius": 20}),
        ("notice_amber", {"kind": "rounded", "color": [0.85, 0.55, 0.05, 0.92], "radius": 20}),
        ("ribbon", {"kind": "rounded", "color": [0.12, 0.2, 0.4, 0.95], "radius": 12}),
        ("btn_blue", {"kind": "rounded", "color": [0.15, 0.45, 0.9, 1], "radius": 22}),
        ("btn_green", {"kind": "rounded", "color": [0.15, 0.7, 0.3, 1], "radius": 22}),
        ("btn_red", {"kind": "rounded", "color": [0.85, 0.15, 0.12, 1], "radius": 22}),
        ("btn_grey", {"kind": "rounded", "color": [0.35, 0.38, 0.42, 1], "radius": 22}),
        ("dashboard", {"kind": "gradient", "top": [0.15, 0.15, 0.18, 0.95], "bottom": [0.03, 0.03, 0.05, 0.95],
                       "radius": 40}),
        ("gauge", {"kind": "circle", "color": [0.05, 0.05, 0.08, 1], "border": 6, "borderColor": [0.9, 0.9, 0.9, 1]}),
        ("bar_fuel", {"kind": "rounded", "color": [0.2, 0.85, 0.3, 1], "radius": 10, "fill": "vertical"}),
        ("slider_track", {"kind": "rounded", "color": [0.2, 0.25, 0.35, 0.95], "radius": 40}),
        ("steering_wheel", icon("steering_wheel", (0.9, 0.9, 0.9))),
        ("pedal_gas", icon("gas", (1, 1, 1), (0.15, 0.6, 0.25, 0.9))),
        ("pedal_brake", icon("brake", (1, 1, 1), (0.75, 0.15, 0.12, 0.9))),
        ("robo", {"kind": "face", "color": [0.3, 0.8, 0.95, 1], "mood": "happy"}),
        ("icon_robot", {"kind": "face", "color": [0.3, 0.8, 0.95, 1], "mood": "wow"}),
        ("icon_seatbelt_green", icon("seatbelt", (1, 1, 1), (0.15, 0.7, 0.3, 1))),
    ] + [("icon_" + s, icon(s, c, b)) for s, c, b in [
        ("coin", (1, 0.84, 0.2), None), ("heart", (0.95, 0.2, 0.25), None), ("fuel", (1, 0.7, 0.1), None),
        ("pause", (1, 1, 1), (0.1, 0.1, 0.15, 0.8)), ("restart", (1, 1, 1), (0.15, 0.45, 0.9, 1)),
        ("sun", (1, 0.85, 0.2), (0.1, 0.1, 0.15, 0.8)), ("snow", (0.8, 0.9, 1), (0.1, 0.1, 0.15, 0.8)),
        ("moon", (0.9, 0.9, 0.7), (0.1, 0.1, 0.15, 0.8)), ("video", (1, 1, 1), (0.85, 0.15, 0.12, 1)),
        ("seatbelt", (1, 1, 1), (0.35, 0.38, 0.42, 1)), ("arrow_left", (1, 1, 1), (0.1, 0.1, 0.15, 0.7)),
        ("arrow_right", (1, 1, 1), (0.1, 0.1, 0.15, 0.7)), ("arrow_down", (1, 1, 1), (0.1, 0.1, 0.15, 0.7)),
        ("key", (1, 0.84, 0.2), (0.1, 0.1, 0.15, 0.8)), ("trophy", (1, 0.84, 0.2), None),
        ("check", (0.3, 0.9, 0.35), None), ("close", (1, 1, 1), (0.6, 0.1, 0.1, 1)), ("info", (1, 1, 1), None),
        ("brake", (1, 1, 1), None), ("car", (1, 1, 1), None), ("settings", (1, 1, 1), None),
        ("flag", (1, 1, 1), None), ("hand", (1, 1, 1), None), ("signal", (1, 1, 1), None),
        ("gas", (1, 1, 1), None), ("shield", (1, 1, 1), None)]]

    clips = [{"name": n, "length": length, "recipe": r} for n, r, length in ALLSOUNDS]
    clips += [
        {"name": "checkpoint_chime", "length": 0.8,
         "recipe": {"kind": "chime", "notes": ["G5", "C6", "E6", "G6"], "step": 0.09}},
        {"name": "fail_buzz", "length": 1.2, "recipe": {"kind": "buzz", "freq": 80, "duration": 1.2, "pulses": 3}},
        {"name": "engine_loop", "length": 2.0, "recipe": {"kind": "engine", "rpm": [900, 900], "duration": 2.0,
                                                          "loop": True}},
        {"name": "music_parking", "length": 32,
         "recipe": {"kind": "tone", "tempo": 100, "wave": "triangle",
                    "notes": ["C4", "E4", "G4", "E4", "F4", "A4", "C5", "A4", "G4", "B4", "D5", "B4", "C5", "G4", "E4",
                              "C4"]}},
        {"name": "music_driving", "length": 40,
         "recipe": {"kind": "tone", "tempo": 84, "wave": "sine",
                    "notes": ["D4", "F4", "A4", "D5", "C5", "A4", "F4", "E4", "D4", "A3", "D4", "F4"]}},
        {"name": "music_school_theme", "length": 30,
         "recipe": {"kind": "tone", "tempo": 90, "wave": "sine", "notes": ["C4", "G4", "C5", "G4"]}},
    ]
    melodies = [
        ["C4", "E4", "G4", "C5", "B4", "G4", "A4", "F4"],
        ["G4", "B4", "D5", "B4", "C5", "A4", "F4", "D4"],
        ["E4", "G4", "B4", "E5", "D5", "B4", "C5", "A4"],
        ["A3", "C4", "E4", "A4", "G4", "E4", "F4", "D4"],
        ["F4", "A4", "C5", "F5", "E5", "C5", "D5", "B4"],
    ]
    lengths = [35, 45, 30, 36, 45]
    clips += [{"name": MUSIC[i], "length": lengths[i],
               "recipe": {"kind": "tone", "tempo": 96 + 8 * i, "wave": "square" if i % 2 else "triangle",
                          "notes": melodies[i]}} for i in range(5)]
    out = {
        "textures": [{"name": n, "recipe": r} for n, r in textures],
        "sprites": [{"name": n, "recipe": r} for n, r in sprites],
        "clips": clips,
        "materials": [dict({"name": n, "color": c, "recipe": {"kind": "standard"}}, **({"texture": t} if t else {}))
                      for n, t, c in materials],
    }
    return out


def compact(text):
    # Short lists of numbers or texts on one line: positions, colours, binding lists stay readable.
    import re
    pattern = re.compile(r"\[\s*((?:(?:-?[0-9.e+-]+|\"[^\"\n]*\"|true|false),\s*)*(?:-?[0-9.e+-]+|\"[^\"\n]*\"|true|false))\s*\]")
    return pattern.sub(lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",\n")) + "]", text)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = compact(json.dumps(data, indent=1))
    assert json.loads(text) == data
    with open(path, "w") as f:
        f.write(text)
        f.write("\n")


def main():
    write(SCENE, scene())
    write(ASSETS, asset_list())
    # The city, the parking area and the parking levels come from tools/levels/generate.py now.


if __name__ == "__main__":
    main()
