/*
 * Measures pictures and generated sound clips and prints one line of figures for each run or clip,
 * for tests to read. imageStats decodes a picture to RGBA, walks a rectangle of it once for
 * colours and brightness, and walks it again beside a second picture when one is given. clipStats
 * loads the asset lists, makes every clip's samples from its recipe and judges them by finiteness,
 * peak and loudness. Both return a process exit status, 0 for a result and 1 for a failure, and
 * share no state.
 */
#include "render/image_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include <stb/stb_image.h>

#include "render/image_recipes.h"
#include "render/sound_recipes.h"
#include "platform/scene/assets.h"

namespace stopline::desktop {

namespace {
// Owns the decoded pixels; stb_image allocates them, so they must go back through stbi_image_free
// and not delete.
struct Loaded {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
};

bool load(const std::string& file, Loaded& out, std::ostream& err) {
    // Asking for 4 channels makes stb_image expand grey or RGB pictures to RGBA, so the pixel
    // steps below can count on 4 bytes; n only receives the file's own channel count.
    int n = 0;
    out.px.reset(stbi_load(file.c_str(), &out.w, &out.h, &n, 4));
    if (!out.px) {
        err << file << ": not a readable PNG (" << stbi_failure_reason() << ")\n";
        return false;
    }
    return true;
}
}  // namespace

int imageStats(const std::vector<std::string>& files, std::ostream& out, const std::vector<int>& region) {
    // The list must hold at least one file, since the first is read without a check.
    Loaded a;
    if (!load(files[0], a, out)) return 1;
    int x0 = 0, y0 = 0, x1 = a.w, y1 = a.h;
    // A region that does not have exactly four numbers is ignored and the whole picture is
    // measured.
    if (region.size() == 4) {
        x0 = region[0], y0 = region[1], x1 = region[0] + region[2], y1 = region[1] + region[3];
        if (x1 > a.w || y1 > a.h) {
            out << files[0] << ": the region reaches past the " << a.w << "x" << a.h << " picture\n";
            return 1;
        }
    }
    auto at = [](const Loaded& img, int x, int y) { return img.px.get() + (static_cast<size_t>(y) * img.w + x) * 4; };
    size_t n = static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0);
    std::unordered_set<uint32_t> colours;
    double sum = 0, sum2 = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = at(a, x, y);
            // The key packs red, green and blue and leaves alpha out, so (255, 128, 0) becomes
            // 0xFF8000 whatever its opacity.
            colours.insert(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
            // Rec. 709 weights on the stored values; they add up to 1, so white gives 1.
            double l = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
            sum += l;
            sum2 += l * l;
        }
    double mean = sum / static_cast<double>(n);
    // Standard deviation as the mean of squares less the square of the mean. For a flat picture
    // rounding can push that just below zero, and the square root would then be NaN without the
    // max.
    double spread = std::sqrt(std::max(0.0, sum2 / static_cast<double>(n) - mean * mean));
    char line[256];
    std::snprintf(line, sizeof line, "size %dx%d colours %zu mean %.4f spread %.4f", x1 - x0, y1 - y0, colours.size(), mean, spread);
    out << line;
    if (files.size() > 1) {
        Loaded b;
        if (!load(files[1], b, out)) return 1;
        // Pictures of different sizes have no matching pixels to compare, so they count as wholly
        // different; that is still a result, hence status 0.
        if (b.w != a.w || b.h != a.h) {
            out << " differs 1.0000 (sizes differ)\n";
            return 0;
        }
        size_t changed = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char *p = at(a, x, y), *q = at(b, x, y);
                // One channel off by more than 8 is enough: 100 against 108 counts as equal, 100
                // against 109 as changed.
                if (std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[2] - q[2]) > 8) ++changed;
            }
        std::snprintf(line, sizeof line, " differs %.4f", static_cast<double>(changed) / static_cast<double>(n));
        out << line;
    }
    out << "\n";
    return 0;
}

int clipStats(const std::string& assetsDir, std::ostream& out) {
    AssetStore store;
    std::string error;
    if (!store.loadDirectory(assetsDir, error)) {
        out << error << "\n";
        return 1;
    }
    int bad = 0;
    for (const auto& [name, clip] : store.clips()) {
        std::vector<float> s = makeClipSamples(clip->recipe, clip->length);
        double peak = 0, sum2 = 0;
        bool finite = true;
        for (float v : s) {
            // Tracked apart from the peak, because std::max(peak, NaN) keeps the old peak and
            // would hide a NaN sample.
            finite = finite && std::isfinite(v);
            peak = std::max(peak, static_cast<double>(std::abs(v)));
            sum2 += static_cast<double>(v) * v;
        }
        // A clip without samples gets loudness 0, and so fails below unless its recipe is
        // "silence".
        double rms = s.empty() ? 0 : std::sqrt(sum2 / static_cast<double>(s.size()));
        bool silentOnPurpose = recipeText(clip->recipe, "kind", "") == "silence";
        bool ok = finite && peak <= 1.0 && (silentOnPurpose || rms > 1e-3);
        char line[256];
        const bool isVoice = recipeText(clip->recipe, "kind", "") == "voice";
        const char* spoken = !isVoice ? "" : voiceRecorded(clip->recipe) ? " spoken" : " syllables";
        std::snprintf(line, sizeof line, "%s %s length %.2f peak %.3f rms %.4f%s", ok ? "ok  " : "BAD ", name.c_str(),
                      clip->length, peak, rms, spoken);
        out << line << "\n";
        bad += ok ? 0 : 1;
    }
    out << store.clips().size() - static_cast<size_t>(bad) << " clips sound, " << bad << " do not\n";
    return bad == 0 ? 0 : 1;
}

}  // namespace stopline::desktop
