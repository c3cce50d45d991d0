#include "desktop/desktop_backend.h"
#include "desktop/window_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <SDL.h>

#include "level/panels_functions.h"
#include "platform/scene/engine.h"
#include "platform/services/ad_network.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"
#include "platform/ui/ui_components.h"
#include "render/png_writer.h"

namespace stopline::desktop {

namespace {

DesktopBackend* gActive = nullptr;

// Joins every engine while a backend is open; otherwise a system that does nothing, so that headless
// runs of the same program are untouched.
class DesktopSystem : public EngineSystem {
public:
    explicit DesktopSystem(Engine& e) : engine_(e) {
        if (gActive) gActive->attach(e);
    }
    ~DesktopSystem() override {
        if (gActive) gActive->detach(engine_);
    }
    void afterFrame() override {
        if (gActive) gActive->afterFrame(engine_);
    }

private:
    Engine& engine_;
};

[[maybe_unused]] const bool registered = (registerEngineSystem(1000, [](Engine& e) -> std::unique_ptr<EngineSystem> {
                                              if (!gActive || e.config().background) return std::make_unique<EngineSystem>();
                                              return std::make_unique<DesktopSystem>(e);
                                          }),
                                          true);

// The in-level pause of the level's active panel set: a typed call, through input so that a recorded
// run repeats it.
void callPause(Engine& engine) {
    if (Input* in = engine.system<Input>()) in->callRecorded(&panels_Functions::pause, "pause");
}

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The processor time of the calling thread alone: our drawing code and the GL driver's work on it
// (transforming vertices, setting up and sorting triangles), not its drawing threads'.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The target's picture as a PNG, read back a strip at a time and encoded as it comes: no copy of the
// whole picture is made.
bool writePng(const RenderTarget& target, const std::string& file, std::string& error) {
    PngWriter png;
    if (!png.open(file, target.width(), target.height(), error)) return false;
    constexpr int kStripRows = 32;
    std::vector<uint8_t> strip(static_cast<size_t>(target.width()) * 4 * kStripRows);
    for (int top = 0; top < target.height(); top += kStripRows) {
        const int rows = std::min(kStripRows, target.height() - top);
        target.readRows(top, rows, strip.data());
        if (!png.addRows(strip.data(), rows, error)) return false;
    }
    return png.close(error);
}

}  // namespace

// Where the window keeps what it can make again but need not: $XDG_CACHE_HOME/stopline, else
// ~/.cache/stopline (empty when neither is known: nothing kept).
static std::string cacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/stopline";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.cache/stopline";
    return "";
}

DesktopBackend* DesktopBackend::active() { return gActive; }

double DesktopBackend::processorSecondsSinceFirstFrame() const { return processSeconds() - firstFrameCpu_; }

DesktopBackend::~DesktopBackend() {
    if (gActive == this) gActive = nullptr;
    if (gl_) {
        texturesPtr_.reset();
        uiPtr_.reset();
        scenePtr_.reset();
        targetPtr_.reset();
        scaledPtr_.reset();
        SDL_GL_DeleteContext(gl_);
    }
    if (pad_) SDL_GameControllerClose(pad_);
    if (window_) SDL_DestroyWindow(window_);
}

bool DesktopBackend::open(const DesktopOptions& options, bool visible, std::string& error) {
    visible_ = visible;
    antiAliasing_ = options.antiAliasing;
    renderScale_ = options.renderScale;
    shadowRedrawAlways_ = options.shadowRedrawAlways;
    uiPtr_ = std::make_unique<UiRenderer>();  // reads its font while the window is made
    // The window system the player has, never a silent fall-back to one that draws nowhere.
    if (!startVideo(visible, error)) return false;
    markStartup("video");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // Every frame is drawn into the game's own target (with its own depth) and copied to the window
    // after: the window needs no depth of its own, and a picture that is never shown no second buffer.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, visible ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (visible && options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Stopline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window_) {
        error = SDL_GetError();
        return false;
    }
    markStartup("window");
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    markStartup("context");
    SDL_GL_SetSwapInterval(visible ? 1 : 0);
    // The linked shader programs of the last run, so that a second start compiles none (gpu.h).
    if (const std::string dir = cacheDir(); !dir.empty()) ShaderProgram::keepBinariesIn(dir + "/programs");
    targetPtr_ = std::make_unique<RenderTarget>();
    scenePtr_ = std::make_unique<SceneRenderer>();
    texturesPtr_ = std::make_unique<TextureCache>();
    if (!scenePtr_->init(error) || !uiPtr_->init(error)) return false;
    scenePtr_->setShadowRedrawAlways(shadowRedrawAlways_);
    scenePtr_->setFullDetail(options.fullDetail);
    scenePtr_->setFullShading(options.fullShading);
    markStartup("renderers");
    if (visible) {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        updateLetterbox();
    } else {
        drawW_ = options.width;
        drawH_ = options.height;
        updateLetterbox();
    }
    host_.setDrawnControls(&uiPtr_->hits());
    host_.setHooks({callPause, [](const InputField&, int) {
                        SDL_StartTextInput();
                        return false;  // typed through SDL's text events
                    },
                    [](bool) { SDL_StopTextInput(); }});
    gActive = this;
    return true;
}

void DesktopBackend::openAudio() {
    std::string error;
    if (!mixer_.open(error)) std::fprintf(stderr, "stopline: no sound (%s); playing silently\n", error.c_str());
}

void DesktopBackend::attach(Engine& engine) {
    if (!drewAny_) markStartup("engine");
    engine_ = &engine;
    if (texturesPtr_) texturesPtr_->clear();
    mixer_.clearClips();
    host_.reset();
    host_.overlays().unattended = captureArmed_;
    host_.overlays().closeAds = captureArmed_ && !scripted_;
    // With a player at the screen the consent form waits for their answer.
    engine.adNetwork().setConsentFormInteractive(!captureArmed_);
}

void DesktopBackend::detach(Engine& engine) {
    if (engine_ != &engine) return;
    // A scenario without --at: its last drawn frame is the picture.
    if (captureArmed_ && !captured_ && drewAny_) captured_ = true;  // nothing is drawn into the target after
    mixer_.stopAll();
    engine_ = nullptr;
}

void DesktopBackend::updateLetterbox() {
    int ww = drawW_, wh = drawH_;
    if (visible_ && window_) {
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    }
    // The interface keeps its 16:9 shape in the middle of the window; the 3D view fills the window.
    auto box = [](int w, int h) {
        double target = 16.0 / 9.0;
        double vw = w, vh = h;
        if (static_cast<double>(w) / std::max(1, h) > target) vw = h * target;
        else vh = w / target;
        return glm::dvec4((w - vw) / 2, (h - vh) / 2, vw, vh);
    };
    glm::dvec4 px = box(drawW_, drawH_);
    uiViewport_ = glm::ivec4(std::lround(px.x), std::lround(px.y), std::lround(px.z), std::lround(px.w));
    inputBox_ = glm::vec4(box(ww, wh));
}

void DesktopBackend::drawFrame(Engine& engine) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    target().resize(std::max(1, drawW_), std::max(1, drawH_));
    target().bind();
    if (!drewAny_) markStartup("level");
    auto t0 = Clock::now();
    const double cpu0 = threadSeconds();
    // Where an opaque interface image covers the whole window the 3D view cannot show: not drawn.
    const bool covered = uiViewport_ == glm::ivec4(0, 0, target().width(), target().height()) &&
                         texturesPtr_->interfaceHidesWorld(engine);
    if (covered) {
        lastStats_ = FrameStats{};  // the interface is the whole picture: it clears the target itself
    } else {
        texturesPtr_->prepareScene(engine);
        if (!drewAny_) markStartup("textures");
        scenePtr_->setAntiAliasing(antiAliasing_ >= 0 ? antiAliasing_ == 1 : antiAliasingSetting(engine));
        scenePtr_->setSampleCounting(countSamples_);
        const double scale = renderScale_ > 0 ? renderScale_ : renderScaleSetting(engine);
        if (scale < 1) {
            if (!scaledPtr_) scaledPtr_ = std::make_unique<RenderTarget>();
            lastStats_ = scenePtr_->drawScaled(engine, target().width(), target().height(), scale, *scaledPtr_, target().framebuffer(),
                                               *texturesPtr_);
        } else {
            lastStats_ = scenePtr_->draw(engine, target().width(), target().height(), *texturesPtr_);
        }
    }
    if (!drewAny_) markStartup("3D view");  // its commands given; the driver may still be drawing
    if (phaseTiming_) glFinish();
    auto t1 = Clock::now();
    const double sceneCpuMs = (threadSeconds() - cpu0) * 1000;
    uiPtr_->draw(engine, uiViewport_, *texturesPtr_, host_.interaction(), host_.overlays(), {target().width(), target().height()}, covered);
    if (!drewAny_) markStartup("interface");
    if (phaseTiming_) {
        glFinish();
        sceneMs_.push_back(ms(t0, t1));
        uiMs_.push_back(ms(t1, Clock::now()));
    }
    if (frameTiming_) {
        glFinish();
        double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
        if (firstFrameAt_ == 0) firstFrameAt_ = now, firstFrameCpu_ = processSeconds(), markStartup("first frame");
        else {
            const double scale = covered ? 0 : renderScale_ > 0 ? renderScale_ : renderScaleSetting(engine);
            const glm::ivec2 view = scaledViewSize(target().width(), target().height(), std::min(scale, 1.0));
            frames_.push_back({(now - lastFrameAt_) * 1000, ms(t0, t1), lastStats_.drawCalls, lastStats_.triangles,
                               lastStats_.opaqueSamples, lastStats_.otherSamples,
                               covered ? 0 : static_cast<long long>(view.x) * view.y, lastStats_.shadowTexels});
            frames_.back().split = lastStats_.split;
            frames_.back().sceneCpuMs = sceneCpuMs;
        }
        lastFrameAt_ = now;
    }
    if (visible_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target().framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, target().width(), target().height(), 0, 0, drawW_, drawH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

void DesktopBackend::afterFrame(Engine& engine) {
    if (&engine != engine_) return;
    host_.overlays().update(engine);
    // The pressed look: the button under a held pointer.
    host_.updatePressedLook(engine);
    host_.interaction().caretTime = SDL_GetTicks() / 1000.0;
    if (captureArmed_) {
        if (captured_) return;
        if (captureAt_ >= 0 && engine.time() + 1e-9 < captureAt_) return;
        drawFrame(engine);
        drewAny_ = true;
        if (captureAt_ >= 0) captured_ = true;  // the target keeps the picture: nothing is drawn into it after
        return;
    }
    mixer_.update(engine);
    if (engine.keepAwake() != keptAwake_) {
        keptAwake_ = engine.keepAwake();
        if (keptAwake_) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
    if (paced_) return;  // drawn once per display frame, between the last two engine frames
    drawFrame(engine);
    drewAny_ = true;
    takeShotIfAsked();
}

void DesktopBackend::drawBlended(Engine& engine, double blend, PoseBlend* poses) {
    if (&engine != engine_) return;
    if (poses && !poses->empty() && blend < 1.0) poses->apply(engine, blend);
    drawFrame(engine);
    if (poses) poses->restore(engine);
    drewAny_ = true;
    takeShotIfAsked();
}

void DesktopBackend::takeShotIfAsked() {
    if (!shotPending_) return;
    shotPending_ = false;
    std::string file = "stopline-" + std::to_string(++shotsTaken_) + ".png", error;
    if (writePng(target(), file, error))
        std::printf("stopline: saved %s\n", file.c_str());
    else
        std::fprintf(stderr, "stopline: %s could not be written (%s)\n", file.c_str(), error.c_str());
    std::fflush(stdout);
}

bool DesktopBackend::writeCapture(const std::string& file, std::string& error) {
    if (!captured_) {
        error = "no frame was drawn";
        return false;
    }
    // Nothing is drawn after the picture: the renderers' textures, meshes and shadow maps go before
    // it is read back and encoded, so that the encoder reuses their memory instead of adding its own on top.
    if (gl_ && !engine_) {
        texturesPtr_->clear();
        scenePtr_ = std::make_unique<SceneRenderer>();
    }
    return writePng(target(), file, error);
}

void DesktopBackend::present() {
    if (!window_ || !visible_) return;
    auto t0 = std::chrono::steady_clock::now();
    SDL_GL_SwapWindow(window_);
    if (phaseTiming_) {
        glFinish();
        presentMs_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
}

std::string DesktopBackend::phaseReport() const {
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    char buf[160];
    std::snprintf(buf, sizeof buf, "3D view %.2f ms, interface %.2f ms, present %.2f ms (medians)", median(sceneMs_),
                  median(uiMs_), median(presentMs_));
    return buf;
}

// ------------------------------------------------------------------------------------------ input

bool DesktopBackend::pumpEvents(Engine& engine, const FramePacer::Plan& plan, uint32_t fromMs, uint32_t toMs, PacedInput& queue) {
    updateLetterbox();
    host_.setViewSize(engine, inputBox_.z, inputBox_.w);
    SDL_Event e;
    bool open = true;
    const double span = toMs > fromMs ? static_cast<double>(toMs - fromMs) : 0.0;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            open = false;
            continue;
        }
        // Where in this display frame the event was made, on SDL's millisecond clock.
        double fraction = 1.0;
        if (span > 0 && e.common.timestamp >= fromMs) fraction = std::min(1.0, (e.common.timestamp - fromMs) / span);
        queue.push(FramePacer::clockAt(plan, fraction), [this, &engine, e] { handleEvent(engine, e); });
    }
    queue.push(plan.clockTo, [this, &engine] { pollGamepad(engine); });
    return open;
}

void DesktopBackend::handleEvent(Engine& engine, const SDL_Event& e) {
    Input* in = engine.system<Input>();
    // Window points to input pixels: within the interface's box.
    auto inBox = [&](float x, float y) { return glm::vec2(x - inputBox_.x, y - inputBox_.y); };
    switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) host_.handle(engine, HostEvent::focus(false));
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) host_.handle(engine, HostEvent::focus(true));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // A touch screen: each finger is its own pointer, so the wheel and the pedal can be held
            // together. SDL's mouse events made from touches are ignored. SDL gives the place as a
            // fraction of the window.
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            const int id = InputHost::fingerPointer(static_cast<uint64_t>(e.tfinger.fingerId));
            const glm::vec2 at = inBox(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
            host_.handle(engine, e.type == SDL_FINGERDOWN     ? HostEvent::pointerDown(id, at)
                                 : e.type == SDL_FINGERMOTION ? HostEvent::pointerMove(id, at)
                                                              : HostEvent::pointerUp(id, at));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
            const glm::vec2 at = inBox(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            host_.handle(engine, e.type == SDL_MOUSEBUTTONDOWN ? HostEvent::pointerDown(0, at) : HostEvent::pointerUp(0, at));
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            host_.handle(engine, HostEvent::pointerMove(0, inBox(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))));
            break;
        case SDL_TEXTINPUT:
            host_.handle(engine, HostEvent::typed(e.text.text));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            SDL_Keycode k = e.key.keysym.sym;
            if (down && k == SDLK_F12) {
                shotPending_ = true;
                break;
            }
            if (down && k == SDLK_F11) {
                bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                break;
            }
            host_.handle(engine, HostEvent::key(SDL_GetKeyName(k), down, e.key.repeat != 0));
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            const char* key = nullptr;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: key = "Left"; break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: key = "Right"; break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP: key = "Up"; break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: key = "Down"; break;
                case SDL_CONTROLLER_BUTTON_A: key = "Space"; break;
                case SDL_CONTROLLER_BUTTON_START:
                    if (down) callPause(engine);
                    break;
                default: break;
            }
            if (key && in) in->key(key, down);
            break;
        }
        default: break;
    }
}

void DesktopBackend::pollGamepad(Engine& engine) {
    if (!pad_) return;
    auto axis = [&](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(pad_, a) / 32767.0f; };
    const float dead = 0.15f;
    float steer = axis(SDL_CONTROLLER_AXIS_LEFTX);
    float gas = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), brake = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    if (std::abs(steer) < dead) steer = 0;
    if (gas < dead) gas = 0;
    if (brake < dead) brake = 0;
    bool active = steer != 0 || gas != 0 || brake != 0;
    if (!active && !padDriving_) return;
    // The sticks and triggers are analogue: the input system adds them to the keys' drive.
    if (Input* in = engine.system<Input>()) in->analogDrive(steer, gas, brake);
    padDriving_ = active;
}

}  // namespace stopline::desktop
