#pragma once
// Draws the user interface: every active object under a Canvas, placed by its RectTransform on the
// 1920 x 1080 reference screen (the same placement the input system hit-tests with), then the
// advertising network's banners and its full-screen ads and consent form as modal overlays.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/services/consent_form.h"
#include "render/texture_cache.h"
#include "platform/core/object_id.h"

namespace stopline {
class Engine;
}

namespace stopline::desktop {

// What the player is doing with the interface, for drawing pressed and focused looks.
struct UiInteraction {
    ObjectId pressed;       // the button under a held pointer
    ObjectId focusedField;  // the input field being typed into
    std::string editText;   // its text while typing
    double caretTime = 0;   // wall-clock seconds, for the caret's blink
};

// An interactive control as last drawn, for the desktop's own hit tests (sliders, input fields).
struct UiHit {
    ObjectId object;
    glm::vec2 min, max;
    enum class Kind { Slider, InputField } kind;
};

// The modal overlays the advertising network puts on screen.
class AdOverlays {
public:
    // Follows the network: a full-screen ad that appeared, a consent form that was asked for.
    void update(Engine& engine);
    bool modal() const { return adShownAt_ >= 0 || consentShownAt_ >= 0; }
    // The consent form's pages and switches, as drawn and as pressed.
    ConsentFormView consentForm;
    // A press at a reference position while modal; true when it was taken (it always is while modal).
    bool press(Engine& engine, glm::vec2 reference);
    double adShownAt() const { return adShownAt_; }
    double consentShownAt() const { return consentShownAt_; }
    std::string adKind;
    // With nobody at the screen (screenshots), full-screen ads close themselves once their button shows
    // when `closeAds` (a scenario closes its own ads); the consent form is answered by the network's
    // outcome then (it is interactive only with a player).
    bool unattended = false;
    bool closeAds = false;
    static constexpr double kAdCloseDelay = 3.0;       // seconds before the close button appears

private:
    double adShownAt_ = -1;       // game time the shown ad appeared, -1 when none
    double consentShownAt_ = -1;  // game time the consent form appeared, -1 when none
};

class UiRenderer {
public:
    // Starts reading the font (no GL needed): make it before the window to have it ready sooner.
    UiRenderer();
    ~UiRenderer();
    bool init(std::string& error);  // with the GL context current
    // Draws into the bound target of size `target`; the reference screen covers `viewport` (x, y, w, h
    // in target pixels, y from the bottom), and backdrops fill the rest (UiLayout). A target of 0 x 0
    // is the viewport centred in its target. `wholePicture`: nothing else is drawn in the target this
    // frame (the interface hides the world): the target is cleared first, and left as it is when it
    // already shows this very picture.
    void draw(Engine& engine, glm::ivec4 viewport, TextureCache& textures, const UiInteraction& interaction,
              const AdOverlays& overlays, glm::ivec2 target = {0, 0}, bool wholePicture = false);
    const std::vector<UiHit>& hits() const;
    // Where the close button of the modal overlays is, in reference pixels.
    static void adCloseButton(glm::vec2& min, glm::vec2& max);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace stopline::desktop
