from common import *

PRIVACY_URL = "https://stopline.example/privacy"

def notice(name, id, heading, lines, sprite_icon, active=False, extra_children=None, comps=None):
    kids = [picture("Icon", 960, 800, 200, 200, S(sprite_icon)),
            label("Heading", 960, 640, 1500, 90, heading, 64, YELLOW)]
    y = 530
    for i, line in enumerate(lines):
        kids.append(label("Line%d" % (i + 1), 960, y, 1500, 60, line, 40))
        y -= 70
    if extra_children:
        kids += extra_children
    return full_panel(name, kids, active=active, id=id, sprite=S("ui_dim"), color=[0, 0, 0, 0.55], extra=comps)

def build():
    canvas = obj("Canvas", [{"type": "Canvas"}, rt_full()], [
        full_panel("Background", [], sprite="splash_background", color=WHITE),
        full_panel("Logo", [
            picture("Emblem", 960, 640, 320, 320, S("logo_stopline")),
            label("Title", 960, 400, 1200, 140, "STOPLINE", 120, WHITE),
            label("Subtitle", 960, 290, 1200, 70, "Driving School", 52, [0.15, 0.1, 0.05, 1]),
        ], id="logo"),
        notice("Description", "description", "Learn to drive by the rules", [
            "Stop at the line, give way to people on foot and watch the signals.",
            "Every rule you keep earns coins; every rule you break costs them.",
            "Three bumps and the lesson is over.",
        ], "icon_school"),
        notice("PrivacyNotice", "privacy", "Your privacy", [
            "This game works with an advertising partner that may use your device's",
            "advertising identifier to show you advertisements.",
            "Read our privacy policy to learn what is collected and why.",
        ], "icon_shield", extra_children=[
            text_button("PolicyLink", 700, 200, 520, 110, "Privacy Policy",
                        [ev("#manager", "Splash", "OpenUrl", PRIVACY_URL)], color=[0.2, 0.45, 0.85, 1]),
            text_button("AcceptButton", 1220, 200, 520, 110, "Accept",
                        [ev("#manager", "Splash", "OK")], color=[0.15, 0.65, 0.3, 1]),
        ]),
        notice("AdvertisingNotice", "advertising", "Free to play", [
            "Stopline is free because it shows advertisements.",
            "Some cars and modes can be opened by watching a video.",
        ], "icon_video", comps=[{"type": "addssplash"}]),
        notice("SpeedNotice", "speed", "Drive safely", [
            "In the game and on the road: keep to the speed limit,",
            "fasten your seatbelt and never use your phone while driving.",
        ], "icon_steering"),
        obj("LoadingScreen", id="loading", active=False, prefab="menu_loading_screen", children=[
            label("Tip", 960, 220, 1500, 60, "Tip: a full stop at the stop line earns coins.", 38, GREY)]),
    ])
    return {"objects": [
        obj("SplashManager", [{"type": "Splash", "logo": "#logo", "descrptionn": "#description",
                               "privacypnl": "#privacy", "advertidemnt": "#advertising", "SPEEDPNL": "#speed",
                               "loadingpnl": "#loading"}], id="manager"),
        obj("Main Camera", [{"type": "Camera", "background": [0.9, 0.5, 0.12, 1]}], position=[0, 1, -10]),
        obj("SplashMusic", [{"type": "AudioSource", "clip": "splash_music", "loop": True, "playOnAwake": True,
                             "volume": 0.6}]),
        canvas,
    ]}

def loading():
    return {"objects": [
        obj("LoadingManager", [{"type": "Loading"}]),
        obj("Main Camera", [{"type": "Camera", "background": [0.03, 0.07, 0.15, 1]}], position=[0, 1, -10]),
        obj("LoadingMusic", [{"type": "AudioSource", "clip": "loading_music", "loop": True, "playOnAwake": True,
                              "volume": 0.5}]),
        obj("Canvas", [{"type": "Canvas"}, rt_full()], [
            obj("LoadingScreen", prefab="menu_loading_screen", children=[
                label("Tip", 960, 220, 1500, 60, "Tip: the menu remembers the car you chose.", 38, GREY)]),
        ]),
    ]}
