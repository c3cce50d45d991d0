#include "platform/ui/text_contrast.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/scene/assets.h"
#include "platform/scene/game_object.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_layout.h"

namespace stopline {

namespace {

std::optional<Color> recipeColour(const nlohmann::json& r, const char* key) {
    if (!r.is_object() || !r.contains(key)) return std::nullopt;
    const auto& c = r[key];
    if (!c.is_array() || c.size() < 3 || c.size() > 4) return std::nullopt;
    Color out(1);
    for (size_t i = 0; i < c.size(); ++i) {
        if (!c[i].is_number()) return std::nullopt;
        out[static_cast<int>(i)] = std::clamp(c[i].get<float>(), 0.0f, 1.0f);
    }
    return out;
}

float channel(float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

}  // namespace

Color spriteFill(const Sprite* sprite) {
    if (!sprite) return Color(1);
    const nlohmann::json& r = sprite->recipe;
    std::string kind = r.is_object() && r.contains("kind") && r["kind"].is_string() ? r["kind"].get<std::string>() : "";
    // Thin strokes on a clear picture: what lies beneath shows through.
    if (kind == "needle" || kind == "ring") return Color(0, 0, 0, 0);
    if (kind == "gradient") {
        Color top = recipeColour(r, "top").value_or(Color(1)), bottom = recipeColour(r, "bottom").value_or(Color(0.6f, 0.6f, 0.6f, 1));
        return (top + bottom) * 0.5f;
    }
    // An icon without its disc shows mostly its symbol.
    if (kind == "icon") return recipeColour(r, r.contains("background") ? "background" : "color").value_or(Color(1));
    return recipeColour(r, "color").value_or(Color(1));
}

bool spriteClear(const Sprite* sprite) {
    if (!sprite || !sprite->recipe.is_object()) return false;
    const nlohmann::json& r = sprite->recipe;
    std::string kind = r.contains("kind") && r["kind"].is_string() ? r["kind"].get<std::string>() : "";
    if (kind != "rounded" && kind != "circle") return false;
    bool border = r.contains("border") && r["border"].is_number() && r["border"].get<float>() > 0;
    return !border && recipeColour(r, "color").value_or(Color(1)).w <= 0.02f;
}

float relativeLuminance(Color c) { return 0.2126f * channel(c.x) + 0.7152f * channel(c.y) + 0.0722f * channel(c.z); }

float contrastRatio(Color a, Color b) {
    float la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

std::optional<TextBackground> textBackground(const GameObject& o) {
    // The images from the text's own object upwards; compose the see-through ones over what lies
    // beneath them, from the first opaque one down.
    // An image the text stands outside of (a caption under its button) is not what it is read on.
    std::vector<std::pair<Color, const GameObject*>> layers;  // nearest first
    const ScreenRect mine = UiLayout::designRect(o);
    const glm::vec2 middle = (mine.min + mine.max) / 2.0f;
    for (const GameObject* a = &o; a; a = a->parent()) {
        const Image* img = a->getComponent<Image>();
        if (!img || !img->enabled()) continue;
        if (a != &o && !UiLayout::designRect(*a).contains(middle)) continue;
        Color c = img->color * spriteFill(img->sprite());
        if (c.w <= 0.02f) continue;
        layers.push_back({c, a});
        if (c.w >= 0.98f) break;
    }
    if (layers.empty() || layers.back().first.w < 0.5f) return std::nullopt;
    Color under = layers.back().first;
    for (auto it = std::next(layers.rbegin()); it != layers.rend(); ++it)
        under = Color(glm::mix(glm::vec3(under), glm::vec3(it->first), it->first.w), 1);
    under.w = 1;
    return TextBackground{under, layers.front().second};
}

std::vector<TextBackground> textBackgrounds(const GameObject& o) {
    std::vector<TextBackground> out;
    auto base = textBackground(o);
    if (base) out.push_back(*base);
    ScreenRect mine = UiLayout::designRect(o);
    glm::vec2 middle = (mine.min + mine.max) / 2.0f;
    Engine* engine = Engine::current();
    // Images drawn before the text inside its panel: earlier siblings of each object from the text
    // up to the panel, and what they hold.
    std::vector<const GameObject*> under;
    std::function<void(const GameObject&)> collect = [&](const GameObject& g) {
        if (g.getComponent<Image>()) under.push_back(&g);
        for (ObjectId c : g.children())
            if (const GameObject* child = engine ? engine->get(c) : nullptr) collect(*child);
    };
    for (const GameObject* a = &o; a && (!base || a != base->on); a = a->parent()) {
        const GameObject* parent = a->parent();
        if (!parent || parent->getComponent<Canvas>()) break;  // other panels of the screen are not its own
        for (ObjectId c : parent->children()) {
            if (c == a->id()) break;
            const GameObject* sib = engine ? engine->get(c) : nullptr;
            // A page beside the text's own (a container over the whole panel) is shown instead of it.
            const RectTransform* rt = sib ? sib->getComponent<RectTransform>() : nullptr;
            bool page = rt && !sib->getComponent<Image>() && rt->anchorMin == glm::vec2(0, 0) && rt->anchorMax == glm::vec2(1, 1);
            if (sib && !page) collect(*sib);
        }
    }
    for (const GameObject* g : under) {
        const Image* img = g->getComponent<Image>();
        if (!img->enabled() || !UiLayout::designRect(*g).contains(middle)) continue;
        Color c = img->color * spriteFill(img->sprite());
        if (c.w <= 0.02f || (!base && c.w < 0.5f)) continue;
        Color ground = base ? base->color : c;
        Color mixed(glm::mix(glm::vec3(ground), glm::vec3(c), std::clamp(c.w, 0.0f, 1.0f)), 1);
        out.push_back({mixed, g});
    }
    return out;
}

std::optional<float> textContrast(const GameObject& o, TextBackground* worst) {
    const Text* t = o.getComponent<Text>();
    if (!t) return std::nullopt;
    std::optional<float> lowest;
    for (const TextBackground& bg : textBackgrounds(o)) {
        Color ink(glm::mix(glm::vec3(bg.color), glm::vec3(t->color), std::clamp(t->color.w, 0.0f, 1.0f)), 1);
        float r = contrastRatio(ink, bg.color);
        if (!lowest || r < *lowest) {
            lowest = r;
            if (worst) *worst = bg;
        }
    }
    return lowest;
}

}  // namespace stopline
