/*
 * Bakes a fixed set of glyphs into one coverage atlas and turns UTF-8 text into textured quads.
 * Loading packs the ranges and keeps the glyph table and the vertical metrics at the bake size;
 * measuring and layout decode the text, look each code point up in that table and scale by size /
 * kBakeSize. Layout first breaks the text into lines, then places them. The coverage can be
 * dropped after its upload, since neither measuring nor layout reads it.
 */
#include "render/font.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <stb/stb_truetype.h>

namespace stopline::desktop {

namespace {
constexpr float kBakeSize = 64.0f;  // glyph height in the atlas; other sizes scale from it
struct Range {
    uint32_t first, count;
};
// indexOf() and load() both walk this table in order, so a glyph's index depends on it. The first
// range must keep '?', which stands in for code points outside the table.
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x2010, 0x18}, {0x20AC, 1}};
}  // namespace

// The lead byte gives the length and the top bits, and each following byte adds six more: E2 82 AC
// goes 0x2, 0x82, 0x20AC.
std::vector<uint32_t> decodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6) len = 2, cp = c & 0x1F;
        else if ((c >> 4) == 14) len = 3, cp = c & 0x0F;
        else if ((c >> 3) == 30) len = 4, cp = c & 0x07;
        else len = 1;
        if (len > 1) {
            // A sequence cut off by the end of the string becomes a single U+FFFD.
            if (i + len > s.size()) {
                out.push_back(0xFFFD);
                break;
            }
            bool ok = true;
            for (size_t k = 1; k < len; ++k) {
                auto cc = static_cast<unsigned char>(s[i + k]);
                if ((cc >> 6) != 2) ok = false;
                cp = (cp << 6) | (cc & 0x3F);
            }
            // Only the lead byte is skipped, so the bytes after it are decoded again: C3 41 gives
            // U+FFFD and then 'A'.
            if (!ok) cp = 0xFFFD, len = 1;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string findFontFile() {
    for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
                          "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
        // The error_code overload reports a failed check as "not there" instead of throwing.
        std::error_code ec;
        if (std::filesystem::exists(p, ec)) return p;
    }
    return "";
}

// The layout needs only the packed glyphs and the metrics: the font file (three quarters of a
// megabyte) is read, packed and let go.
struct Font::Impl {
    std::vector<stbtt_packedchar> chars;  // all ranges, in order
    std::vector<uint8_t> coverage;
    float ascent = 0, descent = 0, gap = 0;  // at the bake size
    bool ok = false;

    // Index in `chars`, or -1 outside the ranges: 0xE9 is 95 + (233 - 160) = 168.
    int indexOf(uint32_t cp) const {
        int base = 0;
        for (const auto& r : kRanges) {
            if (cp >= r.first && cp < r.first + r.count) return base + static_cast<int>(cp - r.first);
            base += static_cast<int>(r.count);
        }
        return -1;
    }
    // Needs a loaded font, as `chars` is empty before; width() and layout() check `ok` first.
    const stbtt_packedchar* glyph(uint32_t cp) const {
        int i = indexOf(cp);
        if (i < 0) i = indexOf('?');
        return &chars[static_cast<size_t>(i)];
    }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;
bool Font::loaded() const { return impl_->ok; }
const std::vector<uint8_t>& Font::coverage() const { return impl_->coverage; }
// Swapping with an empty vector frees the memory, which clear() would keep as capacity.
void Font::releaseCoverage() { std::vector<uint8_t>().swap(impl_->coverage); }

// `ok` is set last, so a first load that fails at any step leaves the font unloaded.
bool Font::load(const std::string& path, std::string& error) {
    Impl& I = *impl_;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info{};
    if (file.empty() || !stbtt_InitFont(&info, file.data(), stbtt_GetFontOffsetForIndex(file.data(), 0))) {
        error = path + ": not a TrueType font";
        return false;
    }
    std::vector<uint8_t> alpha(static_cast<size_t>(kAtlasWidth * kAtlasHeight));
    stbtt_pack_context pc;
    // Two pixels of padding keep filtering from mixing neighbouring glyphs.
    if (!stbtt_PackBegin(&pc, alpha.data(), kAtlasWidth, kAtlasHeight, 0, 2, nullptr)) {
        error = "font atlas could not be made";
        return false;
    }
    stbtt_PackSetOversampling(&pc, 1, 1);
    size_t total = 0;
    for (const auto& r : kRanges) total += r.count;
    I.chars.resize(total);
    size_t at = 0;
    bool packed = true;
    for (const auto& r : kRanges) {
        // The call stands before `&& packed` so that it runs for each range even after one has
        // failed.
        packed = stbtt_PackFontRange(&pc, file.data(), 0, kBakeSize, static_cast<int>(r.first), static_cast<int>(r.count), &I.chars[at]) && packed;
        at += r.count;
    }
    stbtt_PackEnd(&pc);
    if (!packed) {
        error = path + ": its glyphs do not fit the font atlas";
        return false;
    }
    I.coverage = std::move(alpha);
    int a, d, g;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    // This scale makes ascent minus descent equal kBakeSize; descent is negative, below the
    // baseline.
    float s = stbtt_ScaleForPixelHeight(&info, kBakeSize);
    I.ascent = a * s;
    I.descent = d * s;
    I.gap = g * s;
    I.ok = true;
    return true;
}

float Font::lineHeight(float size) const {
    const Impl& I = *impl_;
    return (I.ascent - I.descent + I.gap) * size / kBakeSize;
}

// Width of the widest line, broken at explicit newlines only; 0 while no font is loaded.
float Font::width(const std::string& utf8, float size) const {
    if (!impl_->ok) return 0;
    float w = 0, best = 0;
    for (uint32_t cp : decodeUtf8(utf8)) {
        if (cp == '\n') {
            best = std::max(best, w);
            w = 0;
            continue;
        }
        w += impl_->glyph(cp)->xadvance;
    }
    return std::max(best, w) * size / kBakeSize;
}

std::vector<GlyphQuad> Font::layout(const std::string& utf8, float size, glm::vec2 min, glm::vec2 max, int alignment,
                                    bool wrap) const {
    std::vector<GlyphQuad> out;
    const Impl& I = *impl_;
    if (!I.ok || size <= 0) return out;
    float k = size / kBakeSize;
    float boxW = max.x - min.x;
    std::vector<uint32_t> cps = decodeUtf8(utf8);

    // Break into lines of code points.
    std::vector<std::vector<uint32_t>> lines(1);
    std::vector<float> widths(1, 0.0f);
    size_t wordStart = 0;  // index in the current line where the current word starts
    for (uint32_t cp : cps) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            lines.emplace_back();
            widths.push_back(0);
            wordStart = 0;
            continue;
        }
        auto& line = lines.back();
        float adv = I.glyph(cp)->xadvance * k;
        // The space itself will sit at line.size(), so the next word starts one further.
        if (cp == ' ') wordStart = line.size() + 1;
        // A space never forces a break, and a glyph wider than the box still gets placed because
        // an empty line is not broken. With glyphs 10 wide and a box of 50, "ab cdef" overflows at
        // 'e': "cd" is carried over, leaving "ab" and "cdef".
        if (wrap && boxW > 0 && widths.back() + adv > boxW && !line.empty() && cp != ' ') {
            // Move the current word to a new line when it does not fit; break a word longer than the box.
            std::vector<uint32_t> carry;
            // With no space in the line, wordStart is 0 and nothing is carried: the long word is
            // split right here.
            if (wordStart > 0 && wordStart <= line.size()) {
                carry.assign(line.begin() + static_cast<long>(wordStart), line.end());
                line.resize(wordStart);
                while (!line.empty() && line.back() == ' ') line.pop_back();
            }
            // Measured again without the carried word and trailing spaces, so that centred and
            // right-aligned lines sit correctly.
            float w = 0;
            for (uint32_t c : line) w += I.glyph(c)->xadvance * k;
            widths.back() = w;
            // This may reallocate `lines` and leave `line` dangling, hence lines.back() below.
            lines.push_back(carry);
            float cw = 0;
            for (uint32_t c : carry) cw += I.glyph(c)->xadvance * k;
            widths.push_back(cw);
            wordStart = 0;
        }
        lines.back().push_back(cp);
        widths.back() += adv;
    }

    float lh = lineHeight(size);
    float total = lh * static_cast<float>(lines.size());
    float top = (min.y + max.y) / 2 + total / 2;  // y up: the first line's top
    for (size_t li = 0; li < lines.size(); ++li) {
        float w = widths[li];
        float x = alignment == 0 ? min.x : alignment == 2 ? max.x - w : (min.x + max.x - w) / 2;
        float baseline = top - static_cast<float>(li) * lh - I.ascent * k;
        for (uint32_t cp : lines[li]) {
            const stbtt_packedchar* g = I.glyph(cp);
            // Spaces and glyphs without a picture give no quad but still advance x below.
            if (cp != ' ' && g->x1 > g->x0) {
                GlyphQuad q;
                // The packed offsets run downwards from the baseline while layout runs upwards, so
                // yoff2, the glyph's bottom, gives min.y. The atlas also runs downwards: uvMin.y
                // belongs to max.y.
                q.min = {x + g->xoff * k, baseline - g->yoff2 * k};
                q.max = {x + g->xoff2 * k, baseline - g->yoff * k};
                q.uvMin = {g->x0 / static_cast<float>(kAtlasWidth), g->y0 / static_cast<float>(kAtlasHeight)};
                q.uvMax = {g->x1 / static_cast<float>(kAtlasWidth), g->y1 / static_cast<float>(kAtlasHeight)};
                out.push_back(q);
            }
            x += g->xadvance * k;
        }
    }
    return out;
}

}  // namespace stopline::desktop
