// The game in a web page: a WebGL 2 canvas, the pointer, touch, keyboard, focus and visibility events
// of the page (emscripten's html5.h), and the player's data in the browser's IndexedDB.
//
// The page (src/web/page/index.html) keeps the canvas at 16:9 in the middle of the window, so the
// whole canvas is the reference screen. Each touch is its own pointer (the wheel and the pedal are held
// together); the mouse is pointer 0. What a pointer, a key or a pause does is the InputHost's, which
// the desktop window shares; this file maps the page's events to it. A hidden tab or a page that lost
// focus is the game's application pause, as on the desktop, so the app-open ad rule works on return.
// Web addresses (http and https only) open in a new tab.
//
// Text fields on a touch screen: a tap on a field focuses the page's hidden <input>, so the phone's
// own keyboard opens; what is typed there is the field's text, Enter keeps it, Escape drops it, and
// the keyboard closing (the input's blur) keeps it too, as a tap elsewhere does.
//
// Render scale: the 3D view is drawn at a fraction (0.5 to 1) of the canvas's pixels and stretched to
// it; the interface is drawn over it at the full resolution, so its text stays sharp. The page's
// address chooses it (?scale=0.75); otherwise the game starts at 1 and steps down by 0.25 while the
// frames of the last few seconds came slower than 25 a second (a slow phone; a phone saving its battery
// at 30 a second is left alone). It never steps back up by itself: at the display's rate the frame
// time cannot show there is room to spare.
//
// Storage: /data is an IndexedDB-backed folder (IDBFS), read once before the game starts. The
// preference store writes its files there (temporary file and rename, in the page's memory) and each
// write is then copied to IndexedDB, which the browser does asynchronously. So in the browser a change
// reaches the store's files within a second as on disk, and save() returns with the files written, but
// the copy to IndexedDB completes a moment later (normally milliseconds): a tab closed or a browser
// killed in between loses that last write. Hiding the tab and leaving the page ask for one last write
// and copy. A damaged copy is set aside with one message, as on the desktop.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/input/input.h"
#include "platform/physics/physics_components.h"
#include "platform/replay/run_recorder.h"
#include "platform/scene/engine.h"
#include "platform/services/consent_form.h"
#include "platform/services/pref_store.h"
#include "platform/ui/ui_components.h"
#include "render/gpu.h"
#include "render/image_recipes.h"
#include "render/input_host.h"
#include "render/scene_renderer.h"
#include "render/sound_recipes.h"
#include "render/texture_cache.h"
#include "render/ui_renderer.h"
#include "web/web_audio.h"

namespace stopline::web {

using desktop::AdOverlays;
using desktop::HostEvent;
using desktop::InputHost;
using desktop::RenderTarget;
using desktop::SceneRenderer;
using desktop::TextureCache;
using desktop::UiRenderer;

namespace {

constexpr const char* kCanvas = "#canvas";

// A key of the page's keyboard events as the input system names keys.
std::string keyName(const EmscriptenKeyboardEvent& e) {
    std::string k = e.key;
    if (k == "ArrowLeft") return "Left";
    if (k == "ArrowRight") return "Right";
    if (k == "ArrowUp") return "Up";
    if (k == "ArrowDown") return "Down";
    if (k == " " || k == "Spacebar") return "Space";
    if (k == "Enter") return "Return";
    return k;
}

class WebGame {
public:
    bool start(std::string& error);
    void frame();

    // ---- events
    void pointer(const HostEvent& e);
    void key(const EmscriptenKeyboardEvent& e, bool down);
    void setPaused(bool paused);
    void flushForExit();
    std::string describe(const std::string& object);
    // The page's hidden input (the phone's keyboard): its text now, and its end.
    void nativeFieldText(const std::string& text) {
        if (engine_) host_.editorText(*engine_, text);
    }
    void nativeFieldDone(bool keep) {
        if (engine_ && host_.typingInEditor()) host_.endTyping(*engine_, keep);
    }
    bool nativeField() const { return host_.typingInEditor(); }
    bool openUrl(const std::string& url) { return engine_ && engine_->openUrl(url); }

private:
    Input* input() { return engine_ ? engine_->system<Input>() : nullptr; }
    void resize();
    void chooseRenderScale(double frameMs);
    std::string clipReport();

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl_ = 0;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<RenderTarget> target_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<TextureCache> textures_;
    // The player's pointers, keys and typing, shared with the desktop's front end. The page runs no
    // frames while paused, so what comes meanwhile is dropped.
    InputHost host_{InputHost::Rules{.mousePressEndsTouch = false, .pausedDropsPresses = true}};
    AdOverlays& overlays_ = host_.overlays();
    WebAudio audio_;
    int cssW_ = 1280, cssH_ = 720, drawW_ = 1280, drawH_ = 720;
    double lastMs_ = 0;
    double audioMs_ = 0, drawMs_ = 0;  // the last frame's sound and drawing, wall-clock milliseconds
    long frames_ = 0;
    // The 3D view's share of the canvas's pixels; fixed when the page's address gives it.
    double renderScale_ = 1.0;
    bool scaleFixed_ = false;
    double slowSum_ = 0;
    int slowFrames_ = 0;
    int sceneW_ = 1280, sceneH_ = 720;
};

constexpr double kLowestScale = 0.5, kScaleStep = 0.25;
constexpr int kScaleWindow = 120;          // frames measured before a step down
constexpr double kSlowFrameMs = 1000.0 / 25;

WebGame gGame;

bool WebGame::start(std::string& error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;  // the scaled blit to the page's framebuffer needs it single-sampled
    attrs.preserveDrawingBuffer = EM_TRUE;  // the picture can be read back after the frame (tests)
    gl_ = emscripten_webgl_create_context(kCanvas, &attrs);
    if (gl_ <= 0) {
        error = "this browser gives no WebGL 2 context";
        return false;
    }
    emscripten_webgl_make_context_current(gl_);
    target_ = std::make_unique<RenderTarget>();
    scene_ = std::make_unique<SceneRenderer>();
    ui_ = std::make_unique<UiRenderer>();
    textures_ = std::make_unique<TextureCache>();
    if (!scene_->init(error) || !ui_->init(error)) return false;
    host_.setDrawnControls(&ui_->hits());
    host_.setHooks({// The in-level pause, by name (the front end knows no game type), recorded for a replay.
                    [](Engine& e) {
                        if (Input* in = e.system<Input>()) in->callOperation("panels_Functions", "pause");
                    },
                    [](const InputField& field, int pointer) {
                        if (pointer == 0) return false;
                        // A finger: the phone's own keyboard, through the page's hidden input (focused
                        // inside the touch's event, as phones require).
                        EM_ASM({ if (Module.openKeyboard) Module.openKeyboard(UTF8ToString($0), $1); },
                               field.text().c_str(), field.characterLimit);
                        return true;
                    },
                    [](bool inEditor) {
                        if (inEditor) EM_ASM({ if (Module.closeKeyboard) Module.closeKeyboard(); });  // its blur finds no field to end
                    }});

    EngineConfig c;
    c.assetsDir = "/game/assets";
    c.dataDir = "/data/stopline";
    c.seed = static_cast<uint32_t>(emscripten_random() * 4294967295.0);
    c.fixedFrameTime = 1.0 / 60;
    engine_ = std::make_unique<Engine>(c);
    engine_->urlOpener = [](const std::string& url) {
        if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return;
        EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
    };
    if (!engine_->loadAssets(error)) return false;
    if (engine_->buildOrder().empty()) {
        error = "the build order lists no scenes";
        return false;
    }
    if (!engine_->loadSceneNow(0, error)) return false;
    const double asked = EM_ASM_DOUBLE({ return Number(Module.renderScale) || 0; });
    if (asked > 0) {
        renderScale_ = std::clamp(asked, kLowestScale, 1.0);
        scaleFixed_ = true;
    }
    std::string why;
    if (!audio_.open(why)) std::fprintf(stderr, "stopline: no sound (%s); playing silently\n", why.c_str());
    lastMs_ = emscripten_get_now();
    return true;
}

void WebGame::resize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    cssW_ = std::max(1, static_cast<int>(std::lround(w)));
    cssH_ = std::max(1, static_cast<int>(std::lround(h)));
    double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, 2.0);
    int dw = std::max(1, static_cast<int>(std::lround(w * ratio))), dh = std::max(1, static_cast<int>(std::lround(h * ratio)));
    if (dw != drawW_ || dh != drawH_ || frames_ == 0) {
        drawW_ = dw;
        drawH_ = dh;
        emscripten_set_canvas_element_size(kCanvas, drawW_, drawH_);
    }
    if (engine_) host_.setViewSize(*engine_, static_cast<float>(cssW_), static_cast<float>(cssH_));
    sceneW_ = std::max(1, static_cast<int>(std::lround(drawW_ * renderScale_)));
    sceneH_ = std::max(1, static_cast<int>(std::lround(drawH_ * renderScale_)));
}

void WebGame::chooseRenderScale(double frameMs) {
    if (scaleFixed_ || renderScale_ <= kLowestScale || frames_ < 30) return;  // the first frames load things
    slowSum_ += std::min(frameMs, 200.0);
    if (++slowFrames_ < kScaleWindow) return;
    const double mean = slowSum_ / slowFrames_;
    slowSum_ = 0;
    slowFrames_ = 0;
    if (mean > kSlowFrameMs) {
        renderScale_ = std::max(kLowestScale, renderScale_ - kScaleStep);
        std::printf("stopline: frames took %.0f ms: the 3D view is drawn at %.0f%% now\n", mean, renderScale_ * 100);
    }
}

void WebGame::frame() {
    double now = emscripten_get_now();
    double dt = (now - lastMs_) / 1000.0;
    lastMs_ = now;
    if (host_.paused() || !engine_) return;
    chooseRenderScale(dt * 1000.0);
    resize();
    // A stall (a tab in the background, a slow phone) must not throw the game far ahead.
    engine_->runFrame(std::clamp(dt, 0.0, 0.1));
    overlays_.update(*engine_);
    double a0 = emscripten_get_now();
    audio_.update(*engine_);
    audioMs_ = emscripten_get_now() - a0;
    host_.updatePressedLook(*engine_);
    host_.interaction().caretTime = now / 1000.0;

    double t0 = emscripten_get_now();
    // The 3D view at the render scale, stretched to the canvas; the interface over it at full size.
    target_->resize(sceneW_, sceneH_);
    target_->bind();
    if (textures_->interfaceHidesWorld(*engine_)) {  // an opaque interface image covers the whole view
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        scene_->setAntiAliasing(desktop::antiAliasingSetting(*engine_));
        scene_->draw(*engine_, sceneW_, sceneH_, *textures_);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_->framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, drawW_, drawH_, GL_COLOR_BUFFER_BIT,
                      sceneW_ == drawW_ && sceneH_ == drawH_ ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ui_->draw(*engine_, glm::ivec4(0, 0, drawW_, drawH_), *textures_, host_.interaction(), overlays_, {drawW_, drawH_});
    double drawMs = emscripten_get_now() - t0;
    drawMs_ = drawMs;
    ++frames_;
    // The page shows its progress until the first frame, and tests read these.
    EM_ASM({ if (Module.onGameFrame) Module.onGameFrame($0, $1, $2); }, static_cast<double>(frames_), drawMs,
           engine_->time());
    if (engine_->quitRequested()) {
        engine_->prefs().save();
        emscripten_cancel_main_loop();
    }
}

void WebGame::pointer(const HostEvent& e) {
    if (!engine_) return;
    if (e.kind == HostEvent::Kind::PointerDown && input() && !host_.paused()) audio_.resume();
    host_.handle(*engine_, e);
}

void WebGame::key(const EmscriptenKeyboardEvent& e, bool down) {
    if (!engine_ || !input() || host_.paused()) return;
    audio_.resume();
    host_.handle(*engine_, HostEvent::key(keyName(e), down, e.repeat));
    // A key that types a character (one, or one beyond ASCII) types it into a field that has the keys.
    const std::string typed = e.key;
    if (down && host_.typing() && !typed.empty() && typed.size() <= 4 && !e.ctrlKey && !e.metaKey &&
        (static_cast<unsigned char>(typed[0]) >= 0x80 || typed.size() == 1))
        host_.handle(*engine_, HostEvent::typed(typed));
}

void WebGame::setPaused(bool paused) {
    // Recorded (by the host): a replay pauses where the tab was hidden.
    if (!engine_ || !host_.handle(*engine_, HostEvent::focus(!paused))) return;
    audio_.setPaused(paused);
    lastMs_ = emscripten_get_now();
}

// What the page's tests read: the scene, the frame count, the coin balance, whether a modal overlay
// is up (and where its button is: the ad's close button, the consent form's "Consent"), and where an active object of that name or path is, in the
// canvas's CSS pixels (x, y from the top left, w, h).
std::string WebGame::describe(const std::string& object) {
    if (!engine_) return "{}";
    auto cssRect = [&](glm::vec2 lo, glm::vec2 hi) {
        char b[128];
        float sx = static_cast<float>(cssW_) / Input::kReferenceWidth, sy = static_cast<float>(cssH_) / Input::kReferenceHeight;
        std::snprintf(b, sizeof b, "[%.1f,%.1f,%.1f,%.1f]", lo.x * sx, (Input::kReferenceHeight - hi.y) * sy,
                      (hi.x - lo.x) * sx, (hi.y - lo.y) * sy);
        return std::string(b);
    };
    std::string out = "{\"scene\":\"" + engine_->activeSceneName() + "\",\"frames\":" + std::to_string(frames_) +
                      ",\"coins\":" + std::to_string(engine_->prefs().getInt("coins", 0)) +
                      ",\"time\":" + std::to_string(engine_->time()) + ",\"drawMs\":" + std::to_string(drawMs_) +
                      ",\"audioMs\":" + std::to_string(audioMs_) + ",\"paused\":" + (host_.paused() ? "true" : "false") +
                      ",\"modal\":" + (overlays_.modal() ? "true" : "false") +
                      ",\"renderScale\":" + std::to_string(renderScale_) + ",\"sceneSize\":[" + std::to_string(sceneW_) +
                      "," + std::to_string(sceneH_) + "],\"canvasSize\":[" + std::to_string(drawW_) + "," +
                      std::to_string(drawH_) + "],\"nativeField\":" + (nativeField() ? "true" : "false");
    if (overlays_.modal()) {
        glm::vec2 lo, hi;
        UiRenderer::adCloseButton(lo, hi);
        if (overlays_.consentShownAt() >= 0)  // the consent form's "Consent"
            for (const ConsentFormElement& e : overlays_.consentForm.layout())
                if (e.kind == ConsentFormElement::Kind::Button && e.action == ConsentFormElement::Action::Consent) {
                    lo = e.min;
                    hi = e.max;
                }
        out += ",\"modalButton\":" + cssRect(lo, hi);
    }
    if (object == "?clips") {
        out += ",\"clips\":" + clipReport();
    } else if (object == "?run") {
        // The input the level's run has recorded so far: its last events, as lines.
        std::string list;
        if (RunRecorder* rec = RunRecorder::of(*engine_); rec && rec->recording()) {
            const RunFile run = rec->snapshot();
            const size_t from = run.events.size() > 200 ? run.events.size() - 200 : 0;
            for (size_t i = from; i < run.events.size(); ++i) {
                std::string line;
                for (char c : run.events[i].line) {
                    if (c == '"' || c == '\\') line += '\\';
                    if (static_cast<unsigned char>(c) >= 0x20) line += c;
                }
                list += (list.empty() ? "\"" : ",\"") + line + "\"";
            }
        }
        out += ",\"runEvents\":[" + list + "]";
    } else if (object == "?buttons") {
        // Every button a tap would click now: its path, the operations it calls and where it is.
        std::string list;
        engine_->forEachObject([&](GameObject& o) {
            if (!o.activeInHierarchy()) return;
            Button* b = o.getComponent<Button>();
            if (!b || !b->isActiveAndEnabled() || !b->interactable) return;
            ScreenRect r = Input::screenRect(o);
            if (Input* in = input(); !in || InputHost::buttonAt(*in, (r.min + r.max) * 0.5f) != b) return;  // covered
            std::string ops;
            for (const EventBinding& e : b->onClick) ops += (ops.empty() ? "\"" : ",\"") + e.operation + "\"";
            list += (list.empty() ? "" : ",") + std::string("{\"path\":\"") + o.path() + "\",\"ops\":[" + ops +
                    "],\"rect\":" + cssRect(r.min, r.max) + "}";
        });
        out += ",\"buttons\":[" + list + "]";
    } else if (!object.empty()) {
        GameObject* o = object[0] == '/' ? engine_->findByPath(object) : engine_->findActiveByName(object);
        if (o && o->activeInHierarchy()) {
            ScreenRect r = Input::screenRect(*o);
            out += ",\"rect\":" + cssRect(r.min, r.max);
            if (auto* f = o->getComponent<InputField>()) {
                std::string quoted;
                for (char c : f->text()) {
                    if (c == '"' || c == '\\') quoted += '\\';
                    if (static_cast<unsigned char>(c) >= 0x20) quoted += c;
                }
                out += ",\"text\":\"" + quoted + "\"";
            }
        }
    }
    return out + "}";
}

// The narration the page can speak: how many voice clips have a text to say and how many of them
// have its spoken recording in the page's data (the rest would play as syllables). Voices without a
// text (a child's cry) are made up on the spot, as on the desktop.
std::string WebGame::clipReport() {
    int voices = 0, spoken = 0;
    std::string missing;
    for (const auto& [name, clip] : engine_->assets().clips()) {
        if (desktop::recipeText(clip->recipe, "kind", "") != "voice" || desktop::recipeText(clip->recipe, "text", "").empty())
            continue;
        ++voices;
        if (desktop::voiceRecorded(clip->recipe)) ++spoken;
        else if (missing.empty()) missing = name;
    }
    return "{\"voices\":" + std::to_string(voices) + ",\"spoken\":" + std::to_string(spoken) + ",\"firstMissing\":\"" +
           missing + "\"}";
}

void WebGame::flushForExit() {
    if (engine_) engine_->prefs().save();
}

// ---- the page's events

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    const glm::vec2 at(static_cast<float>(e->targetX), static_cast<float>(e->targetY));
    gGame.pointer(type == EMSCRIPTEN_EVENT_MOUSEDOWN ? HostEvent::pointerDown(0, at)
                  : type == EMSCRIPTEN_EVENT_MOUSEUP ? HostEvent::pointerUp(0, at)
                                                     : HostEvent::pointerMove(0, at));
    return EM_TRUE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const int id = InputHost::fingerPointer(static_cast<uint64_t>(t.identifier));
        const glm::vec2 at(static_cast<float>(t.targetX), static_cast<float>(t.targetY));
        gGame.pointer(type == EMSCRIPTEN_EVENT_TOUCHSTART  ? HostEvent::pointerDown(id, at)
                      : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? HostEvent::pointerMove(id, at)
                                                           : HostEvent::pointerUp(id, at));  // end and cancel
    }
    return EM_TRUE;  // no mouse events made up from the touches
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    if (gGame.nativeField()) return EM_FALSE;  // typed in the page's input: its keys are its own
    gGame.key(*e, type == EMSCRIPTEN_EVENT_KEYDOWN);
    std::string k = e->key;
    // The page must not scroll on the game's keys.
    return k == " " || k.rfind("Arrow", 0) == 0 ? EM_TRUE : EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    gGame.setPaused(e->hidden);
    if (e->hidden) gGame.flushForExit();
    return EM_FALSE;
}

EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void*) {
    gGame.setPaused(type == EMSCRIPTEN_EVENT_BLUR);
    return EM_FALSE;
}

void frameCallback() { gGame.frame(); }

}  // namespace

}  // namespace stopline::web

using namespace stopline::web;

extern "C" {

void stopline_web_start() {
    // Each write of the preference files is copied on to IndexedDB (the page queues overlapping copies).
    stopline::PrefStore::afterWrite() = [] { EM_ASM({ if (Module.syncStorage) Module.syncStorage(); }); };
    std::string error;
    if (!gGame.start(error)) {
        std::fprintf(stderr, "stopline: %s\n", error.c_str());
        EM_ASM({ if (Module.onGameError) Module.onGameError(UTF8ToString($0)); }, error.c_str());
        return;
    }
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
    // The window's own focus only (not captured from its elements: the hidden input's focus is not a pause).
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onFocus);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onFocus);
    emscripten_set_main_loop(frameCallback, 0, EM_FALSE);
}

// The game's state for the page's tests, as JSON (see WebGame::describe).
EMSCRIPTEN_KEEPALIVE const char* stopline_web_describe(const char* object) {
    static std::string text;
    text = gGame.describe(object ? object : "");
    return text.c_str();
}

// The page's hidden input: its text after each change, and its end (Enter or blur keep, Escape drops).
EMSCRIPTEN_KEEPALIVE void stopline_web_field_text(const char* text) { gGame.nativeFieldText(text ? text : ""); }
EMSCRIPTEN_KEEPALIVE void stopline_web_field_done(int keep) { gGame.nativeFieldDone(keep != 0); }

// A web address opened as the game opens one (the ad's and the privacy notice's links): 1 when it
// was opened in a new tab, 0 when it was refused (only http and https are opened).
EMSCRIPTEN_KEEPALIVE int stopline_web_open_url(const char* url) { return gGame.openUrl(url ? url : "") ? 1 : 0; }

// Leaving the page: one last write of the preferences (and its copy to IndexedDB).
EMSCRIPTEN_KEEPALIVE void stopline_web_flush() { gGame.flushForExit(); }

}

// The page has read IndexedDB into /data before main runs (a run dependency of its preRun step).
int main() {
    stopline_web_start();
    return 0;
}
