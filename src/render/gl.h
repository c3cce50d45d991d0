#pragma once
// The OpenGL entry points: OpenGL 3.3 core on the desktop (Mesa's libGL exports them directly, so no
// loader is needed), OpenGL ES 3.0 in the browser (WebGL 2). The renderer keeps to what both have;
// the few differences go through the helpers below, decided once the context exists.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif

namespace stopline::desktop {

// Whether the current context is OpenGL ES (WebGL 2 in the browser). Asked of the context once.
bool glIsEs();
// The shaders' first lines: "#version 330 core" on the desktop, "#version 300 es" and default
// precisions on ES. ShaderProgram::build puts it in place of each source's own version line.
const char* glslHeader();
// Whether the context draws on the processor (Mesa's llvmpipe or softpipe, SwiftShader), where every
// shaded pixel costs processor time. Asked of the context once.
bool glIsSoftware();

}  // namespace stopline::desktop
