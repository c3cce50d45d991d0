#!/usr/bin/env python3
"""Checks the include graph between source folders: no cycle between folders, and each layer
includes only the layers below it. Exits non-zero, naming the include, when either fails."""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
# Which folders each layer may include (besides itself). Game folders see each other, but no cycle.
GAME = {"state", "level", "rules", "world", "frontend", "ads"}
ALLOWED = {
    "platform": {"platform"},
    "render": {"platform", "render"},
    "app": {"platform", "app"} | GAME,
    "desktop": {"platform", "render", "app", "desktop"} | GAME,
    "web": {"platform", "render", "app", "web"} | GAME,
}
for g in GAME:
    ALLOWED[g] = {"platform"} | GAME

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    rel = os.path.relpath(path, ROOT).split(os.sep)
    return rel[0]


def main():
    edges = {}
    errors = []
    for dirpath, _, files in os.walk(ROOT):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            src = folder_of(path)
            with open(path, encoding="utf-8") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    dst = m.group(1).split("/")[0]
                    if not os.path.isdir(os.path.join(ROOT, dst)):
                        continue
                    if dst not in ALLOWED.get(src, {src}):
                        errors.append(f"{os.path.relpath(path, ROOT)}:{lineno}: {src} may not include {m.group(1)}")
                    if dst != src:
                        edges.setdefault(src, {}).setdefault(dst, f"{os.path.relpath(path, ROOT)}:{lineno}")
    # Cycles between folders: depth-first search over the folder graph.
    state = {}

    def visit(node, stack):
        state[node] = 1
        for nxt, where in edges.get(node, {}).items():
            if state.get(nxt) == 1:
                cycle = stack[stack.index(nxt):] + [nxt] if nxt in stack else [node, nxt]
                errors.append("folder cycle: " + " -> ".join(cycle) + f" (closed at {where})")
            elif not state.get(nxt):
                visit(nxt, stack + [nxt])
        state[node] = 2

    for node in sorted(edges):
        if not state.get(node):
            visit(node, [node])
    for e in errors:
        print(e)
    if errors:
        return 1
    print("layers: ok,", sum(len(v) for v in edges.values()), "folder edges, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
