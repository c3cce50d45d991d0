/*
 * Turns what the player car touches into short rule words for the autoplay table, in two stages.
 * While a level runs, the trigger and collision callbacks go through note, which appends raw facts
 * to the component's list without judging them. ruleEvents then reads such a list from front to
 * back and gives the facts that matter a text and a penalty flag, and summarizeEvents folds the
 * result into one line. The order of the list matters, since an exit is matched to the entry that
 * came before it.
 */
#include "app/autopilot_witness.h"

#include <map>

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"

namespace stopline {

STOPLINE_COMPONENT(AutoplayWitness) {}

void AutoplayWitness::note(WitnessedEvent::Kind kind, const GameObject& other) {
    WitnessedEvent e;
    e.kind = kind;
    e.time = engine().time();
    e.name = other.name;
    e.tag = other.tag;
    e.where = other.position();
    // The speed is taken at the moment of contact because the yield rule is judged from it later.
    // It stays 0 when the car object has no VehicleController.
    if (auto* vc = gameObject().getComponent<VehicleController>()) e.speed = vc->speed;
    events.push_back(std::move(e));
}

namespace {

using Kind = WitnessedEvent::Kind;

// Zones whose rule is judged on leaving: an exit reported means the car did not stand.
struct StopRule {
    const char* zone;
    const char* obeyed;
    const char* broken;
};
constexpr StopRule kStopRules[] = {
    {"Stopplz", "stop ok", "stop ran -20"},
    {"peoplemove", "pedestrians waited", "pedestrians ignored -20"},
    {"peoplemove2", "pedestrians waited", "pedestrians ignored -20"},
};

const StopRule* stopRule(const std::string& name) {
    for (const auto& r : kStopRules)
        if (name == r.zone) return &r;
    return nullptr;
}

// What entering a zone of this name or tag means, or nullptr for zones without a rule.
const char* enterWord(const WitnessedEvent& e, bool& penalty) {
    penalty = false;
    const std::string& n = e.name;
    if (n == "Coins") return "coin +10";
    if (n == "checkpoint") return "checkpoint +20";
    if (n == "greenlight") return "green light +20";
    if (n == "Yellowlight") return "yellow light";
    if (n == "yield") {
        // The limit itself counts as too fast: 30 gives "yield ignored -20", 29.9 gives "gave way
        // +20".
        penalty = e.speed >= 30;
        return penalty ? "yield ignored -20" : "gave way +20";
    }
    if (n == "notenter") {
        penalty = true;
        return "no entry -20";
    }
    if (n == "doubleline") {
        penalty = true;
        return "double line -20";
    }
    if (n == "Finish") return "finish";
    if (e.tag == "FinishP") return "parked";
    if (n == "fuel_bar") return "fuel gauge";
    if (n == "turn_left" || n == "turn_Right") return "turn instruction";
    if (n == "snowpnl") return "snow offer";
    if (n == "Animationup" || e.tag == "Animationup") return "ramp";
    if (e.tag == "AnimationRight") return "turn ramp";
    if (n == "instration") return "slow zone";
    if (n == kSpeedWarning) {
        penalty = true;
        return "speeding";
    }
    return nullptr;
}

}  // namespace

std::vector<RuleEvent> ruleEvents(const std::vector<WitnessedEvent>& events) {
    std::vector<RuleEvent> out;
    // Holds indexes rather than pointers, because `out` keeps growing and may move its elements.
    std::map<std::string, size_t> openStop;  // zone name -> its "obeyed" entry in `out`
    for (const auto& e : events) {
        if (e.kind == Kind::Collision) {
            // Case matters here: the tag "fail" is a strike alone, while "Fail", as tag or name,
            // also costs 10 coins.
            if (e.tag == "fail") {
                out.push_back({"hit " + e.name + " (strike)", true});
            } else if (e.tag == "Fail" || e.name == "Fail") {
                out.push_back({"hit " + e.name + " -10 (strike)", true});
            } else if (e.tag == "walk" || e.tag == "char" || e.tag == "Girl") {
                out.push_back({"pedestrian hit", true});
            } else {
                out.push_back({"crash into " + e.name, false});
            }
            continue;
        }
        if (const StopRule* r = stopRule(e.name)) {
            if (e.kind == Kind::Enter) {
                openStop[e.name] = out.size();
                out.push_back({r->obeyed, false});
            } else if (auto it = openStop.find(e.name); it != openStop.end()) {
                // The entry is rewritten where it stands, so the event keeps its place from the
                // moment of entering: if "stop ok" is item 3, leaving Stopplz turns item 3 into
                // "stop ran -20". An exit with no open entry is ignored.
                out[it->second] = {r->broken, true};
                openStop.erase(it);
            }
            continue;
        }
        if (e.name == "signlred") {
            // Entering this zone adds nothing to the table; the penalty comes with the exit.
            if (e.kind == Kind::Exit) out.push_back({"red light run -20", true});
            continue;
        }
        if (e.kind != Kind::Enter) continue;
        bool penalty = false;
        if (const char* w = enterWord(e, penalty)) out.push_back({w, penalty});
    }
    return out;
}

std::string summarizeEvents(const std::vector<RuleEvent>& events, bool penaltiesOnly) {
    std::vector<std::pair<std::string, int>> folded;
    for (const auto& e : events) {
        if (penaltiesOnly && !e.penalty) continue;
        // A linear search keeps the texts in the order first met, which a map would lose: coin,
        // yellow light, coin becomes "coin +10 x2, yellow light".
        auto it = std::find_if(folded.begin(), folded.end(), [&](auto& f) { return f.first == e.text; });
        if (it == folded.end())
            folded.emplace_back(e.text, 1);
        else
            ++it->second;
    }
    std::string s;
    for (const auto& [text, n] : folded) {
        if (!s.empty()) s += ", ";
        s += text;
        if (n > 1) s += " x" + std::to_string(n);
    }
    return s.empty() ? "-" : s;
}

}  // namespace stopline
