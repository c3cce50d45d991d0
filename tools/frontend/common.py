import json

def dumps(obj, indent=0, width=140):
    """JSON with small objects and lists on one line, the rest indented."""
    flat = json.dumps(obj, ensure_ascii=False)
    if len(flat) + indent <= width or not isinstance(obj, (dict, list)) or not obj:
        return flat
    pad = ' ' * (indent + 2)
    if isinstance(obj, list) and all(not isinstance(v, (dict, list)) for v in obj):
        # A long list of plain values: packed several to a line.
        lines, cur = [], ""
        for v in obj:
            piece = json.dumps(v, ensure_ascii=False)
            if cur and len(pad) + len(cur) + len(piece) + 2 > width:
                lines.append(pad + cur.rstrip())
                cur = ""
            cur += piece + ", "
        lines.append(pad + cur.rstrip(", "))
        return "[\n" + ",\n".join(l.rstrip(",") for l in lines) + "\n" + " " * indent + "]"
    if isinstance(obj, list):
        items = [pad + dumps(v, indent + 2, width) for v in obj]
        return '[\n' + ',\n'.join(items) + '\n' + ' ' * indent + ']'
    items = []
    for k, v in obj.items():
        key = json.dumps(k) + ': '
        items.append(pad + key + dumps(v, indent + 2, width))
    return '{\n' + ',\n'.join(items) + '\n' + ' ' * indent + '}'

def write(path, obj):
    with open(path, 'w') as f:
        f.write(dumps(obj) + '\n')

# ---------------------------------------------------------------- UI helpers
def rt(cx, cy, w, h):
    """Centre (cx, cy) and size in the parent's rectangle, reference pixels from its bottom left."""
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [cx, cy],
            "sizeDelta": [w, h]}

def rt_full():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}

def obj(name, comps=None, children=None, active=None, id=None, **kw):
    o = {"name": name}
    if id: o["id"] = id
    if active is not None: o["active"] = active
    for k, v in kw.items(): o[k] = v
    if comps: o["components"] = comps
    if children: o["children"] = children
    return o

def img(sprite, color=None, raycast=None, enabled=None):
    c = {"type": "Image", "sprite": sprite}
    if color: c["color"] = color
    if raycast is not None: c["raycastTarget"] = raycast
    if enabled is not None: c["enabled"] = enabled
    return c

def txt(text, size=36, color=None, align=1):
    c = {"type": "Text", "text": text, "fontSize": size}
    c["color"] = color or [1, 1, 1, 1]
    if align != 1: c["alignment"] = align
    return c

def ev(target, comp, op, arg=None, value=None):
    e = {"target": target, "component": comp, "op": op}
    if arg is not None: e["arg"] = arg
    if value is not None: e["value"] = value
    return e

def button(events, interactable=None, enabled=None):
    c = {"type": "Button", "onClick": events}
    if interactable is not None: c["interactable"] = interactable
    if enabled is not None: c["enabled"] = enabled
    return c

def label(name, cx, cy, w, h, text, size=36, color=None, align=1, **kw):
    return obj(name, [rt(cx, cy, w, h), txt(text, size, color, align)], **kw)

def picture(name, cx, cy, w, h, sprite, color=None, raycast=False, **kw):
    return obj(name, [rt(cx, cy, w, h), img(sprite, color, raycast)], **kw)

def text_button(name, cx, cy, w, h, text, events, sprite="menu_ui_button", color=None, size=40, id=None,
                active=None, children=None, interactable=None):
    kids = [label("Label", w / 2, h / 2, w - 20, h - 10, text, size)]
    if children: kids = children + kids
    return obj(name, [rt(cx, cy, w, h), img(sprite, color), button(events, interactable)], kids, active=active, id=id)

def icon_button(name, cx, cy, size, sprite, events, id=None, active=None, color=None):
    return obj(name, [rt(cx, cy, size, size), img(sprite, color), button(events)], active=active, id=id)

def full_panel(name, children, active=None, id=None, sprite=None, color=None, extra=None):
    comps = [rt_full()]
    if sprite: comps.append(img(sprite, color))
    if extra: comps += extra
    return obj(name, comps, children, active=active, id=id)

def switch(hide=(), show=()):
    return {"type": "PanelSwitch", "hideObjects": list(hide), "showObjects": list(show)}

WHITE = [1, 1, 1, 1]
DARK = [0.08, 0.1, 0.14, 0.92]
GREY = [0.7, 0.72, 0.76, 1]
YELLOW = [1, 0.84, 0.2, 1]

def S(name):
    """Sprite names of the front end carry a prefix, so that other asset lists cannot shadow them."""
    return name if name.startswith("menu_") or name.startswith("splash_") else "menu_" + name
