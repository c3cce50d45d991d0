#pragma once
// Sound clips are generated from the `recipe` of their clip asset, as mono samples, for the clip's
// length in seconds (the asset's "length"). Frequencies may be hertz or note names ("A4", "C#5", "Bb3").
// Recipe kinds and their settings (defaults in brackets):
//   tone     freq or frequency [440], wave ("sine", "square", "saw", "triangle", "noise") [sine],
//            attack [0.01], release [0.1]; with "notes" and "tempo": a melody, one note a beat, looped
//            over the clip; with "shape": "click": a button tick
//   chime    notes [880, 1175, 1568], gap or step between notes in seconds [0.12]
//   coin     a bright two-note pickup
//   horn     freq [400], or [f1, f2]: a car horn, two reeds
//   buzzer (or buzz)  freq [140], pulses [2]: a harsh wrong-move buzzer
//   click    a short tick for buttons
//   crash    a burst of noise with a thud
//   whoosh   a rising swish of filtered noise
//   fail     a falling three-note phrase
//   win      a rising fanfare
//   engine   rpm [1440], cylinders [4] (or freq [48]): a loopable hum; the mixer raises its pitch with the
//            car's speed. With rpm a list of different values, [700, 2600, 1000]: the rpm glides through
//            them, as when the engine starts
//   engine_start  the starter and the first revs
//   voice    text: the text spoken, from the recording tools/voices/render_voices.py made of it with
//            espeak-ng (in STOPLINE_VOICES, else the build's voices folder); without one, pitch (hertz,
//            or a factor below 10) [190] and seed give narration-like syllables for its words
//   music    root [220] or key ("G"), tempo [110], seed, mood ("bright", "calm", "drive", "groove"):
//            a loopable tune
//   ambience source ("traffic", "birds", "wind"): a loopable background
//   silence
// Unknown kinds, and clips without a recipe, give a soft beep, so that something is heard.
// Every recipe may add "volume" (0..1, default 1).
#include <vector>

#include <nlohmann/json.hpp>

namespace stopline::desktop {

constexpr int kSampleRate = 44100;

std::vector<float> makeClipSamples(const nlohmann::json& recipe, float lengthSeconds, int sampleRate = kSampleRate);

// Whether a voice recipe's text has a spoken recording to play.
bool voiceRecorded(const nlohmann::json& recipe);

// Whether the clip is an engine sound whose pitch follows the car.
bool isEngineRecipe(const nlohmann::json& recipe);

}  // namespace stopline::desktop
