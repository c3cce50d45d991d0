#pragma once
// The desktop backend: an SDL window with an OpenGL 3.3 context, the renderers, the sound mixer and the
// player's input. While one exists, every engine made in the process (but one computing aside) gets a
// system that draws and plays at step 6 of its frame (so the scenario runner's engines are drawn too,
// for screenshots). In play the window runs a fixed step instead (setPaced): the engine's frames come
// in whole 1/60 s steps, the player's input is queued for the step it was made before, and the picture
// is drawn once per display frame between the last two steps (drawBlended).
//
// The player's controls: the mouse or the fingers of a touch screen (each its own pointer, several at
// once) on the interface and the on-screen drive controls; arrows or WASD steer and drive, space brakes
// (through the input system); Esc calls the level's pause (panels_Functions.pause, through
// Input::callOperation) or leaves a text field; F11 toggles full screen; F12 saves the
// next frame as stopline-N.png in the working directory. A game controller: the left stick steers, the
// triggers drive and brake, the pad's arrows and A act as the keys, Start pauses. Losing the window's
// focus pauses the application (Engine::applicationPause), regaining it resumes. The pointers, keys,
// typing and the pause go through the InputHost the web page's front end uses too.
#include <memory>
#include <string>
#include <vector>

#include "desktop/audio_mixer.h"
#include "platform/scene/frame_pacer.h"
#include "platform/scene/pose_blend.h"
#include "desktop/desktop_options.h"
#include "render/gpu.h"
#include "render/input_host.h"
#include "render/scene_renderer.h"
#include "render/texture_cache.h"
#include "render/ui_renderer.h"

struct SDL_Window;
union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace stopline {
class Engine;
}

namespace stopline::desktop {

class DesktopBackend {
public:
    ~DesktopBackend();
    static DesktopBackend* active();

    // Opens the window (hidden for screenshots) and the GL context; false with the reason.
    bool open(const DesktopOptions& options, bool visible, std::string& error);
    void openAudio();

    // ---- per engine
    void attach(Engine& engine);  // a new engine: its assets are new
    void detach(Engine& engine);
    void afterFrame(Engine& engine);

    // ---- play in the window
    // The window's fixed step: the pending events (the mouse, keys, every finger of a touch screen),
    // each queued for the engine frame the pacer gives the moment SDL stamped it with
    // (`fromMs`..`toMs` is this display frame on SDL's clock); false when the player closed the window.
    // This is the one way events reach the game, so a recorded run has each at the frame it was made before.
    bool pumpEvents(Engine& engine, const FramePacer::Plan& plan, uint32_t fromMs, uint32_t toMs, PacedInput& queue);
    // Frames are drawn by drawBlended() once per display frame, not by each engine frame.
    void setPaced(bool on) { paced_ = on; }
    void drawBlended(Engine& engine, double blend, PoseBlend* poses);
    void present();

    // ---- screenshots
    // Draw at the first frame whose game time reaches `at` (< 0: draw every frame, the last one counts).
    // `scripted`: a scenario drives the game, so full-screen ads are left for it to close.
    void armCapture(double at, bool scripted) {
        captureAt_ = at;
        captureArmed_ = true;
        scripted_ = scripted;
    }
    bool captured() const { return captured_; }
    bool drewAny() const { return drewAny_; }
    bool writeCapture(const std::string& file, std::string& error);

    FrameStats lastStats() const { return lastStats_; }
    // With phase timing on, each frame waits for the GPU after each phase (slower, for measuring).
    void setPhaseTiming(bool on) { phaseTiming_ = on; }
    // Median milliseconds of the 3D view, the interface and the presentation so far.
    std::string phaseReport() const;
    // Frame timing for benchmarks: each drawn frame waits for the GPU, and the time from the end of
    // one drawn frame to the end of the next (game logic and drawing) is kept with its draw counts.
    void setFrameTiming(bool on) { frameTiming_ = on; }
    // Sample counting in the 3D view (SceneRenderer::setSampleCounting), kept with each frame's record.
    void setSampleCounting(bool on) { countSamples_ = on; }
    struct FrameRecord {
        double ms;
        double sceneMs;  // of it, the 3D view (with phase timing, which waits for the GPU after it)
        int drawCalls;
        long triangles;
        long long opaqueSamples = -1, otherSamples = -1;  // with sample counting
        long long viewPixels = 0;                         // of the 3D view that frame
        long shadowTexels = 0;                            // drawn into the shadow map
        TriangleSplit split{};                            // the triangles by where they came from
        double sceneCpuMs = 0;  // of the 3D view, the calling thread's processor time (with phase timing: up to its end)
    };
    const std::vector<FrameRecord>& frameRecords() const { return frames_; }
    // Seconds on the steady clock when the first frame was drawn (0: none yet).
    double firstFrameAt() const { return firstFrameAt_; }
    // Processor time of the whole process (every thread: the driver's too) since the first frame.
    double processorSecondsSinceFirstFrame() const;

private:
    void drawFrame(Engine& engine);
    void takeShotIfAsked();
    void handleEvent(Engine& engine, const SDL_Event& e);
    void updateLetterbox();
    void pollGamepad(Engine& engine);

    SDL_Window* window_ = nullptr;
    void* gl_ = nullptr;
    bool visible_ = false;
    int drawW_ = 0, drawH_ = 0;
    glm::ivec4 uiViewport_{0};   // in drawable pixels, y from the bottom
    glm::vec4 inputBox_{0};      // the reference screen in window points: x, y (top left), w, h
    // GL owners, made once the context exists and let go before it goes.
    std::unique_ptr<RenderTarget> targetPtr_;
    std::unique_ptr<RenderTarget> scaledPtr_;  // the 3D view below the full resolution (render scale < 1)
    std::unique_ptr<SceneRenderer> scenePtr_;
    std::unique_ptr<UiRenderer> uiPtr_;
    std::unique_ptr<TextureCache> texturesPtr_;
    RenderTarget& target() { return *targetPtr_; }
    AudioMixer mixer_;
    // The player's pointers, keys and typing, shared with the web page's front end.
    InputHost host_{InputHost::Rules{.mousePressEndsTouch = true, .pausedDropsPresses = false}};
    Engine* engine_ = nullptr;
    bool captureArmed_ = false, captured_ = false, drewAny_ = false;
    double captureAt_ = -1;
    bool scripted_ = false;
    FrameStats lastStats_;
    SDL_GameController* pad_ = nullptr;
    bool padDriving_ = false;
    bool paced_ = false;
    bool keptAwake_ = false;
    bool phaseTiming_ = false;
    int antiAliasing_ = -1;  // from --aa: 1 on, 0 off, -1 the player's setting
    double renderScale_ = -1;  // from --render-scale: 0.5 to 1, -1 the player's setting
    bool shadowRedrawAlways_ = false;  // from --shadow-redraw always
    bool frameTiming_ = false;
    bool countSamples_ = false;
    double firstFrameAt_ = 0, lastFrameAt_ = 0;
    double firstFrameCpu_ = 0;
    std::vector<FrameRecord> frames_;
    int shotsTaken_ = 0;
    bool shotPending_ = false;  // F12: the next drawn frame goes to a PNG in the working directory
    std::vector<double> sceneMs_, uiMs_, presentMs_;
};

}  // namespace stopline::desktop
