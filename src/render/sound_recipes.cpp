/*
 * Turns a JSON recipe into a mono buffer of float samples, built from oscillators, seeded noise
 * and envelopes. makeClipSamples sizes the buffer, picks a branch by the recipe's kind, and either
 * fills the buffer sample by sample or hands it to a longer generator such as music, voice or
 * ambience. Notes are added into the zeroed buffer, so overlapping ones sum, and a single
 * normalize at the end sets the loudness. Random choices come from locally seeded Noise objects,
 * so generated clips repeat exactly. The one outside source is a recorded WAV, found by a hash of
 * the spoken text.
 */
#include "render/sound_recipes.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <cctype>
#include <string>

#include "render/image_recipes.h"

namespace stopline::desktop {

namespace {

constexpr double kTau = 6.283185307179586;

// A xorshift generator whose sequence depends on the seed alone. Every draw moves the state on, so
// adding, dropping or reordering a draw changes all the random choices after it.
struct Noise {
    uint32_t state;
    // Xorshift never leaves a zero state, hence the + 1: seed 0 starts at 1 instead of sticking at
    // 0.
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1) {}
    float next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 24 bits fit a float exactly: 0 maps to -1 and 16777215 to 1. The upper end is
        // included, so code that scales a draw to an index must allow for it.
        return static_cast<float>(state & 0xffffff) / 8388607.5f - 1.0f;
    }
};

// The phase counts cycles, not radians, and only its fraction matters: 2.25 reads as 0.25, the
// crest of the sine. Noise ignores the phase and takes a draw instead. An unknown kind gives a
// sine.
float wave(const std::string& kind, double phase, Noise& noise) {
    double p = phase - std::floor(phase);
    if (kind == "square") return p < 0.5 ? 0.7f : -0.7f;
    if (kind == "saw") return static_cast<float>(2 * p - 1) * 0.7f;
    if (kind == "triangle") return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
    if (kind == "noise") return noise.next() * 0.6f;
    return static_cast<float>(std::sin(kTau * p));
}

// Attack-release envelope over a note of `len` seconds.
float envelope(double t, double len, double attack, double release) {
    // The lower of the two ramps wins, so a note shorter than attack plus release never reaches 1:
    // with len 0.05, attack 0.02 and release 0.04 the ramps cross at about 0.83. A ramp time of
    // zero or less switches that ramp off. Outside the note the result is 0, which callers use to
    // end a sound early.
    if (t < 0 || t > len) return 0;
    float a = attack > 0 ? static_cast<float>(std::min(1.0, t / attack)) : 1.0f;
    float r = release > 0 ? static_cast<float>(std::min(1.0, (len - t) / release)) : 1.0f;
    return std::max(0.0f, std::min(a, r));
}

// A plucked or bell-like note added into `out` from `start` seconds.
void addNote(std::vector<float>& out, int rate, double start, double len, double freq, float gain, double decay,
             int harmonics = 3) {
    // A negative start is moved to sample 0, and whatever runs past the end of the buffer is
    // dropped, so callers may place notes without checking the clip's length.
    auto s0 = static_cast<size_t>(std::max(0.0, start * rate));
    auto n = static_cast<size_t>(len * rate);
    for (size_t i = 0; i < n && s0 + i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // The decay is the time in seconds to fall to about 37%. The short attack and release on
        // top of it keep the note from clicking at either end.
        double env = std::exp(-t / decay) * envelope(t, len, 0.004, 0.03);
        double v = 0;
        // Harmonic h is weakened by h squared (1, 1/4, 1/9), which keeps the tone soft; more
        // harmonics make it brighter.
        for (int h = 1; h <= harmonics; ++h) v += std::sin(kTau * freq * h * t) / (h * h);
        out[s0 + i] += static_cast<float>(v * env * gain);
    }
}

// Scales the loudest sample to the peak, up as well as down, so the gains used while building a
// clip only balance its parts against each other.
void normalize(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    // A silent buffer stays as it is; dividing by a peak near zero would blow up rounding noise.
    if (m < 1e-6f) return;
    float k = peak / m;
    for (float& v : s) v *= k;
}

// Returns hertz, not a note number: the root raised by equal-tempered semitones, so midi(220, 12)
// is 440.
double midi(double root, int semitones) { return root * std::pow(2.0, semitones / 12.0); }

// A frequency written as a number of hertz or as a note name: "A4" (440), "C#5", "Bb3".
double noteFrequency(const nlohmann::json& j, double fallback) {
    // Only plain numbers are held to 20..8000 Hz; a named note keeps its computed pitch.
    if (j.is_number()) return std::clamp(j.get<double>(), 20.0, 8000.0);
    if (!j.is_string()) return fallback;
    std::string n = j.get<std::string>();
    if (n.empty()) return fallback;
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    // toupper and isdigit need a value in the unsigned char range, hence the casts; a plain char
    // may be negative.
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
    if (letter < 'A' || letter > 'G') return fallback;
    int semi = base[letter - 'A'];
    size_t i = 1;
    if (i < n.size() && n[i] == '#') ++semi, ++i;
    else if (i < n.size() && n[i] == 'b') --semi, ++i;
    // Without a digit the octave is 4, and only one digit is read, so anything after it is
    // ignored.
    int octave = 4;
    if (i < n.size() && std::isdigit(static_cast<unsigned char>(n[i]))) octave = n[i] - '0';
    // A is 9 semitones above C, so this counts from A4. C#5 gives 0 + 1 - 9 + 12 = 4 and about 554
    // Hz; Bb3 gives 11 - 1 - 9 - 12 = -11 and about 233 Hz.
    int fromA4 = semi - 9 + (octave - 4) * 12;
    return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

// Collects the readable notes in order. The fallback of 0 marks an entry that could not be read,
// which is left out; an empty result tells the caller to use something else.
std::vector<double> noteList(const nlohmann::json& r) {
    std::vector<double> out;
    if (r.is_object() && r.contains("notes") && r["notes"].is_array())
        for (const auto& n : r["notes"]) {
            double f = noteFrequency(n, 0);
            if (f > 0) out.push_back(f);
        }
    return out;
}

// The first number of a setting that may be a number or a list of numbers.
double firstNumber(const nlohmann::json& r, const char* key, double fallback) {
    // A missing setting, an empty list or a first entry that is not a number gives the fallback.
    // Calls can be nested to try a second key name.
    if (!r.is_object() || !r.contains(key)) return fallback;
    const auto& v = r[key];
    if (v.is_number()) return v.get<double>();
    if (v.is_array() && !v.empty() && v[0].is_number()) return v[0].get<double>();
    return fallback;
}

// Adds the tune bar by bar: pad, bass, melody and hi-hat. Melody and hi-hat share one generator,
// and the hi-hat draws once per sample, so another sample rate changes the melody from the second
// bar on.
void music(std::vector<float>& out, int rate, const nlohmann::json& r) {
    double root = recipeNumber(r, "root", 220);
    // The key is read as a note in octave 3: "G" becomes "G3", about 196 Hz. An unreadable key
    // leaves the root as it was.
    if (r.is_object() && r.contains("key") && r["key"].is_string()) root = noteFrequency(r["key"].get<std::string>() + "3", root);
    double tempo = std::clamp(static_cast<double>(recipeNumber(r, "tempo", 110)), 40.0, 240.0);
    auto seed = static_cast<uint32_t>(recipeNumber(r, "seed", 3));
    std::string mood = recipeText(r, "mood", "bright");
    Noise rng(seed);
    // Seconds per beat: tempo 110 gives about 0.545, and a bar of four beats about 2.18.
    double beat = 60.0 / tempo;
    // Chords as scale degrees of a major (or, calm, a gentler minor-leaning) progression.
    static const int bright[4][3] = {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}};
    // The same four chords as bright, started from the third. Entries are semitones above the
    // root, and those past 11 reach into the next octave.
    static const int calm[4][3] = {{9, 12, 16}, {5, 9, 12}, {0, 4, 7}, {7, 11, 14}};
    // Any mood but calm takes the bright chords; drive and groove differ only in their busier
    // bass.
    const int(*prog)[3] = mood == "calm" ? calm : bright;
    static const int scale[7] = {0, 2, 4, 5, 7, 9, 11};
    double total = static_cast<double>(out.size()) / rate;
    int bar = 0;
    for (double t = 0; t < total; t += beat * 4, ++bar) {
        const int* chord = prog[bar % 4];
        // Pad: the chord's three notes, soft and long.
        for (int k = 0; k < 3; ++k) addNote(out, rate, t, beat * 4, midi(root, chord[k]), 0.12f, beat * 3, 2);
        // Bass on each beat (drive: eighths).
        int steps = mood == "drive" || mood == "groove" ? 8 : 4;
        // The bass sits an octave below the root and alternates the chord's first and third
        // entries. With 8 steps each lasts half a beat, with 4 a whole one.
        for (int b = 0; b < steps; ++b)
            addNote(out, rate, t + b * beat * 4 / steps, beat * 4 / steps, midi(root / 2, chord[b % 2 == 0 ? 0 : 2]), 0.25f, beat * 0.6, 4);
        // Melody: a note per beat from the scale, near the chord.
        for (int b = 0; b < 4; ++b) {
            // A draw lies below -0.6 about one time in five. A rest uses one draw and a note two,
            // so changing this limit also changes the notes that follow.
            if (rng.next() < -0.6f) continue;  // a rest now and then
            // Maps a draw to 0..6. A draw of exactly 1 gives 7, which the remainder turns back to
            // 0 so that the table is not overrun.
            int deg = static_cast<int>((rng.next() * 0.5f + 0.5f) * 7) % 7;
            addNote(out, rate, t + b * beat, beat * 0.9, midi(root * 2, scale[deg]), 0.18f, beat * 0.5, 3);
        }
        // A light hi-hat.
        for (int b = 0; b < 8; ++b) {
            // One 30 ms burst of noise on each half beat, dying away with a time constant of 8 ms.
            auto s0 = static_cast<size_t>((t + b * beat / 2) * rate);
            for (size_t i = 0; i < static_cast<size_t>(0.03 * rate) && s0 + i < out.size(); ++i)
                out[s0 + i] += rng.next() * 0.05f * std::exp(-static_cast<float>(i) / (0.008f * rate));
        }
    }
    // Fade the loop's ends a little so that it joins without a click.
    size_t fade = std::min(out.size() / 4, static_cast<size_t>(0.02 * rate));
    // Both ends are brought to zero, over 882 samples at 44100. The limit of a quarter of the clip
    // keeps the two fades apart in short clips.
    for (size_t i = 0; i < fade; ++i) {
        float k = static_cast<float>(i) / fade;
        out[i] *= k;
        out[out.size() - 1 - i] *= k;
    }
}

std::string voiceDirectory() {
    // The environment variable wins when it is set and not empty. An empty result means there is
    // no folder, and spokenText then gives up.
    if (const char* env = std::getenv("STOPLINE_VOICES"); env && *env) return env;
#ifdef STOPLINE_VOICE_DIR
    return STOPLINE_VOICE_DIR;
#else
    return "";
#endif
}

// The spoken recording of a text (made at build time by tools/voices/render_voices.py with espeak-ng),
// mono 16-bit PCM, resampled to `rate` into `out`; false when there is none.
bool spokenText(std::vector<float>& out, int rate, const std::string& text) {
    if (text.empty()) return false;
    // FNV-1a over the exact bytes of the text gives the file name, 16 hex digits and ".wav". A
    // change of case, space or punctuation therefore asks for another recording.
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.wav", static_cast<unsigned long long>(h));
    const std::string dir = voiceDirectory();
    if (dir.empty()) return false;
    std::ifstream in(dir + "/" + name, std::ios::binary);
    if (!in) return false;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // WAV fields are little-endian. A read past the end gives 0, so a cut-off header fails the
    // format checks below.
    auto u32 = [&](size_t at) {
        return at + 4 <= bytes.size() ? uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                                            uint32_t(bytes[at + 3]) << 24
                                      : 0u;
    };
    auto u16 = [&](size_t at) { return at + 2 <= bytes.size() ? uint16_t(bytes[at] | bytes[at + 1] << 8) : uint16_t(0); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    uint32_t srcRate = 0;
    size_t data = 0, dataLen = 0;
    // Walks the chunks after the 12-byte RIFF header, so the format and the samples are found even
    // with other chunks between them.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t len = u32(at + 4);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            if (u16(at + 8) != 1 || u16(at + 10) != 1 || u16(at + 22) != 16) return false;  // PCM, mono, 16 bit
            srcRate = u32(at + 12);
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            data = at + 8;
            // A length that claims more than the file holds is cut to the bytes present.
            dataLen = std::min<size_t>(len, bytes.size() - data);
        }
        // RIFF chunks are padded to an even length, so a chunk of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
    }
    // Zero means not found: sample data cannot start at offset 0, where the RIFF header is.
    if (!srcRate || !data) return false;
    const size_t frames = dataLen / 2;
    for (size_t i = 0; i < out.size(); ++i) {
        // Linear interpolation between neighbouring source samples. From 22050 to 44100, output
        // sample 3 falls at 1.5, halfway between source samples 1 and 2.
        const double src = static_cast<double>(i) * srcRate / rate;
        const size_t k = static_cast<size_t>(src);
        // The next sample is needed too, so the copy stops one short of the end. The rest of the
        // buffer keeps its contents, and a recording longer than the clip is cut off.
        if (k + 1 >= frames) break;
        const double f = src - k;
        auto sample = [&](size_t j) { return static_cast<int16_t>(u16(data + 2 * j)) / 32768.0; };
        out[i] = static_cast<float>(sample(k) * (1 - f) + sample(k + 1) * f);
    }
    return true;
}

void voice(std::vector<float>& out, int rate, const nlohmann::json& r) {
    // A real voice where the recording was made; narration-like syllables otherwise.
    if (spokenText(out, rate, recipeText(r, "text", ""))) return;
    double pitch = recipeNumber(r, "pitch", 190);
    // For example, 1.2 becomes 228 Hz.
    if (pitch < 10) pitch *= 190;  // a factor of the usual narrator's pitch
    std::string text = recipeText(r, "text", "");
    uint32_t seed = static_cast<uint32_t>(recipeNumber(r, "seed", 5));
    // Mixes the text into the seed, so different texts generally get different syllables while the
    // same text repeats its own.
    for (char ch : text) seed = seed * 31 + static_cast<unsigned char>(ch);
    Noise rng(seed);
    double total = static_cast<double>(out.size()) / rate;
    double t = 0.05;
    // With a text, its words and syllables set the rhythm: syllables stretch to fill the clip.
    std::vector<int> words;
    if (!text.empty()) {
        int syl = 0;
        bool inVowel = false;
        auto endWord = [&] {
            if (syl > 0) words.push_back(syl);
            syl = 0;
        };
        for (char ch : text) {
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            bool vowel = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
            if (std::isalpha(static_cast<unsigned char>(c))) {
                // Counts each run of vowels as one syllable: "ready" has two, "ea" and "y". Words
                // without a vowel are not listed, and any byte that is not a letter ends a word.
                if (vowel && !inVowel) ++syl;
                inVowel = vowel;
            } else {
                endWord();
                inVowel = false;
            }
        }
        endWord();
    }
    size_t wordIndex = 0;
    double stretch = 1;
    if (!words.empty()) {
        int syllables = 0;
        for (int w : words) syllables += w;
        // Natural length is 0.2 s a syllable plus 0.15 s a word. "Ready to go" has 4 syllables in
        // 3 words, so 1.25 s; a 2 s clip stretches it by 1.85 / 1.25 = 1.48. The words list holds
        // no zero counts, so this is never zero.
        double natural = syllables * 0.2 + static_cast<double>(words.size()) * 0.15;
        stretch = std::clamp((total - 0.15) / natural, 0.5, 1.6);
    }
    // Syllables: a glottal buzz through two moving formants, grouped into words with pauses.
    while (t < total - 0.1) {
        int syllables = 1 + static_cast<int>((rng.next() * 0.5f + 0.5f) * 3);
        if (!words.empty()) {
            // Once the words are used up the remaining clip stays silent; without words, random
            // groups go on to the end.
            if (wordIndex >= words.size()) break;
            syllables = words[wordIndex++];
        }
        for (int s = 0; s < syllables && t < total - 0.1; ++s) {
            double len = (0.12 + 0.1 * (rng.next() * 0.5 + 0.5)) * stretch;
            // Each syllable draws its own formants, f1 within 200..800 Hz and f2 within 1000..2000
            // Hz, and a pitch within 8% of the set one.
            double f1 = 500 + 300 * rng.next(), f2 = 1500 + 500 * rng.next();
            double p0 = pitch * (1.0 + 0.08 * rng.next());
            auto s0 = static_cast<size_t>(t * rate);
            double phase = 0;
            for (size_t i = 0; i < static_cast<size_t>(len * rate) && s0 + i < out.size(); ++i) {
                double u = static_cast<double>(i) / rate;
                double f = p0 * (1.0 - 0.15 * u / len);  // falls through the syllable, as speech does
                // The pitch moves, so the phase is summed step by step; multiplying the current f
                // by the time would bend the pitch too far.
                phase += f / rate;
                double buzz = 0;
                for (int h = 1; h <= 12; ++h) {
                    double hf = f * h;
                    // Each harmonic is weighted by how near it lies to a formant. At 190 Hz the
                    // third harmonic, 570 Hz, gets about 0.92 from an f1 of 500. The 0.05 keeps
                    // the distant ones faintly present.
                    double g = std::exp(-std::pow((hf - f1) / 250, 2)) + 0.5 * std::exp(-std::pow((hf - f2) / 350, 2)) + 0.05;
                    buzz += g * std::sin(kTau * phase * h);
                }
                out[s0 + i] += static_cast<float>(buzz * envelope(u, len, 0.02, 0.04) * 0.3);
            }
            t += len + 0.02;
        }
        t += (0.12 + 0.15 * (rng.next() * 0.5 + 0.5)) * stretch;
    }
}

void ambience(std::vector<float>& out, int rate, const nlohmann::json& r) {
    std::string source = recipeText(r, "source", "wind");
    Noise rng(static_cast<uint32_t>(recipeNumber(r, "seed", 9)));
    double total = static_cast<double>(out.size()) / rate;
    float lp = 0, lp2 = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // One-pole low-pass filters: the small step leaves a deep rumble, the larger one below a
        // brighter hiss. The steps are per sample, so the sound shifts with the sample rate.
        lp += 0.02f * (rng.next() - lp);
        lp2 += 0.2f * (rng.next() - lp2);
        // Two slow sines of unrelated periods keep the loudness wandering between 0.2 and 1.
        double swell = 0.6 + 0.4 * std::sin(kTau * t / 7.0) * std::sin(kTau * t / 3.1);
        // Any source but traffic gets the wind, birds included, which lays its chirps over it.
        out[i] = static_cast<float>(source == "traffic" ? lp * 3.0 * swell + lp2 * 0.08 : lp * 2.0 * swell);
    }
    if (source == "birds") {
        // Chirps: short rising whistles at random moments.
        for (double t = 0.3; t < total - 0.3; t += 0.4 + 1.2 * (rng.next() * 0.5 + 0.5)) {
            double f0 = 2500 + 1200 * rng.next();
            int chirps = 1 + static_cast<int>((rng.next() * 0.5f + 0.5f) * 3);
            for (int c = 0; c < chirps; ++c) {
                auto s0 = static_cast<size_t>((t + c * 0.09) * rate);
                double phase = 0;
                for (size_t k = 0; k < static_cast<size_t>(0.07 * rate) && s0 + k < out.size(); ++k) {
                    double u = static_cast<double>(k) / rate;
                    // The whistle climbs 9000 Hz a second, 630 Hz over its 70 ms, with the phase
                    // summed because the pitch moves. Chirps start 90 ms apart, which leaves 20 ms
                    // between them.
                    phase += (f0 + 9000 * u) / rate;
                    out[s0 + k] += static_cast<float>(std::sin(kTau * phase) * std::sin(3.14159 * u / 0.07) * 0.3);
                }
            }
        }
    }
}

// A melody: one note per beat at `tempo`, repeated over the whole clip.
void melody(std::vector<float>& out, int rate, const std::vector<double>& notes, double tempo, const std::string& waveKind) {
    // The list of notes must not be empty, since the note index is taken modulo its size;
    // makeClipSamples checks this before calling.
    double beat = 60.0 / std::clamp(tempo, 30.0, 300.0);
    double total = static_cast<double>(out.size()) / rate;
    Noise noise(3);
    size_t k = 0;
    for (double t = 0; t < total; t += beat, ++k) {
        double f = notes[k % notes.size()];
        auto s0 = static_cast<size_t>(t * rate);
        // The gap after each note separates repeated pitches, and the last note is shortened to
        // the clip so that its release still fits.
        double len = std::min(beat * 0.95, total - t);
        for (size_t i = 0; i < static_cast<size_t>(len * rate) && s0 + i < out.size(); ++i) {
            double u = static_cast<double>(i) / rate;
            float env = envelope(u, len, 0.01, len * 0.4) * static_cast<float>(0.6 + 0.4 * std::exp(-u / beat));
            // A sine an octave lower, at half the level, gives the tune some body.
            out[s0 + i] += wave(waveKind, f * u, noise) * env * 0.5f + wave("sine", f * 0.5 * u, noise) * env * 0.25f;
        }
    }
}

}  // namespace

// True for a steady hum and for a list of rpm values alike, but not for engine_start.
bool isEngineRecipe(const nlohmann::json& r) { return recipeText(r, "kind", "") == "engine"; }

bool voiceRecorded(const nlohmann::json& r) {
    // One sample is enough to run the whole lookup and format check without resampling the
    // recording.
    std::vector<float> probe(1);
    return spokenText(probe, kSampleRate, recipeText(r, "text", ""));
}

std::vector<float> makeClipSamples(const nlohmann::json& r, float lengthSeconds, int rate) {
    double len = std::clamp(static_cast<double>(lengthSeconds), 0.01, 600.0);
    std::vector<float> out(static_cast<size_t>(len * rate), 0.0f);
    std::string kind = recipeText(r, "kind", "");
    Noise noise(static_cast<uint32_t>(recipeNumber(r, "seed", 1)));
    // Calls fn once per sample in time order. Several of the functions passed in carry state from
    // call to call (noise, filter, phase) and depend on that order.
    auto fill = [&](auto&& fn) {
        for (size_t i = 0; i < out.size(); ++i) out[i] = fn(static_cast<double>(i) / rate);
    };
    if (kind == "silence") return out;
    if (kind == "buzz") kind = "buzzer";
    // Notes come before shape, so a tone with readable notes is a melody even when its shape is
    // "click".
    if (kind == "tone" && !noteList(r).empty()) {
        melody(out, rate, noteList(r), recipeNumber(r, "tempo", 100), recipeText(r, "wave", "sine"));
    } else if (kind == "tone" && recipeText(r, "shape", "") == "click") {
        double f = firstNumber(r, "frequency", firstNumber(r, "freq", 1800));
        fill([&](double t) { return static_cast<float>(std::sin(kTau * f * t) * std::exp(-t / 0.01)); });
    } else if (kind == "tone") {
        double f = firstNumber(r, "freq", firstNumber(r, "frequency", 440));
        std::string w = recipeText(r, "wave", recipeText(r, "shape", "sine"));
        double attack = recipeNumber(r, "attack", 0.01), release = recipeNumber(r, "release", 0.1);
        fill([&](double t) { return wave(w, f * t, noise) * envelope(t, len, attack, release); });
    } else if (kind == "chime" || kind == "coin" || kind == "fail" || kind == "win") {
        std::vector<double> notes;
        double gap = recipeNumber(r, "gap", recipeNumber(r, "step", 0.12));
        if (kind == "coin") notes = {988, 1319}, gap = 0.07;
        else if (kind == "fail") notes = {392, 330, 262}, gap = 0.22;
        else if (kind == "win") notes = {523, 659, 784, 1047}, gap = 0.11;
        else notes = noteList(r);
        if (notes.empty()) notes = {880, 1175, 1568};
        for (size_t i = 0; i < notes.size(); ++i) {
            double start = i * gap;
            // Each note rings on to the clip's end under the later ones. In a 0.3 s win the fourth
            // starts at 0.33, beyond the buffer, and addNote writes nothing.
            double noteLen = std::max(0.05, len - start);
            addNote(out, rate, start, noteLen, notes[i], 0.5f, kind == "fail" ? 0.25 : 0.35, kind == "win" ? 4 : 3);
        }
    } else if (kind == "horn") {
        double f = firstNumber(r, "freq", 400);
        // About a major third above: 400 Hz pairs with 504. A second number in the freq list
        // replaces it.
        double f2 = f * 1.26;
        if (r.is_object() && r.contains("freq") && r["freq"].is_array() && r["freq"].size() > 1 && r["freq"][1].is_number())
            f2 = r["freq"][1].get<double>();
        fill([&](double t) {
            double v = wave("square", f * t, noise) * 0.5 + wave("square", f2 * t, noise) * 0.4;
            return static_cast<float>(v * envelope(t, len, 0.02, 0.05));
        });
    } else if (kind == "buzzer") {
        double f = recipeNumber(r, "freq", 140);
        int pulses = std::clamp(static_cast<int>(recipeNumber(r, "pulses", 2)), 1, 20);
        // Each pulse sounds for three quarters of its share: 2 pulses in 1 s give 0.375 s of sound
        // and 0.125 s of silence, twice.
        double each = len / pulses;
        fill([&](double t) {
            double u = std::fmod(t, each);
            float gate = u < each * 0.75 ? 1.0f : 0.0f;
            return (wave("square", f * t, noise) + 0.4f * wave("saw", f * 1.01 * t, noise)) * gate * envelope(u, each * 0.75, 0.005, 0.02);
        });
    } else if (kind == "click") {
        fill([&](double t) { return static_cast<float>(std::sin(kTau * 1800 * t) * std::exp(-t / 0.008)); });
    } else if (kind == "crash") {
        fill([&](double t) {
            return static_cast<float>(noise.next() * std::exp(-t / 0.18) + std::sin(kTau * 60 * t) * std::exp(-t / 0.1));
        });
    } else if (kind == "whoosh") {
        float lp = 0;
        fill([&](double t) {
            // The filter opens from 0.02 to 0.32 over the clip, so the noise brightens while the
            // half sine below swells and fades it.
            double k = std::clamp(0.02 + 0.3 * t / len, 0.0, 1.0);
            lp += static_cast<float>(k) * (noise.next() - lp);
            return lp * static_cast<float>(std::sin(3.14159 * t / len));
        });
    } else if (kind == "engine_start" || (kind == "engine" && r.is_object() && r.contains("rpm") && r["rpm"].is_array() &&
                                           r["rpm"].size() > 1 && r["rpm"][0] != r["rpm"][1])) {
        // The starter and the first revs: rpm glides through the listed values over the clip.
        std::vector<double> rpm{700, 2600, 1000};
        if (kind == "engine") {
            rpm.clear();
            for (const auto& v : r["rpm"])
                if (v.is_number()) rpm.push_back(std::clamp(v.get<double>(), 100.0, 12000.0));
        }
        double cyl = std::clamp(recipeNumber(r, "cylinders", 4), 1.0f, 16.0f);
        double phase = 0;
        float lp = 0;
        fill([&](double t) {
            // Position along the list of values. With the defaults in a 3 s clip, t = 1 gives k =
            // 0.67, so the rpm is 700 + 1900 * 0.67, about 1967.
            double k = std::clamp(t / len, 0.0, 1.0) * static_cast<double>(rpm.size() - 1);
            auto i = std::min(static_cast<size_t>(k), rpm.size() - 2);
            double now = rpm[i] + (rpm[i + 1] - rpm[i]) * (k - static_cast<double>(i));
            // A four-stroke cylinder fires once in two turns, hence the division by 2: 1440 rpm
            // with 4 cylinders is 48 Hz.
            phase += now / 60.0 * cyl / 2 / rate;
            lp += 0.05f * (noise.next() - lp);
            // The starter: a 12 Hz square pulse that fades from 0.175 to nothing over the first
            // 0.35 s.
            double crank = t < 0.35 ? 0.5 * (std::fmod(t * 12, 1.0) < 0.5 ? 1 : -1) * (0.35 - t) : 0;
            return static_cast<float>(0.55 * std::sin(kTau * phase) + 0.3 * std::sin(kTau * 2 * phase) + crank) + lp * 0.5f;
        });
    } else if (kind == "engine") {
        double f = recipeNumber(r, "freq", 48);
        if (r.is_object() && r.contains("rpm"))
            f = std::clamp(firstNumber(r, "rpm", 900), 100.0, 12000.0) / 60.0 * std::clamp(recipeNumber(r, "cylinders", 4), 1.0f, 16.0f) / 2;
        // Whole cycles only, so that the loop joins without a click.
        double cycles = std::max(1.0, std::round(f * len));
        double fit = cycles / len;
        float lp = 0;
        fill([&](double t) {
            double p = fit * t;
            double v = 0.55 * std::sin(kTau * p) + 0.3 * std::sin(kTau * 2 * p + 0.5) + 0.18 * wave("saw", 3 * p, noise);
            lp += 0.05f * (noise.next() - lp);
            return static_cast<float>(v * (0.85 + 0.3 * std::sin(kTau * 4 * p / 4))) + lp * 0.6f;
        });
    } else if (kind == "voice") {
        voice(out, rate, r);
    } else if (kind == "ambience") {
        ambience(out, rate, r);
    } else if (kind == "music") {
        music(out, rate, r);
    } else {
        // The beep lasts at most 0.3 s; past that the envelope returns 0 and the clip is silent.
        double beepLen = std::min(len, 0.3);
        fill([&](double t) { return static_cast<float>(std::sin(kTau * 660 * t) * envelope(t, beepLen, 0.01, 0.12) * 0.5); });
    }
    // Applies to every kind but silence, which has already returned. Volume 1 peaks at 0.55, and
    // volume 0 gives zeros.
    normalize(out, 0.55f * std::clamp(recipeNumber(r, "volume", 1), 0.0f, 1.0f));
    return out;
}

}  // namespace stopline::desktop
