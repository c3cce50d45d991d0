/*
 * Reads clips and controllers from JSON into a library that is then queried by name. Each reader
 * below validates one level of the file and fills its output as it goes; the first problem stops
 * the load with a message that says where it is. loadJson gathers one file's results aside and
 * adds them to the library only when the whole file is good. Controllers refer to clips by
 * pointer, so a clip must stand in the same file or in one loaded before. loadDirectory fills one
 * library from a directory, while shared keeps a finished library per directory and hands it out
 * again as long as its sources are the same.
 */
#include "platform/animation/animation_library.h"

#include "platform/core/json_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/json_reader.h"

namespace stopline {

// Returns -1 for an unknown name. The reader uses this both to refuse duplicate states and to
// check the names in "entry" and in transitions.
int AnimatorController::stateIndex(const std::string& stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// The pointer goes into the parameters vector, so adding a parameter may invalidate it. The reader
// looks parameters up for use only after the whole list has been read.
const AnimatorParameter* AnimatorController::parameter(const std::string& paramName) const {
    for (const auto& p : parameters)
        if (p.name == paramName) return &p;
    return nullptr;
}

namespace {

using Json = nlohmann::json;

// Carries the place in the file that a message should name. It refers to the caller's error text,
// so nested copies with a longer place all write to the same string, and fail returns false so
// that a reader can report and leave in one statement.
struct Where {
    std::string& error;
    std::string at;
    bool fail(const std::string& what) const {
        error = at + ": " + what;
        return false;
    }
};

// Leaves out untouched on failure, so a default already there survives. Numbers written as text
// are refused, not converted.
bool number(const Json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d)) return false;
    out = static_cast<float>(d);
    return true;
}

// Refuses misspelt keys that would otherwise be ignored without a word. Callers first make sure
// that j is an object, because an array's elements have no keys to ask for.
bool onlyKeys(const Json& j, std::initializer_list<const char*> keys, const Where& w) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : keys) known = known || it.key() == k;
        if (!known) return w.fail("unknown key \"" + it.key() + "\"");
    }
    return true;
}

// Also establishes that the entry is an object, which is why callers run it before onlyKeys.
bool nameOf(const Json& j, std::string& out, const Where& w) {
    if (!j.is_object()) return w.fail("each entry is an object");
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        return w.fail("needs a \"name\"");
    out = j["name"].get<std::string>();
    return true;
}

std::optional<TrackProperty> propertyFromName(const std::string& n) {
    // Counts through the enumerators, so Active must stay the last one and their values must stay
    // without gaps.
    for (int i = 0; i <= static_cast<int>(TrackProperty::Active); ++i) {
        auto p = static_cast<TrackProperty>(i);
        if (n == trackPropertyName(p)) return p;
    }
    return std::nullopt;
}

// Writes only the numbers that the property uses; the rest of out keeps the zeros a new Keyframe
// starts with.
bool readKeyValue(const Json& v, TrackProperty p, glm::vec4& out, const Where& w) {
    int width = trackPropertyWidth(p);
    if (p == TrackProperty::Active) {
        if (!v.is_boolean()) return w.fail("an \"active\" key's value is true or false");
        // The flag goes into all four numbers, as 1 or 0, since keys store every kind of value in
        // the same vector.
        out = glm::vec4(v.get<bool>() ? 1.0f : 0.0f);
        return true;
    }
    if (width == 1) {
        if (!number(v, out.x)) return w.fail("a " + std::string(trackPropertyName(p)) + " key's value is a number");
        return true;
    }
    if (!v.is_array() || static_cast<int>(v.size()) != width)
        return w.fail("a " + std::string(trackPropertyName(p)) + " key's value is " + std::to_string(width) + " numbers");
    for (int i = 0; i < width; ++i)
        if (!number(v[static_cast<size_t>(i)], out[i]))
            return w.fail("a " + std::string(trackPropertyName(p)) + " key's value is " + std::to_string(width) + " numbers");
    return true;
}

// Fills t step by step, so after a failure it may be half read; readClip then drops it. The
// property has to be known before the keys, because it decides what form their values take.
bool readTrack(const Json& j, AnimationTrack& t, const Where& w) {
    if (!j.is_object()) return w.fail("a track is an object");
    if (!onlyKeys(j, {"path", "property", "relative", "keys"}, w)) return false;
    if (j.contains("path")) {
        if (!j["path"].is_string()) return w.fail("\"path\" is a text of child names");
        t.path = j["path"].get<std::string>();
    }
    if (!j.contains("property") || !j["property"].is_string()) return w.fail("needs a \"property\"");
    auto p = propertyFromName(j["property"].get<std::string>());
    if (!p) return w.fail("unknown property " + j["property"].dump());
    t.property = *p;
    if (j.contains("relative")) {
        if (!j["relative"].is_boolean()) return w.fail("\"relative\" is true or false");
        t.relative = j["relative"].get<bool>();
        // Only position, rotation, scale, anchoredPosition and sizeDelta may be relative; flags,
        // colours and alphas always replace what the object holds.
        if (t.relative && (t.property == TrackProperty::Active || t.property == TrackProperty::ImageColor ||
                           t.property == TrackProperty::TextColor || t.property == TrackProperty::ImageAlpha ||
                           t.property == TrackProperty::TextAlpha))
            return w.fail("a " + std::string(trackPropertyName(t.property)) + " track cannot be relative");
    }
    // An empty list is refused because readClip takes the last key of each track without checking.
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) return w.fail("needs \"keys\", at least one");
    // Starting below 0 lets the first key stand at 0. After that each time must be strictly later
    // than the one before, which gives sampling its sorted keys and segments longer than zero.
    float last = -1;
    for (size_t i = 0; i < j["keys"].size(); ++i) {
        const Json& k = j["keys"][i];
        Where kw{w.error, w.at + ", key " + std::to_string(i)};
        if (!k.is_object()) return kw.fail("a key is {\"t\": SECONDS, \"value\": ...}");
        if (!onlyKeys(k, {"t", "value", "ease"}, kw)) return false;
        Keyframe key;
        if (!k.contains("t") || !number(k["t"], key.time) || key.time < 0) return kw.fail("\"t\" is a time of 0 or more");
        if (key.time <= last) return kw.fail("keys must be in increasing time");
        last = key.time;
        if (!k.contains("value")) return kw.fail("needs a \"value\"");
        if (!readKeyValue(k["value"], t.property, key.value, kw)) return false;
        if (k.contains("ease")) {
            // An "ease" that is not a text becomes an empty result and so fails with the same
            // message as an unknown name. A key without "ease" stays linear.
            auto e = k["ease"].is_string() ? easingFromName(k["ease"].get<std::string>()) : std::nullopt;
            if (!e) return kw.fail("unknown easing " + k["ease"].dump());
            key.easing = *e;
        }
        t.keys.push_back(key);
    }
    return true;
}

// The name has already been read and checked by loadJson, so only the other keys are handled here.
bool readClip(const Json& j, AnimationClip& c, const Where& w) {
    if (!onlyKeys(j, {"name", "length", "loop", "tracks"}, w)) return false;
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) return w.fail("\"loop\" is true or false");
        c.loop = j["loop"].get<bool>();
    }
    if (j.contains("tracks")) {
        if (!j["tracks"].is_array()) return w.fail("\"tracks\" is a list");
        for (size_t i = 0; i < j["tracks"].size(); ++i) {
            AnimationTrack t;
            if (!readTrack(j["tracks"][i], t, Where{w.error, w.at + ", track " + std::to_string(i)})) return false;
            c.tracks.push_back(std::move(t));
        }
    }
    // Without a "length" the clip ends at its latest key. Tracks ending at 1.5 s and 2 s give 2; a
    // "length" of 3 then holds the last values for one more second, and a "length" of 1 is
    // refused.
    float end = 0;
    for (const auto& t : c.tracks) {
        end = std::max(end, t.keys.back().time);
        c.hasRelative = c.hasRelative || t.relative;
    }
    c.length = end;
    if (j.contains("length")) {
        if (!number(j["length"], c.length) || c.length < end)
            return w.fail("\"length\" is a number of seconds, at least the time of the last key");
    }
    // clipTime answers 0 for a clip without length, so a loop of that kind could never advance. A
    // clip that does not loop may have length 0, for instance one without tracks.
    if (c.loop && !(c.length > 0)) return w.fail("a looping clip needs a length above 0");
    return true;
}

// Splits the text at white space into name, comparison and number: "Speed > 0.5" gives three
// parts, and a fourth part is an error. Without the spaces, "Speed>0.5" is taken as one long name
// and matches no parameter. The controller's parameters must be read before this runs, since they
// decide which form is allowed.
bool readCondition(const Json& j, const AnimatorController& c, AnimatorCondition& out, const Where& w) {
    if (!j.is_string()) return w.fail("a condition is a text: \"Name\", \"!Name\" or \"Name OP NUMBER\"");
    std::istringstream in(j.get<std::string>());
    std::string name, op, rest;
    in >> name >> op;
    std::string valueText;
    in >> valueText >> rest;
    if (name.empty() || !rest.empty()) return w.fail("cannot read the condition " + j.dump());
    // The mark belongs to the name itself: "!Open" tests that Open is false. It is cut off before
    // the lookup and refused further down if a comparison follows.
    bool negated = name[0] == '!';
    if (negated) name.erase(0, 1);
    const AnimatorParameter* p = c.parameter(name);
    if (!p) return w.fail("the condition " + j.dump() + " names no parameter of the controller");
    out.parameter = name;
    if (op.empty()) {
        if (p->kind != AnimatorParameter::Kind::Bool) return w.fail(name + " is a float: compare it with a number");
        out.op = negated ? AnimatorCondition::Op::IsFalse : AnimatorCondition::Op::IsTrue;
        return true;
    }
    if (negated || p->kind != AnimatorParameter::Kind::Float)
        return w.fail("only a float parameter compares with a number: " + j.dump());
    static const std::pair<const char*, AnimatorCondition::Op> ops[] = {
        {"<", AnimatorCondition::Op::Less},       {"<=", AnimatorCondition::Op::LessEqual},
        {">", AnimatorCondition::Op::Greater},    {">=", AnimatorCondition::Op::GreaterEqual},
        {"==", AnimatorCondition::Op::Equal},     {"!=", AnimatorCondition::Op::NotEqual},
    };
    bool found = false;
    for (auto& [text, o] : ops)
        if (op == text) out.op = o, found = true;
    if (!found) return w.fail("unknown comparison " + op + " in " + j.dump());
    // A missing number, one out of range, trailing characters and infinity all end in the same
    // message. For "0.5x" the conversion uses 3 of 4 characters, so the length test rejects it.
    try {
        size_t used = 0;
        out.value = std::stof(valueText, &used);
        if (used != valueText.size() || !std::isfinite(out.value)) throw std::invalid_argument("");
    } catch (...) {
        return w.fail("the condition " + j.dump() + " needs a number after " + op);
    }
    return true;
}

// The order of the sections matters: states may name parameters, and the entry and the transitions
// name states, so each list is complete before anything looks into it. The order of the keys in
// the file does not matter.
bool readController(const Json& j, AnimatorController& c, const std::map<std::string, const AnimationClip*>& clips,
                    const Where& w) {
    if (!onlyKeys(j, {"name", "parameters", "entry", "states", "transitions"}, w)) return false;
    if (j.contains("parameters")) {
        if (!j["parameters"].is_array()) return w.fail("\"parameters\" is a list");
        for (const Json& pj : j["parameters"]) {
            AnimatorParameter p;
            Where pw{w.error, w.at + ", parameter"};
            if (!nameOf(pj, p.name, pw)) return false;
            pw.at += " " + p.name;
            if (!onlyKeys(pj, {"name", "type", "default"}, pw)) return false;
            // A missing type, or one that is not a text, becomes empty and falls through to the
            // error below.
            std::string type = pj.contains("type") && pj["type"].is_string() ? pj["type"].get<std::string>() : "";
            if (type == "bool") p.kind = AnimatorParameter::Kind::Bool;
            else if (type == "float") p.kind = AnimatorParameter::Kind::Float;
            else return pw.fail("\"type\" is \"bool\" or \"float\"");
            if (pj.contains("default")) {
                const Json& d = pj["default"];
                // Both kinds are stored as a float, with a bool as 1 or 0. The empty branch for
                // floats is deliberate, as number has already written the value in its condition.
                if (p.kind == AnimatorParameter::Kind::Bool && d.is_boolean()) p.defaultValue = d.get<bool>() ? 1.0f : 0.0f;
                else if (p.kind == AnimatorParameter::Kind::Float && number(d, p.defaultValue)) {
                } else return pw.fail("\"default\" does not match the type");
            }
            if (c.parameter(p.name)) return pw.fail("declared twice");
            c.parameters.push_back(p);
        }
    }
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) return w.fail("needs \"states\", at least one");
    for (const Json& sj : j["states"]) {
        AnimatorState s;
        Where sw{w.error, w.at + ", state"};
        if (!nameOf(sj, s.name, sw)) return false;
        sw.at += " " + s.name;
        if (!onlyKeys(sj, {"name", "clip", "speed", "time"}, sw)) return false;
        // Names must be unique because transitions are resolved to an index by name, which would
        // find just the first of two.
        if (c.stateIndex(s.name) >= 0) return sw.fail("declared twice");
        if (sj.contains("clip")) {
            // The clip is optional, but when given it must be known: from an earlier file or from
            // the clips of this one.
            auto it = sj["clip"].is_string() ? clips.find(sj["clip"].get<std::string>()) : clips.end();
            if (it == clips.end()) return sw.fail("no clip named " + sj["clip"].dump());
            s.clip = it->second;
        }
        if (sj.contains("speed") && !number(sj["speed"], s.speed)) return sw.fail("\"speed\" is a number");
        if (sj.contains("time")) {
            // Only a float parameter can be named here. Its name is stored, not the pointer.
            const AnimatorParameter* p = sj["time"].is_string() ? c.parameter(sj["time"].get<std::string>()) : nullptr;
            if (!p || p->kind != AnimatorParameter::Kind::Float) return sw.fail("\"time\" names a float parameter");
            s.timeParameter = p->name;
        }
        c.states.push_back(std::move(s));
    }
    if (j.contains("entry")) {
        // A value that is not a text is treated like an unknown name, so both are refused.
        c.entry = j["entry"].is_string() ? c.stateIndex(j["entry"].get<std::string>()) : -1;
        if (c.entry < 0) return w.fail("\"entry\" names no state");
    }
    if (j.contains("transitions")) {
        if (!j["transitions"].is_array()) return w.fail("\"transitions\" is a list");
        for (size_t i = 0; i < j["transitions"].size(); ++i) {
            const Json& tj = j["transitions"][i];
            Where tw{w.error, w.at + ", transition " + std::to_string(i)};
            if (!tj.is_object()) return tw.fail("a transition is an object");
            if (!onlyKeys(tj, {"from", "to", "when", "exitTime"}, tw)) return false;
            AnimatorTransition t;
            if (!tj.contains("from") || !tj["from"].is_string()) return tw.fail("needs \"from\": a state or \"any\"");
            std::string from = tj["from"].get<std::string>();
            // "any" is stored as -1, the same number stateIndex gives for an unknown name. The
            // next check therefore looks at the text as well, to tell the two apart.
            t.from = from == "any" ? -1 : c.stateIndex(from);
            if (from != "any" && t.from < 0) return tw.fail("\"from\" names no state");
            t.to = tj.contains("to") && tj["to"].is_string() ? c.stateIndex(tj["to"].get<std::string>()) : -1;
            if (t.to < 0) return tw.fail("\"to\" names no state");
            if (tj.contains("when")) {
                if (!tj["when"].is_array()) return tw.fail("\"when\" is a list of conditions");
                for (const Json& cj : tj["when"]) {
                    AnimatorCondition cond;
                    if (!readCondition(cj, c, cond, tw)) return false;
                    t.conditions.push_back(cond);
                }
            }
            if (tj.contains("exitTime") && (!number(tj["exitTime"], t.exitTime) || t.exitTime < 0))
                return tw.fail("\"exitTime\" is a fraction of the clip, 0 or more");
            // A negative exitTime counts as none given, and an empty "when" list counts as no
            // conditions.
            if (t.conditions.empty() && t.exitTime < 0)
                return tw.fail("a transition needs conditions or an exit time, or it would fire at once");
            c.transitions.push_back(std::move(t));
        }
    }
    return true;
}

}  // namespace

// Everything is built in local maps first, so a file that fails leaves the library as it was.
bool AnimationLibrary::loadJson(const Json& j, const std::string& file, std::string& error) {
    if (!j.is_object()) {
        error = file + ": an animation file is {\"clips\": [...], \"controllers\": [...]}";
        return false;
    }
    if (!onlyKeys(j, {"clips", "controllers"}, Where{error, file})) return false;
    std::map<std::string, std::unique_ptr<AnimationClip>> newClips;
    // Holds the clips of earlier files together with those read so far from this one. It serves
    // both the duplicate check and the controllers' lookups, so clip names are unique across the
    // whole library.
    std::map<std::string, const AnimationClip*> visible;
    for (auto& [n, c] : clips_) visible[n] = c.get();
    if (j.contains("clips")) {
        if (!j["clips"].is_array()) return Where{error, file}.fail("\"clips\" is a list");
        for (const Json& cj : j["clips"]) {
            auto c = std::make_unique<AnimationClip>();
            Where w{error, file + ": clip"};
            if (!nameOf(cj, c->name, w)) return false;
            w.at += " " + c->name;
            if (visible.count(c->name)) return w.fail("declared twice");
            if (!readClip(cj, *c, w)) return false;
            visible[c->name] = c.get();
            newClips[c->name] = std::move(c);
        }
    }
    std::map<std::string, std::unique_ptr<AnimatorController>> newControllers;
    if (j.contains("controllers")) {
        if (!j["controllers"].is_array()) return Where{error, file}.fail("\"controllers\" is a list");
        for (const Json& cj : j["controllers"]) {
            auto c = std::make_unique<AnimatorController>();
            Where w{error, file + ": controller"};
            if (!nameOf(cj, c->name, w)) return false;
            w.at += " " + c->name;
            if (controllers_.count(c->name) || newControllers.count(c->name)) return w.fail("declared twice");
            if (!readController(cj, *c, visible, w)) return false;
            newControllers[c->name] = std::move(c);
        }
    }
    // Moving the owning pointers leaves the clips at their addresses, so the pointers that
    // controller states took from visible stay valid.
    for (auto& [n, c] : newClips) clips_[n] = std::move(c);
    for (auto& [n, c] : newControllers) controllers_[n] = std::move(c);
    return true;
}

// A directory that does not exist counts as one without animations and succeeds. When a file
// fails, the files loaded before it stay in the library.
bool AnimationLibrary::loadDirectory(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return true;
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory listings come in no fixed order. Sorting makes the load repeatable, and it decides
    // which files' clips a controller can already use.
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        Json j;
        std::string why;
        if (!in || !readJson(ss.str(), j, why)) {
            error = p.string() + ": not valid JSON: " + why;
            return false;
        }
        if (!loadJson(j, p.string(), error)) return false;
    }
    return true;
}

// Returns null with error set when a file cannot be read or loaded. A missing or empty directory
// gives an empty library instead.
std::shared_ptr<const AnimationLibrary> AnimationLibrary::shared(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".json") files.push_back(e.path().string());
    // Compares as paths to get the same order as loadDirectory, so clips become visible to
    // controllers in the same sequence.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return fs::path(a) < fs::path(b); });
    std::vector<std::shared_ptr<const Json>> trees;
    for (const auto& f : files) {
        auto tree = sharedJsonFile(f, error);
        if (!tree) return nullptr;
        trees.push_back(std::move(tree));
    }
    struct Made {
        std::vector<std::string> files;
        std::vector<std::shared_ptr<const Json>> trees;
        std::shared_ptr<const AnimationLibrary> library;
    };
    static std::mutex mutex;
    static std::map<std::string, Made> made;
    {
        std::lock_guard lock(mutex);
        // Trees are compared by address, not by content. The cache entry owns its trees, so no new
        // tree can appear at the address of an old one and be mistaken for it.
        if (auto it = made.find(dir); it != made.end() && it->second.files == files && it->second.trees == trees)
            return it->second.library;
    }
    // Built without the lock, so a slow load does not hold up other callers. Two threads may
    // therefore build the same library at once; each returns its own, and the one stored last
    // serves later calls.
    auto lib = std::make_shared<AnimationLibrary>();
    for (size_t i = 0; i < files.size(); ++i)
        if (!lib->loadJson(*trees[i], files[i], error)) return nullptr;
    std::lock_guard lock(mutex);
    // Replaces an outdated entry. Callers that still hold the old library keep it alive through
    // their own pointer.
    made[dir] = Made{std::move(files), std::move(trees), lib};
    return lib;
}

// Returns null for an unknown name. The library owns the clip, so the pointer must not outlive it.
const AnimationClip* AnimationLibrary::clip(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second.get();
}

// Follows the same rule as clip: null when unknown, and valid only as long as the library exists.
const AnimatorController* AnimationLibrary::controller(const std::string& name) const {
    auto it = controllers_.find(name);
    return it == controllers_.end() ? nullptr : it->second.get();
}

}  // namespace stopline
