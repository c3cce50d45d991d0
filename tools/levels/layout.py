"""Where the school-driving scene puts the levels: read from its main file, so that the city and the
routes are laid out round the scene's start points, level objects and finish points.

The town is a grid: an avenue (north-south, two lanes) through each column of start points, with
the start points in its northbound lane, and one more avenue on each side; a cross street 36 m
ahead of each row of start points, and one more beyond the first and the last row.
"""

import json
import os

ASSETS = os.environ.get("STOPLINE_ASSETS", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets"))
SCENE = os.path.join(ASSETS, "scenes", "school_car_driving.json")

LANE = 2.2  # lane centre from the road's centre line
CROSSING_AHEAD = 36.0  # from a start point to the centre of the crossing ahead


def _load():
    with open(SCENE) as f:
        scene = json.load(f)
    roots = {o["name"]: o for o in scene["objects"]}

    def pos(o):
        p = o.get("position", [0, 0, 0])
        return (float(p[0]), float(p[2]))

    levels = [pos(o) for o in roots["Levels"]["children"]]
    finish = []
    for o in roots["Levels"]["children"]:
        f = next(c for c in o.get("children", []) if c["name"] == "Finish")
        finish.append(pos(f)[1])
    starts = {c["name"]: pos(c) for c in roots["StartPoints"]["children"]}
    school_starts = [starts["startpos_%d" % i] for i in range(len(levels))]
    parking_starts = [starts["position_parking_%d" % i] for i in range(20)]
    return levels, finish, school_starts, parking_starts


LEVELS, FINISH_LOCAL_Z, SCHOOL_STARTS, PARKING_STARTS = _load()

_cols = sorted({x for x, _ in LEVELS})
_rows = sorted({z for _, z in LEVELS})
COLUMN_STEP = _cols[1] - _cols[0]
ROW_STEP = _rows[1] - _rows[0]

# Avenue centre lines (x): the level columns' avenues and one more on each side.
AV = [_cols[0] - COLUMN_STEP - LANE] + [x - LANE for x in _cols] + [_cols[-1] + COLUMN_STEP - LANE]
# Cross street centre lines (z): the crossing ahead of each row, one before the first, one after the last.
CS = [_rows[0] + CROSSING_AHEAD - ROW_STEP] + [z + CROSSING_AHEAD for z in _rows] + [_rows[-1] + CROSSING_AHEAD + ROW_STEP]


def level_origin(i):
    return LEVELS[i]


def column(i):
    """The avenue index of level i's start."""
    return _cols.index(LEVELS[i][0]) + 1


def row(i):
    """The cross street index of the first crossing ahead of level i's start."""
    return _rows.index(LEVELS[i][1]) + 1


def finish_z(i):
    return LEVELS[i][1] + FINISH_LOCAL_Z[i]


def check():
    for i, (s, o) in enumerate(zip(SCHOOL_STARTS, LEVELS)):
        assert abs(s[0] - o[0]) < 1e-6 and abs(s[1] - o[1]) < 1e-6, "level %d starts away from its level object" % i
