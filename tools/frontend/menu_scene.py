from common import *
from assets import CAR_NAMES, PAINT_NAMES, paint_textures_in_order, paint_colour, AVATARS, FLAGS

PRIVACY_URL = "https://stopline.example/privacy"
MORE_URL = "https://stopline.example/more"
CAMS = ["#garagecam%d" % k for k in range(10)]
# Which car each garage camera looks at: 0..4 are reached stepping forward, 5..9 stepping back.
CAMERA_CAR = [1, 2, 3, 4, 0, 2, 1, 0, 4, 3]
BLUE = [0.2, 0.45, 0.85, 1]
GREEN = [0.15, 0.65, 0.3, 1]
RED = [0.8, 0.18, 0.18, 1]
ORANGE = [0.95, 0.55, 0.1, 1]
PANEL = [0.08, 0.1, 0.14, 0.9]
M = "#menu"  # the object with MainMenu and pnlset
P = "#profile"

def cam_events(op):
    return [ev(c, "Cam_RotateAround", op) for c in CAMS]

def back_button(name, events, id=None):
    return obj(name, [rt(110, 980, 120, 120), img(S("icon_back")), button(events)], id=id)

def title(text):
    return label("Title", 960, 990, 1200, 100, text, 72, YELLOW)

def coin_counter(name, id):
    return obj(name, [rt(1720, 990, 320, 100), img(S("ui_tab"), [0, 0, 0, 0.5], False)], [
        picture("CoinIcon", 50, 50, 80, 80, S("icon_coin")),
        obj("Amount", [rt(190, 50, 220, 80), txt("0", 48, YELLOW, 2)], id=id),
    ])

# ---------------------------------------------------------------- main panel
def main_panel():
    return full_panel("MainPanel", [
        label("Title", 960, 880, 1400, 160, "STOPLINE", 140, WHITE),
        label("Subtitle", 960, 770, 1400, 70, "Driving School", 56, YELLOW),
        obj("ProfileButton", [rt(260, 960, 440, 150), img(S("ui_panel"), [0, 0, 0, 0.5]),
                              button([ev("#slectprofile", "PanelSwitch", "Switch"),
                                      ev(M, "MainMenu", "setting_selection", 1)], interactable=False),
                              switch(["#mainpanel"], ["#settings"])], [
            obj("Avatar", [rt(75, 75, 120, 120), img(S("avatar_blank"), raycast=False)], id="menuavatar"),
            obj("PlayerName", [rt(270, 95, 260, 60), txt("", 40, WHITE, 0)], id="menuname"),
            obj("Flag", [rt(215, 40, 90, 56), img(S("flag_blank"), raycast=False)], id="menuflag"),
        ], id="slectprofile"),
        coin_counter("CoinCounter", "coins"),
        text_button("PlayButton", 960, 520, 560, 170, "PLAY", [ev(M, "pnlset", "playbtn")], color=GREEN, size=72),
        obj("SettingsButton", [rt(760, 300, 150, 150), img(S("icon_settings"), BLUE),
                               button([ev("#settingsbutton", "PanelSwitch", "Switch"),
                                       ev(M, "MainMenu", "setting_selection", 0)]),
                               switch(["#mainpanel"], ["#settings"])], id="settingsbutton"),
        obj("PrivacyButton", [rt(960, 300, 150, 150), img(S("icon_shield")),
                              button([ev(M, "MainMenu", "OpenUrl", PRIVACY_URL)])]),
        obj("MoreGamesButton", [rt(1160, 300, 150, 150), img(S("icon_gift")),
                                button([ev(M, "MainMenu", "OpenUrl", MORE_URL)])]),
        obj("QuitButton", [rt(1820, 100, 130, 130), img(S("icon_quit")),
                           button([ev("#quitbutton", "PanelSwitch", "Switch")]), switch([], ["#quit"])],
            id="quitbutton"),
    ], active=False, id="mainpanel")

# ---------------------------------------------------------------- garage
def garage_panel():
    plates = []
    for c in range(5):
        plates.append(obj("CarPlate%d" % c, [rt(960, 860, 900, 90), img(S("ui_tab"), [0, 0, 0, 0.45], False),
                                             {"type": "AudioSource", "clip": "garage_engine_%d" % c, "loop": True,
                                              "playOnAwake": True, "volume": 0.35}],
                          [label("Name", 450, 45, 880, 80, CAR_NAMES[c], 52)], active=(c == 0), id="plate%d" % c))
    return full_panel("GaragePanel", [
        # Drags on the free part of the screen turn the garage camera.
        obj("DragArea", [rt_full(), img(S("ui_clear"), [1, 1, 1, 0]),
                         {"type": "PointerTrigger", "onPointerDown": cam_events("CamStart")}]),
        title("GARAGE"),
        back_button("BackButton", [ev(M, "pnlset", "garageback")] + cam_events("CamEndt")),
        coin_counter("CoinCounter", "garagecoins"),
    ] + plates + [
        obj("PreviousCar", [rt(130, 540, 160, 160), img(S("icon_previous")), button([ev(M, "MainMenu", "Previousvehicle")])]),
        obj("NextCar", [rt(1790, 540, 160, 160), img(S("icon_next")), button([ev(M, "MainMenu", "Nextvehicle")])]),
        obj("Price", [rt(960, 250, 600, 90), txt("Free Now", 60, YELLOW)], id="price"),
        text_button("BuyButton", 760, 120, 360, 120, "Buy", [ev(M, "MainMenu", "BuyMethod")], color=ORANGE,
                    id="buy", active=False),
        text_button("VideoButton", 1160, 120, 360, 120, "Free with video", [ev(M, "MainMenu", "adbtn2")],
                    color=RED, size=32, id="buy2", active=False,
                    children=[picture("VideoIcon", 34, 60, 44, 44, S("icon_video"))]),
        text_button("CustomiseButton", 760, 120, 360, 120, "Customise", [ev(M, "pnlset", "carselect")],
                    color=BLUE, id="selectbtn"),
        text_button("NextButton", 1160, 120, 360, 120, "Next", [ev(M, "pnlset", "nextgarage")] + cam_events("CamEndt"),
                    color=GREEN, id="nextbn"),
    ], active=False, id="garage")

def customise_panel():
    kids = [title("PAINT SHOP")]
    for c in range(5):
        kids.append(obj("CarTitle%d" % c, [rt(960, 860, 900, 90)], [
            label("Name", 450, 45, 880, 80, CAR_NAMES[c] + ": choose a paint", 48)], active=(c == 0), id="custom%d" % c))
    xs = [560, 760, 960, 1160, 1360]
    for s in range(1, 6):
        kids.append(obj("PaintSet%d" % s, [rt(xs[s - 1], 200, 180, 220), img(S("ui_button"), [0.15, 0.17, 0.22, 0.9]),
                                          button([ev(M, "MainMenu", "tex%dcar1" % s)])],
                        [label("Label", 90, 30, 170, 50, PAINT_NAMES[s], 32)]))
    # One row of swatches per car over the paint buttons: the colours that car would take.
    for c in range(5):
        sw = []
        for s in range(1, 6):
            pattern, c1, c2 = paint_colour(c, s)
            colour = [103 / 255, 21 / 255, 128 / 255, 1] if (c == 3 and s == 1) else c1 + [1]
            sw.append(picture("Swatch%d" % s, xs[s - 1], 230, 120, 120, S("ui_swatch"), colour))
        kids.append(obj("Swatches%d" % c, [rt_full()], sw, active=(c == 0), id="swatches%d" % c))
    kids += [
        back_button("BackButton", [ev(M, "pnlset", "costomizeback")]),
        text_button("SelectButton", 1700, 120, 340, 120, "Select", [ev(M, "pnlset", "costomizselect")] + cam_events("CamEndt"),
                    color=GREEN),
    ]
    return full_panel("CustomisePanel", kids, active=False, id="customise")

# ---------------------------------------------------------------- modes and level lists
MODES = [
    ("SchoolDriving", "School Driving", "icon_school", "schooldriving", None,
     "Ten lessons: stop lines, crossings, signals, give way and speed limits."),
    ("DrivingMode", "Driving Mode", "icon_snow", "drivingmode", "watchdriving",
     "Five drives through the city in snow. No teacher, the same rules."),
    ("ParkingMode", "Parking", "icon_parking", "parkingmode", "watchparking",
     "Twenty parking bays to reach without touching a cone or a wall."),
    ("OneTouchMode", "One Touch", "icon_one_touch", "One_Touch_prking", "watchtouch",
     "Five short drives with a single control. Hold to go, let go to stop."),
]

def mode_panel():
    kids = [title("SELECT MODE"), back_button("BackButton", [ev(M, "pnlset", "modeback")])]
    xs = [300, 740, 1180, 1620]
    for m, (name, text, icon, op, badge, _) in enumerate(MODES):
        card = [
            obj("Highlight", [rt(190, 230, 400, 480), img(S("ui_highlight"), raycast=False)], active=(m == 0),
                id="modehl%d" % m),
            picture("Picture", 190, 290, 240, 240, S(icon)),
            label("Label", 190, 110, 360, 70, text, 44),
            obj("Info", [rt(330, 420, 70, 70), img(S("icon_info")), button([ev(M, "pnlset", "mode_selection", m)])]),
        ]
        if badge:
            card.append(obj("WatchAd", [rt(70, 420, 110, 70), img(S("ui_tab"), RED, False)],
                            [picture("Video", 30, 35, 50, 50, S("icon_video")), label("Text", 80, 35, 60, 50, "AD", 30)],
                            id=badge))
        kids.append(obj(name + "Button", [rt(xs[m], 560, 380, 460), img(S("ui_panel"), PANEL),
                                          button([ev(M, "pnlset", op)])], card))
    for m, (_, text, _, _, _, desc) in enumerate(MODES):
        kids.append(obj("Description%d" % m, [rt(960, 180, 1600, 140), img(S("ui_tab"), [0, 0, 0, 0.5], False)], [
            label("Heading", 800, 100, 1500, 50, text, 40, YELLOW), label("Text", 800, 45, 1500, 50, desc, 34)],
            active=(m == 0), id="modedesc%d" % m))
    return full_panel("ModePanel", kids, active=False, id="modes")

def level_button(name, cx, cy, number, events, locked, lock_id=None, marker_id=None, id=None, active=None):
    kids = []
    # The lock icon is the button's first child: unlocking hides it.
    kids.append(obj("Lock", [rt(130, 130, 90, 90), img(S("icon_lock"), raycast=False)], active=locked, id=lock_id))
    kids.append(label("Number", 80, 80, 140, 100, str(number), 64))
    if marker_id:
        kids.append(obj("New", [rt(30, 130, 60, 60), img(S("icon_new"), raycast=False)], id=marker_id))
    comps = [rt(cx, cy, 160, 160), img(S("ui_button"), BLUE, enabled=(not locked) if name.startswith("School") else None),
             button(events, enabled=not locked)]
    return obj(name, comps, kids, id=id, active=active)

def grid(count, per_row, top, gap_x=220, gap_y=220):
    out = []
    for k in range(count):
        row, col = divmod(k, per_row)
        width = (min(per_row, count - row * per_row) - 1) * gap_x
        out.append((960 - width / 2 + col * gap_x, top - row * gap_y))
    return out

def school_panel():
    buttons = []
    for k, (x, y) in enumerate(grid(10, 5, 700)):
        buttons.append(level_button("SchoolLevel%d" % (k + 1), x, y, k + 1, [ev(M, "MainMenu", "scholcarmode", k)],
                                    locked=k > 0))
    return full_panel("SchoolLevelsPanel", [
        title("SCHOOL DRIVING"), back_button("BackButton", [ev(M, "pnlset", "schoolcarlvlback")]),
        obj("D_School_Levels", [rt_full()], buttons, id="schoollevels"),
    ], active=False, id="schoolpanel", extra=[{"type": "Animator", "controller": "slide", "enabled": False}])

def driving_panel():
    buttons = []
    for k, (x, y) in enumerate(grid(5, 5, 600)):
        buttons.append(level_button("DrivingLevel%d" % (k + 1), x, y, k + 1, [ev(M, "MainMenu", "scholcarmode", 10 + k)],
                                    locked=k > 0, lock_id="dlock%d" % k if k > 0 else None,
                                    marker_id="dnew%d" % k, id="dlevel%d" % k))
    return full_panel("DrivingLevelsPanel", [
        title("DRIVING MODE"), back_button("BackButton", [ev(M, "pnlset", "drivinglvlback")]),
    ] + buttons, active=False, id="drivingpanel", extra=[{"type": "Animator", "controller": "slide", "enabled": False}])

def parking_panel():
    buttons = []
    for k, (x, y) in enumerate(grid(20, 5, 800, gap_y=190)):
        buttons.append(level_button("ParkingLevel%d" % (k + 1), x, y, k + 1, [ev(M, "MainMenu", "Levels", k)],
                                    locked=k > 0, lock_id="plock%d" % k if k > 0 else None, id="plevel%d" % k))
    return full_panel("ParkingLevelsPanel", [
        title("PARKING"), back_button("BackButton", [ev(M, "pnlset", "prkinglvlback")]),
    ] + buttons, active=False, id="parkingpanel", extra=[{"type": "Animator", "controller": "slide", "enabled": False}])

def one_touch_panel():
    buttons = []
    for k, (x, y) in enumerate(grid(5, 5, 600)):
        buttons.append(level_button("OneTouchLevel%d" % (k + 1), x, y, k + 1, [ev(M, "MainMenu", "Levels_one_Touch", k)],
                                    locked=k > 0, lock_id="olock%d" % k if k > 0 else None,
                                    marker_id="onew%d" % k, id="olevel%d" % k))
    return full_panel("OneTouchLevelsPanel", [
        title("ONE TOUCH"), back_button("BackButton", [ev(M, "pnlset", "one_touch_lvlback")]),
        text_button("ReverseTips", 960, 260, 520, 110, "Show reversing tips", [ev(M, "MainMenu", "reversewprk")],
                    color=[0.5, 0.3, 0.8, 1], size=36),
    ] + buttons, active=False, id="onetouchpanel", extra=[{"type": "Animator", "controller": "slide", "enabled": False}])

# ---------------------------------------------------------------- settings and profile
def settings_page():
    return full_panel("SettingsPage", [
        label("MusicLabel", 620, 640, 400, 80, "Music", 52, WHITE, 0),
        obj("MusicOnFace", [rt(1160, 640, 300, 120), img(S("ui_button"), GREEN),
                            button([ev(M, "MainMenu", "music_onn"), ev("#musicon", "PanelSwitch", "Switch")]),
                            switch(["#musicon"], ["#musicoff"])],
            [picture("Icon", 60, 60, 80, 80, S("icon_music")), label("Label", 190, 60, 180, 80, "On", 44)], id="musicon"),
        obj("MusicOffFace", [rt(1160, 640, 300, 120), img(S("ui_button"), [0.4, 0.4, 0.45, 1]),
                             button([ev(M, "MainMenu", "music_off"), ev("#musicoff", "PanelSwitch", "Switch")]),
                             switch(["#musicoff"], ["#musicon"])],
            [picture("Icon", 60, 60, 80, 80, S("icon_mute")), label("Label", 190, 60, 180, 80, "Off", 44)],
            active=False, id="musicoff"),
        label("ControlLabel", 620, 420, 400, 80, "Controls", 52, WHITE, 0),
        obj("SteeringChoice", [rt(1060, 420, 200, 200), img(S("ui_button"), BLUE),
                               button([ev(M, "MainMenu", "Streeingctrl"), ev("#steeringchoice", "PanelSwitch", "Switch")]),
                               switch(["#arrowson"], ["#steeringon"])], [
            obj("Selected", [rt(100, 100, 220, 220), img(S("ui_highlight"), raycast=False)], id="steeringon"),
            picture("Icon", 100, 115, 120, 120, S("icon_steering")),
            label("Label", 100, 25, 200, 40, "Wheel", 30)], id="steeringchoice"),
        obj("ArrowsChoice", [rt(1300, 420, 200, 200), img(S("ui_button"), BLUE),
                             button([ev(M, "MainMenu", "Buttonctrl"), ev("#arrowschoice", "PanelSwitch", "Switch")]),
                             switch(["#steeringon"], ["#arrowson"])], [
            obj("Selected", [rt(100, 100, 220, 220), img(S("ui_highlight"), raycast=False)], active=False, id="arrowson"),
            picture("Icon", 100, 115, 120, 120, S("icon_arrows")),
            label("Label", 100, 25, 200, 40, "Arrows", 30)], id="arrowschoice"),
        text_button("PrivacyLink", 960, 220, 520, 100, "Privacy Policy", [ev(M, "MainMenu", "OpenUrl", PRIVACY_URL)],
                    color=[0.3, 0.3, 0.35, 1], size=36),
    ], active=False, id="settingspage")

def profile_page():
    avatars = []
    for i in range(len(AVATARS)):
        x = 560 + (i % 4) * 170
        y = 640 - (i // 4) * 170
        # The highlight lies behind the picture, so that it shows as a frame round it.
        avatars.append(obj("Avatar%d" % i, [rt(x, y, 150, 150), img(S("ui_clear")),
                                            button([ev(P, "Profile", "SelectProfile", i)])], [
            obj("Highlight", [rt(75, 75, 170, 170), img(S("ui_highlight"), raycast=False)], active=False, id="charsel%d" % i),
            picture("Picture", 75, 75, 150, 150, S("avatar_%d" % i)),
            obj("Chosen", [rt(125, 125, 50, 50), img(S("icon_check"), raycast=False)], active=False, id="charon%d" % i),
        ]))
    genders = []
    for g, (name, sprite) in enumerate([("Male", "gender_male"), ("Female", "gender_female")]):
        genders.append(obj(name, [rt(1330 + g * 180, 640, 150, 150), img(S("ui_clear")), button([ev(P, "Profile", "Gender", g)])], [
            obj("Highlight", [rt(75, 75, 170, 170), img(S("ui_highlight"), raycast=False)], active=(g == 0), id="gender%d" % g),
            picture("Picture", 75, 75, 150, 150, S(sprite)),
        ]))
    flags = []
    for i, (fname, _) in enumerate(FLAGS):
        x = 510 + (i % 4) * 300
        y = 620 - (i // 4) * 220
        flags.append(obj("Flag%d" % i, [rt(x, y, 240, 150), img(S("ui_clear")), button([ev(P, "Profile", "flag", i)])], [
            obj("Highlight", [rt(120, 75, 264, 174), img(S("ui_highlight"), raycast=False)], active=False, id="flagsel%d" % i),
            picture("Picture", 120, 75, 240, 150, S("flag_%d" % i)),
            label("Name", 120, -25, 240, 40, fname, 28),
        ]))
    player_page = full_panel("PlayerPage", [
        label("NameLabel", 560, 820, 300, 60, "Name", 40, WHITE, 0),
        obj("NameBar", [rt(960, 820, 600, 90), img(S("ui_button"), [1, 1, 1, 0.95]),
                        {"type": "InputField", "interactable": False, "characterLimit": 16,
                         "onValueChanged": [ev("#nametext", "TypedText", "SetText", value=True)]}], [
            obj("Placeholder", [rt(300, 45, 560, 70), txt("Jorvo", 40, [0.5, 0.5, 0.55, 1], 0)], id="nameholder"),
            obj("Text", [rt(300, 45, 560, 70), txt("", 40, [0.1, 0.1, 0.12, 1], 0),
                         {"type": "TypedText", "label": "#nametext", "placeholder": "#nameholder"}], id="nametext"),
        ], id="namebar"),
        label("AvatarLabel", 815, 745, 700, 50, "Pick your driver", 36, GREY),
    ] + avatars + [label("GenderLabel", 1420, 745, 400, 50, "Gender", 36, GREY)] + genders + [
        text_button("SaveButton", 1420, 380, 340, 120, "Save", [ev(P, "Profile", "save"), ev(M, "MainMenu", "profile")],
                    color=GREEN),
    ], id="playerpage")
    flag_page = full_panel("FlagPage", [label("FlagLabel", 960, 760, 900, 60, "Pick your flag", 40, GREY)] + flags + [
        text_button("DoneButton", 960, 200, 340, 110, "Done", [ev(P, "Profile", "flagdone")], color=GREEN),
    ], active=False, id="flagpage")
    tabs = []
    for t, text in enumerate(["Player", "Flag"]):
        tabs.append(obj("ProfileTab%d" % t, [rt(760 + t * 400, 930, 360, 80), img(S("ui_tab"), [0.2, 0.22, 0.3, 1]),
                                             button([ev(P, "Profile", "profile_selection", t)])], [
            obj("Highlight", [rt(180, 40, 380, 100), img(S("ui_highlight"), raycast=False)], active=(t == 0), id="ptab%d" % t),
            label("Label", 180, 40, 340, 70, text, 40)]))
    return full_panel("ProfilePage", tabs + [player_page, flag_page], active=False, id="profilepage")

def settings_panel():
    tabs = []
    for t, text in enumerate(["Settings", "Profile"]):
        tabs.append(obj("Tab%d" % t, [rt(760 + t * 400, 60, 360, 90), img(S("ui_tab"), [0.2, 0.22, 0.3, 1]),
                                      button([ev(M, "MainMenu", "setting_selection", t)])], [
            obj("Highlight", [rt(180, 45, 380, 110), img(S("ui_highlight"), raycast=False)], active=(t == 0),
                id="settab%d" % t),
            label("Label", 180, 45, 340, 80, text, 44)]))
    return full_panel("SettingsPanel", [
        picture("Frame", 960, 540, 1500, 960, S("ui_panel"), PANEL),
        obj("TabStrip", [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                          "anchoredPosition": [0, 900], "sizeDelta": [0, 120]}], tabs, id="tabstrip"),
        settings_page(),
        profile_page(),
        obj("CloseButton", [rt(1660, 1000, 110, 110), img(S("icon_close"), RED), button([ev(M, "MainMenu", "profile")])]),
    ], active=False, id="settings", sprite=S("ui_dim"), color=[0, 0, 0, 0.6])

# ---------------------------------------------------------------- notices and loading screens
def notice(name, id, heading, text, buttons, icon):
    return full_panel(name, [
        picture("Box", 960, 540, 1000, 560, S("ui_panel"), PANEL),
        picture("Icon", 960, 700, 140, 140, S(icon)),
        label("Heading", 960, 580, 900, 80, heading, 56, YELLOW),
        label("Text", 960, 490, 900, 70, text, 36),
    ] + buttons, active=False, id=id, sprite=S("ui_dim"), color=[0, 0, 0, 0.6])

def notices():
    return [
        notice("NoCoinsPanel", "nocoins", "Not enough coins", "Earn coins in the levels, or get the car for a video.",
               [obj("OkButton", [rt(960, 340, 300, 110), img(S("ui_button"), GREEN),
                                 button([ev("#nocoinsok", "PanelSwitch", "Switch")]), switch(["#nocoins"], [])],
                    [label("Label", 150, 55, 280, 90, "OK", 48)], id="nocoinsok")], "icon_coin"),
        notice("NoInternetPanel", "netpnl", "No internet connection", "Connect to the internet and try again.", [],
               "icon_info"),
        notice("QuitPanel", "quit", "Leave the game?", "Your coins and cars are kept.", [
            text_button("YesButton", 780, 340, 300, 110, "Yes", [ev(M, "MainMenu", "Yes")], color=RED),
            obj("NoButton", [rt(1140, 340, 300, 110), img(S("ui_button"), GREEN),
                             button([ev("#quitno", "PanelSwitch", "Switch")]), switch(["#quit"], [])],
                [label("Label", 150, 55, 280, 90, "No", 48)], id="quitno"),
        ], "icon_quit"),
        full_panel("RewardScreen", [
            picture("Icon", 960, 620, 200, 200, S("icon_video")),
            label("Text", 960, 440, 1200, 80, "Unlocking with a video...", 52),
        ], active=False, id="rewardscreen", sprite=S("ui_dim"), color=[0, 0, 0, 0.85], extra=[{"type": "Rewarded"}]),
        obj("PanelLoading", id="panelloading", active=False, prefab="menu_loading_screen"),
        obj("LevelLoading", id="levelloading", active=False, prefab="menu_loading_screen", children=[
            label("Tip", 960, 220, 1500, 60, "Tip: stop fully at every stop line.", 38, GREY)]),
        obj("ParkingLoading", id="parkingloading", active=False, prefab="menu_loading_screen", children=[
            label("Tip", 960, 220, 1500, 60, "Tip: slow and steady wins the parking bay.", 38, GREY)]),
    ]

# ---------------------------------------------------------------- the scene
def build():
    cams = []
    for k in range(10):
        car = CAMERA_CAR[k]
        yaw = 200 if k < 5 else 160  # forward and backward views come from either side
        cams.append(obj("GarageCam%d" % k, [
            {"type": "Camera", "depth": 1, "fieldOfView": 55, "background": [0.08, 0.09, 0.12, 1]},
            {"type": "Cam_RotateAround", "target": "#focus%d" % car, "distance": 7.5, "rotationSpeed": 1.5},
        ], active=False, id="garagecam%d" % k, rotation=[15, yaw, 0], position=[12 * car, 3, 7]))
    focus = [obj("CarFocus%d" % c, position=[12 * c, 0.8, 0], id="focus%d" % c) for c in range(5)]

    menu = {"type": "MainMenu",
            "Coins": "#coins", "gragecoins": "#garagecoins", "Music": "#menumusic", "btnsoundd": "#buttonsound",
            "MusicsClipS": ["#track0", "#track1"],
            "MusicOff_btn": "#musicoff", "Musicnon_btn": "#musicon",
            "Streeingon_btn": "#steeringon", "Arrowon_btn": "#arrowson",
            "D_School_Levels": "#schoollevels",
            "lockbuttons": ["#plock%d" % k for k in range(1, 20)],
            "plaerbuttons": ["#plevel%d" % k for k in range(20)],
            "lockbuttonsM3": ["#dlock%d" % k for k in range(1, 5)],
            "plyedlevelsM3": ["#dlevel%d" % k for k in range(1, 5)] + ["#dnew%d" % k for k in range(5)],
            "lvltouchL": ["#olock%d" % k for k in range(1, 5)] + ["#onew%d" % k for k in range(5)],
            "lvltouchA": ["#olevel%d" % k for k in range(5)],
            "setting_s": ["#settab0", "#settab1"], "selection_panls": ["#settingspage", "#profilepage"],
            "settng_pnl": "#settings", "setting_slection": "#tabstrip", "profile_pnl": "#profilepage",
            "manu_pnl": "#mainpanel", "mode_pnl": "#modes",
            "Loding_panel": "#levelloading", "Loding_panel_parking": "#parkingloading",
            "slect_profile": "#slectprofile", "nemebarbtn": "#namebar", "garage": "garage_set",
            "busprice": "#price", "SelectBtn": "#selectbtn", "nextbn": "#nextbn", "Buy": "#buy", "Buy2": "#buy2",
            "NoCoinsPanel": "#nocoins", "Netpnl": "#netpnl",
            "costomiizecar": ["#custom%d" % c for c in range(5)],
            "cartextures": ["#swatches%d" % c for c in range(5)],
            "garagrmusic": ["#plate%d" % c for c in range(5)],
            "cameras": CAMS, "maincam": "#maincam",
            "car1": "car0", "car2": "car1", "car3": "car2", "car4": "car3", "car5": "car4",
            "car1textures": paint_textures_in_order()}
    panels = {"type": "pnlset",
              "manupnl": "#mainpanel", "BG": "#bg", "garagepnl": "#garage", "costomisepnl": "#customise",
              "modepnl": "#modes", "schoolcarlvlpnl": "#schoolpanel", "lvlpnl": "#drivingpanel",
              "lvlpnl2": "#parkingpanel", "one_touch_lvlpnl": "#onetouchpanel", "loadindpnl": "#panelloading",
              "loadingrewrd": "#rewardscreen", "Netpnl": "#netpnl",
              "watchAdParking": "#watchparking", "watchAdddriving": "#watchdriving", "watchAddtouch": "#watchtouch",
              "mode_s": ["#modehl%d" % m for m in range(4)], "selection_modes": ["#modedesc%d" % m for m in range(4)],
              "garagemusic": "#garagemusic", "manumusic": "#menumusic"}
    profile = {"type": "Profile",
               "Nametext": "#nametext", "Nameholder": "#nameholder", "Menunameholder": "#menuname",
               "MenuProfileImage": "#menuavatar", "flagProfileImage": "#menuflag",
               "Picture": [S("avatar_%d" % i) for i in range(len(AVATARS))],
               "flaag": [S("flag_%d" % i) for i in range(len(FLAGS))],
               "charselct": ["#charsel%d" % i for i in range(len(AVATARS))],
               "charselcton": ["#charon%d" % i for i in range(len(AVATARS))],
               "Gender_s": ["#gender0", "#gender1"],
               "flag_s": ["#flagsel%d" % i for i in range(len(FLAGS))],
               "profile_s": ["#ptab0", "#ptab1"], "profile_panls": ["#playerpage", "#flagpage"],
               "nemebarbtn": "#namebar"}

    canvas = obj("Canvas", [{"type": "Canvas"}, rt_full()], [
        full_panel("BG", [picture("Skyline", 960, 200, 1920, 400, S("ui_tab"), [0, 0, 0, 0.25])], id="bg",
                   sprite=S("background"), color=WHITE),
        main_panel(), garage_panel(), customise_panel(), mode_panel(),
        school_panel(), driving_panel(), parking_panel(), one_touch_panel(),
        settings_panel(),
    ] + notices())

    return {"objects": [
        obj("MenuManager", [menu, panels], id="menu"),
        obj("ProfileManager", [profile], id="profile"),
        obj("Main Camera", [{"type": "Camera", "depth": 0, "background": [0.05, 0.08, 0.15, 1]}], id="maincam",
            position=[24, 5, -20], rotation=[10, 0, 0]),
        obj("GarageCameras", children=cams),
        obj("CarFocus", children=focus),
        obj("Sun", [{"type": "Light", "kind": "directional", "intensity": 1.0, "shadows": True}], rotation=[50, -30, 0]),
        obj("MenuAudio", children=[
            obj("MenuMusic", [{"type": "AudioSource", "clip": "menu_music", "loop": True, "playOnAwake": True,
                               "volume": 1}], id="menumusic"),
            obj("StreetAmbience", [{"type": "AudioSource", "clip": "street_ambience", "loop": True,
                                    "playOnAwake": True, "volume": 0.4}], id="track0"),
            obj("ParkAmbience", [{"type": "AudioSource", "clip": "park_ambience", "loop": True,
                                  "playOnAwake": True, "volume": 0.4}], id="track1"),
            obj("ButtonSound", [{"type": "AudioSource", "clip": "menu_click", "volume": 1}], id="buttonsound"),
            obj("GarageMusic", [{"type": "AudioSource", "clip": "garage_music", "loop": True, "playOnAwake": True,
                                 "volume": 0.8}], active=False, id="garagemusic"),
        ]),
        canvas,
    ]}
