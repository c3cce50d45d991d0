#!/usr/bin/env python3
"""Every shader of the renderer compiles as OpenGL ES 3.0 (WebGL 2) with the header the renderer puts
in place of its version line, checked by glslangValidator. The shaders are the raw strings of
src/render that start with a #version line; a name ending in VS is a vertex shader, FS a fragment one.
A shader with #ifdef/#ifndef NAME is compiled with NAME defined too."""
import os
import re
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
render = os.path.join(root, "src", "render")
gpu = open(os.path.join(render, "gpu.cpp")).read()
# The ES header as the renderer writes it: the string literals after `#version 300 es`.
m = re.search(r'return "#version 300 es\\n"((?:\s*"[^"]*")*)\s*;', gpu)
if not m:
    print("FAIL: the ES header was not found in src/render/gpu.cpp")
    sys.exit(1)
header = "#version 300 es\n" + "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1))).replace("\\n", "\n")

shaders = []
for name in sorted(os.listdir(render)):
    if not name.endswith(".cpp"):
        continue
    text = open(os.path.join(render, name)).read()
    for var, body in re.findall(r'const char\* (k\w+) = R"\((#version[^\n]*\n.*?)\)";', text, re.S):
        stage = "vert" if var.endswith("VS") else "frag" if var.endswith("FS") else None
        if stage:
            rest = body.split("\n", 1)[1]
            shaders.append((name, var, stage, header + rest))
            # A shader built with defines (the defines go right after the header): each one too.
            for define in sorted(set(re.findall(r"^#if(?:n?def)\s+(\w+)", rest, re.M))):
                shaders.append((name, f"{var}_{define}", stage, header + f"#define {define}\n" + rest))

passed = failed = 0
with tempfile.TemporaryDirectory() as work:
    for name, var, stage, source in shaders:
        path = os.path.join(work, f"{var}.{stage}")
        with open(path, "w") as f:
            f.write(source)
        r = subprocess.run(["glslangValidator", path], capture_output=True, text=True)
        if r.returncode == 0:
            passed += 1
        else:
            failed += 1
            print(f"FAIL {name} {var}:\n{r.stdout}{r.stderr}")
if len(shaders) < 2:
    print("FAIL: no shaders found in src/render")
    failed += 1
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
