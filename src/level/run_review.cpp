/*
 * Lists the judged events of a finished run and replays the seconds before a chosen one inside the
 * current scene. openList gets a run through takeRun and fillRows writes its events on a fixed set
 * of row buttons; play then runs the game again in a second engine, storing the car's pose and the
 * state of the meshes frame by frame. After that update only moves a cursor over the stored
 * frames, lateUpdate follows with the camera, and endReplay undoes it all and returns to the list.
 * In the menu the rows are kept run files instead, and choosing one hands it through the static
 * `pending` to the RunReview that starts in the level loaded next.
 */
#include "level/run_review.h"

#include <algorithm>
#include <span>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "level/gamemanager.h"
#include "level/gamemanager_2.h"
#include "platform/media/render_components.h"
#include "platform/replay/run_recorder.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/scene/type_registry.h"
#include "platform/ui/event_binding.h"
#include "platform/ui/ui_components.h"

namespace stopline {

// The buttons made in awake() name these operations by string, so a name changed here must change
// there too.
STOPLINE_COMPONENT(RunReview) {
    t.op("openList", &RunReview::openList)
        .op("closeList", &RunReview::closeList)
        .op("play", &RunReview::play)
        .op("normalSpeed", &RunReview::normalSpeed)
        .op("halfSpeed", &RunReview::halfSpeed)
        .op("back", &RunReview::back)
        .op("nextPage", &RunReview::nextPage);
}

namespace {

const glm::vec4 kPanel{0.06f, 0.08f, 0.12f, 0.93f};
const glm::vec4 kRow{0.16f, 0.2f, 0.28f, 1};
const glm::vec4 kAction{0.1f, 0.35f, 0.7f, 1};

// A kind without an entry is shown under its own name.
std::string kindName(const std::string& k) {
    if (k == "reward") return "Reward";
    if (k == "fine") return "Fine";
    if (k == "strike") return "Strike";
    if (k == "hint") return "Hint";
    if (k == "failure") return "Failed";
    if (k == "complete") return "Finished";
    return k;
}

// Minutes, then seconds padded to two digits with one decimal: 65.5 gives m = 1 and 5.5 left, so
// "1:05.5".
std::string clock(double seconds) {
    char b[32];
    const int m = static_cast<int>(seconds / 60);
    std::snprintf(b, sizeof b, "%d:%04.1f", m, seconds - m * 60);
    return b;
}

// Negative numbers bring their own sign, so only a plus is added: "+5 coins", "-5 coins". Zero
// gives an empty text.
std::string coinsText(int coins) {
    if (coins == 0) return "";
    return (coins > 0 ? "+" : "") + std::to_string(coins) + " coins";
}

}  // namespace

// Both anchors sit at one point, so `size` is the panel's own size and not a difference from its
// parent's. A colour with zero alpha adds no Image, which leaves a bare container; the title and
// the replay screen are made that way.
GameObject& RunReview::panel(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                             glm::vec4 color) {
    GameObject& o = engine().createObject(name, parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    if (color.w > 0) o.addComponent<Image>().color = color;
    return o;
}

// The anchors span the whole parent, so the negative sizeDelta makes the text 30 narrower and 10
// lower than the parent, whatever its size.
Text& RunReview::label(GameObject& parent, const std::string& text, float size, int align) {
    GameObject& o = engine().createObject("text", &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {-30, -10};
    auto& t = o.addComponent<Text>();
    t.fontSize = size;
    t.alignment = align;
    t.setText(text);
    return t;
}

// The click is bound by name to an operation of this component on this object. A negative `arg`
// means the operation takes none; 0 must stay a real argument, since it is the first row's index.
GameObject& RunReview::button(GameObject* parent, const std::string& name, const std::string& text, glm::vec2 anchor,
                              glm::vec2 pos, glm::vec2 size, const std::string& op, int arg) {
    GameObject& o = panel(parent, name, anchor, pos, size, kAction);
    auto& b = o.addComponent<Button>();
    EventBinding bind;
    bind.target = ObjectRef(&gameObject());
    bind.component = kTypeName;
    bind.operation = op;
    if (arg >= 0) bind.arg = Value(arg);
    b.onClick.push_back(bind);
    label(o, text, 44);
    return o;
}

// Builds the whole interface once and leaves its three parts hidden: update() decides when the
// review button shows, openList() shows the list and play() the replay screen.
void RunReview::awake() {
    GameObject* root = &gameObject();
    reviewButton_ = ObjectRef(&button(root, "ReviewButton", "Review", {0.5f, 0.1f}, {0, 0}, {380, 110}, "openList"));
    reviewButton_.hide();

    GameObject& list = panel(root, "List", {0.5f, 0.5f}, {0, 0}, {1500, 960}, kPanel);
    list_ = ObjectRef(&list);
    GameObject& title = panel(&list, "Title", {0.5f, 1}, {0, -60}, {1400, 90}, {0, 0, 0, 0});
    title_ = ObjectRef(&title);
    label(title, "Your drive", 56);
    // The rows are a fixed pool that fillRows() reuses for every page. The argument `i` given here
    // only makes the binding carry one; fillRows() replaces it with the event's index. Rows are 62
    // high and 70 apart, so 8 stays free between them.
    for (int i = 0; i < kRows; ++i) {
        GameObject& row = button(&list, "Row" + std::to_string(i), "", {0.5f, 1}, {0, -160.0f - i * 70.0f}, {1380, 62}, "play", i);
        row.getComponent<Image>()->color = kRow;
        if (auto* t = row.getComponentInChildren<Text>()) {
            t->fontSize = 34;
            t->alignment = 0;
        }
        rows_.push_back(ObjectRef(&row));
    }
    more_ = ObjectRef(&button(&list, "More", "More", {0.5f, 0}, {-260, 70}, {360, 90}, "nextPage"));
    button(&list, "Back", "Back", {0.5f, 0}, {260, 70}, {360, 90}, "back");
    list_.hide();

    // Transparent, so that the replayed scene is seen behind the caption and the buttons.
    GameObject& player = panel(root, "Replay", {0.5f, 0.5f}, {0, 0}, {1920, 1080}, {0, 0, 0, 0});
    player_ = ObjectRef(&player);
    GameObject& cap = panel(&player, "Caption", {0.5f, 1}, {0, -80}, {1600, 110}, kPanel);
    caption_ = ObjectRef(&cap);
    label(cap, "", 42);
    button(&player, "Normal", "Normal speed", {0.5f, 0}, {-440, 80}, {400, 100}, "normalSpeed");
    button(&player, "Half", "Half speed", {0.5f, 0}, {0, 80}, {400, 100}, "halfSpeed");
    button(&player, "Back", "Back", {0.5f, 0}, {440, 80}, {400, 100}, "back");
    player_.hide();
}

// In the menu only the button's place and text change. In a level, a run left in `pending` by the
// menu is reviewed at once.
void RunReview::start() {
    if (menu) {
        if (GameObject* b = reviewButton_.get()) {
            if (auto* rt = b->getComponent<RectTransform>()) {
                rt->anchorMin = rt->anchorMax = {0.12f, 0.08f};
            }
            if (auto* t = b->getComponentInChildren<Text>()) t->setText("Past runs");
        }
        return;
    }
    if (pending) {
        // Opened from the menu: the level stands still behind its review.
        RunFile run = std::move(*pending);
        // Moving from an optional leaves it holding a value, so without this reset the next level
        // to start would take it for a run to review.
        pending.reset();
        levelReview_ = true;
        // Set before any replay starts: showShapes() saves this zero and clearShapes() puts it
        // back, so the level stays still between replays too.
        engine().setTimeScale(0);
        reviewRun(std::move(run));
    }
}

// The ghost, marker, camera and shape copies are made without this object as their parent, so they
// are removed by hand. clearShapes() also turns the level's own renderers back on.
void RunReview::onDestroy() {
    clearShapes();
    if (GameObject* g = ghost_.get()) engine().destroy(*g);
    if (GameObject* m = marker_.get()) engine().destroy(*m);
    if (GameObject* c = camera_.get()) engine().destroy(*c);
}

bool RunReview::listOpen() const {
    GameObject* l = list_.get();
    return l && l->activeInHierarchy();
}

// haveRun_ makes takeRun() keep this run instead of fetching one from the recorder.
void RunReview::reviewRun(RunFile run) {
    run_ = std::move(run);
    haveRun_ = true;
    events_ = run_.judged;
    openList();
}

// Fills events_ from one of three sources: the kept files in the menu, the run handed over by
// reviewRun(), or the last one the recorder finished. False means there is nothing to list.
bool RunReview::takeRun() {
    if (menu) {
        keptFiles_ = RunRecorder::keptRuns("");
        events_.clear();
        // Each file gets exactly one row, readable or not, because play() uses the same index for
        // events_ and keptFiles_. An unreadable file shows its name and the reason.
        for (const auto& f : keptFiles_) {
            std::ifstream in(f, std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            std::string why;
            auto r = RunFile::read(ss.str(), why);
            JudgeEvent e;  // a row of the list: one kept run
            e.kind = "run";
            e.what = r ? r->label : std::filesystem::path(f).filename().string() + ": " + why;
            if (r)
                for (const auto& j : r->judged) e.coins += j.coins;
            events_.push_back(e);
        }
        run_ = RunFile{};
        run_.label = "Past runs";
        return !events_.empty();
    }
    if (haveRun_) return true;
    RunRecorder* rec = RunRecorder::of(engine());
    if (!rec || rec->finished().empty()) return false;
    // Copied, so the review holds its own run whatever the recorder does with its list.
    run_ = rec->finished().back();
    events_ = run_.judged;
    return true;
}

void RunReview::update() {
    // While the review is up, what the level shows later (its result panels coming one after
    // another) waits behind it, and comes back with the rest.
    if (!hidden_.empty()) hideResultPanels(true);
    if (replaying()) {
        // The cursor counts stored frames: at speed 1 it moves one frame per update, at 0.5 two
        // updates share a frame.
        cursor_ += speed_;
        if (cursor_ >= static_cast<double>(path_.size() - 1)) {
            cursor_ = static_cast<double>(path_.size() - 1);
            // The last frame is held for 90 updates, and the next one ends the replay.
            if (++heldAtEnd_ > 90) endReplay();  // counted in frames: a level opened for review stands still
        }
        // endReplay() has just emptied path_; going on would index into it, and size() - 1 would
        // wrap round.
        if (!replaying()) return;
        // A cursor at 10.5 blends frames 10 and 11 half and half. On the last frame j is held
        // equal to i.
        const size_t i = static_cast<size_t>(cursor_);
        const size_t j = std::min(i + 1, path_.size() - 1);
        const float t = static_cast<float>(cursor_ - static_cast<double>(i));
        if (GameObject* g = ghost_.get()) {
            g->setPosition(glm::mix(path_[i].position, path_[j].position, t));
            g->setRotation(glm::slerp(path_[i].rotation, path_[j].rotation, t));
        }
        placeShapes(i, j, t);
        return;
    }
    if (listOpen()) return;
    RunRecorder* rec = RunRecorder::of(engine());
    bool ready = haveRun_ || (rec && rec->runFinished());
    if (menu) {
        // Beside the level lists, when runs are kept.
        ready = false;
        // Looks among the canvas's children for an active one whose name ends in the 11 letters
        // "LevelsPanel" with something before them.
        if (GameObject* canvas = gameObject().parent())
            for (ObjectId id : canvas->children())
                if (GameObject* c = engine().get(id); c && c->activeSelf() && c->name.size() > 11 &&
                                                      c->name.compare(c->name.size() - 11, 11, "LevelsPanel") == 0)
                    ready = true;
        // The kept runs are listed again on every 60th update with a level list open, the first
        // one included, and not on each frame.
        if (ready && (frameCount_++ % 60) == 0) keptFiles_ = RunRecorder::keptRuns("");
        ready = ready && !keptFiles_.empty();
    }
    GameObject* b = reviewButton_.get();
    // Switched only when the state differs, so show and hide are not called every frame.
    if (b && ready != b->activeSelf()) ready ? reviewButton_.show() : reviewButton_.hide();
}

// Works from the pose update() gave the ghost. With no camera or ghost there is no replay to
// follow.
void RunReview::lateUpdate() {
    GameObject* cam = camera_.get();
    GameObject* g = ghost_.get();
    if (!cam || !g) return;
    // The chase camera: behind the car and above it, looking a little ahead of it.
    glm::vec3 fwd = g->rotation() * glm::vec3(0, 0, 1);
    // Only the heading counts, so the view does not tip with the car on a slope.
    fwd.y = 0;
    // A car pointing straight up or down has no level heading, and normalising a zero vector would
    // give no number; the view then faces along z.
    if (glm::length(fwd) < 1e-3f) fwd = {0, 0, 1};
    fwd = glm::normalize(fwd);
    glm::vec3 at = g->position() + glm::vec3(0, 1.0f, 0) + fwd * 2.0f;
    glm::vec3 from = g->position() - fwd * 9.0f + glm::vec3(0, 4.0f, 0);
    // From 4 up and 9 behind to 1 up and 2 ahead is a drop of 3 over 11, so the pitch comes out at
    // about 15 degrees, positive for looking down.
    glm::vec3 dir = glm::normalize(at - from);
    cam->setPosition(from);
    const float yaw = glm::degrees(std::atan2(dir.x, dir.z));
    // Rounding can push dir.y just past 1, where asin has no value.
    const float pitch = glm::degrees(-std::asin(std::clamp(dir.y, -1.0f, 1.0f)));
    cam->setEulerAngles({pitch, yaw, 0});
}

// hidden_ is both the list of what to bring back and the sign that a review is up. Without `more`
// a second call does nothing; update() passes true to catch panels the level shows later. Only
// active panels are noted, so those already hidden stay hidden when the rest return.
void RunReview::hideResultPanels(bool more) {
    if (!hidden_.empty() && !more) return;
    GameObject* canvas = gameObject().parent();
    if (!canvas) return;
    for (ObjectId id : canvas->children()) {
        GameObject* c = engine().get(id);
        // This object lies on the same canvas; hiding it would take the list and the replay screen
        // with it.
        if (!c || c == &gameObject() || !c->activeSelf()) continue;
        hidden_.push_back(ObjectRef(c));
    }
    for (auto& r : hidden_)
        if (r.get() && r.get()->activeSelf()) r.hide();
}

// Emptying the list also stops update() from hiding the panels again.
void RunReview::restoreResultPanels() {
    for (auto& r : hidden_) r.show();
    hidden_.clear();
}

// Writes the current page of events_ on the row buttons and hides the rows left over. Event times
// are shown from the start of the run, hence the subtraction of its clock.
void RunReview::fillRows() {
    const double start = Engine::ticksToSeconds(run_.clock.ticks);
    for (int i = 0; i < kRows; ++i) {
        const size_t k = static_cast<size_t>(page_ * kRows + i);
        GameObject* row = rows_[static_cast<size_t>(i)].get();
        if (!row) continue;
        if (k >= events_.size()) {
            rows_[static_cast<size_t>(i)].hide();
            continue;
        }
        const JudgeEvent& e = events_[k];
        std::string text = clock(e.time - start) + "   " + kindName(e.kind);
        if (e.coins) text += "  " + coinsText(e.coins);
        if (!e.what.empty() && e.kind != "reward" && e.kind != "fine") text += "   " + e.what.substr(0, 60);
        // A menu row stands for a whole run, so its label and coin total replace the event text
        // made above.
        if (menu) text = e.what + "   " + (e.coins >= 0 ? "+" : "") + std::to_string(e.coins) + " coins";
        if (auto* t = row->getComponentInChildren<Text>()) t->setText(text);
        // The row passes its index in events_, not its place on the page: row 2 of the second page
        // sends kRows + 2.
        if (auto* b = row->getComponent<Button>(); b && !b->onClick.empty()) b->onClick[0].arg = Value(static_cast<int>(k));
        rows_[static_cast<size_t>(i)].show();
    }
    if (GameObject* t = title_.get())
        if (auto* tx = t->getComponentInChildren<Text>()) {
            // The total covers the whole run, not just the page shown.
            int coins = 0;
            for (const auto& e : events_) coins += e.coins;
            tx->setText(menu ? "Past runs: choose one to review"
                             : run_.label + ": " + std::to_string(events_.size()) + " events, " + (coins >= 0 ? "+" : "") +
                                   std::to_string(coins) + " coins");
        }
    // Depends on the number of events and not on the page, since nextPage() goes round from the
    // last page to the first.
    const bool more = events_.size() > static_cast<size_t>(kRows);
    if (GameObject* m = more_.get(); m && m->activeSelf() != more) more ? more_.show() : more_.hide();
}

// A run is taken first, so when there is none the screen stays as it was.
void RunReview::openList() {
    if (!takeRun()) return;
    page_ = 0;
    hideResultPanels();
    reviewButton_.hide();
    player_.hide();
    fillRows();
    list_.show();
}

void RunReview::nextPage() {
    // Rounds up: kRows + 1 events make 2 pages, and from page 1 the next is (1 + 1) % 2 = 0, the
    // first again.
    const int pages = static_cast<int>((events_.size() + kRows - 1) / kRows);
    page_ = pages > 0 ? (page_ + 1) % pages : 0;
    fillRows();
}

void RunReview::closeList() {
    list_.hide();
    restoreResultPanels();
}

// `index` counts in events_. In the menu it picks a file and opens its level; in a level it picks
// the event to replay. An index outside the list is ignored.
void RunReview::play(int index) {
    if (index < 0 || static_cast<size_t>(index) >= events_.size()) return;
    if (menu) {
        // A kept run: its level opens, paused, with the run's selection record, and shows its review.
        if (static_cast<size_t>(index) >= keptFiles_.size()) return;
        std::ifstream in(keptFiles_[static_cast<size_t>(index)], std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        std::string why;
        auto r = RunFile::read(ss.str(), why);
        // A run that no longer reads, or whose scene the engine does not know, leaves the menu as
        // it is.
        if (!r || engine().sceneIndex(r->scene) < 0) return;
        for (const auto& [name, text] : r->statics) {
            if (name.rfind("MainMenu.", 0) != 0) continue;  // the level chosen, the car
            const StaticInfo* info = StaticRegistry::instance().find(name);
            Value v;
            // The value's text starts with a type letter and one more character, so the value
            // itself begins at index 2. Only whole numbers and booleans are taken over.
            if (text.size() > 2 && text[0] == 'i') v = Value(std::atoi(text.c_str() + 2));
            else if (text.size() > 2 && text[0] == 'b') v = Value(text[2] == '1');
            else continue;
            std::string err;
            if (info) info->set(v, err);
        }
        // Must be set before the scene loads, because the new level's RunReview looks for it in
        // start().
        pending = std::move(*r);
        engine().loadScene(pending->scene);
        return;
    }
    const JudgeEvent e = events_[static_cast<size_t>(index)];
    // Event frames count on the recording engine's clock, so the run's first frame is taken off:
    // frame 1600 of a run begun at 1000 is its frame 600. An event too near the start replays from
    // 0, as the unsigned subtraction would otherwise wrap.
    const uint64_t to = e.frame - run_.clock.frames;
    const uint64_t before = static_cast<uint64_t>(kSecondsBefore * run_.fps);
    const uint64_t from = to > before ? to - before : 0;
    // The level's controllers are the game's singletons: the replay aside must leave them as they are.
    CompRef<Gamemanager> gm = Gamemanager::instance;
    CompRef<Gamemanager_2> gm2 = Gamemanager_2::inst;
    std::string error;
    std::vector<PoseSample> path;
    // Drops the last replay's tracks and material names together; the new `materials` map numbers
    // them from 0 again.
    clearShapes();
    std::map<const Material*, int> materials;
    size_t frames = 0;
    bool ok = RunPlayer::replayAside(run_, engine().config().assetsDir, from, to, [&](Engine& aside, uint64_t) {
        RunRecorder* rec = RunRecorder::of(aside);
        if (GameObject* car = rec ? aside.get(rec->subject()) : nullptr) path.push_back({car->position(), car->rotation()});
        recordShapes(aside, frames++, materials);
    }, error);
    // A frame without the car adds no pose, so unequal counts mean it was missing at some point.
    // Equal counts also make one index serve for both the car's path and the shapes.
    if (ok && path.size() != frames) {
        ok = false;
        error = "the run has no player car";
    }
    // Put back whether or not the replay worked.
    Gamemanager::instance = gm;
    Gamemanager_2::inst = gm2;
    list_.hide();
    player_.show();
    Text* cap = caption_.get() ? caption_.get()->getComponentInChildren<Text>() : nullptr;
    if (!ok) {
        // The tracks may be half recorded, so they go. The replay screen stays up with the reason,
        // and back() leaves it by finding player_ active.
        clearShapes();
        if (cap) cap->setText("This run cannot be replayed: " + error);
        return;
    }
    path_ = std::move(path);
    cursor_ = 0;
    heldAtEnd_ = 0;
    speed_ = 1;
    markerAt_ = e.place;
    const double start = Engine::ticksToSeconds(run_.clock.ticks);
    if (cap)
        cap->setText(kindName(e.kind) + (e.coins ? " " + coinsText(e.coins) : "") + " at " + clock(e.time - start) +
                     ": the seconds before it");
    Engine& en = engine();
    // The car's place, followed by the camera; the shapes of the level around it, as they were.
    GameObject& ghost = en.createObject("ReviewCar");
    ghost.setPosition(path_.front().position);
    ghost.setRotation(path_.front().rotation);
    ghost_ = ObjectRef(&ghost);
    GameObject& marker = en.createObject("ReviewMarker");
    marker.setPosition(e.place);
    Material* red = en.assets().material("signal_red");
    GameObject& pole = en.createObject("pole", &marker);
    pole.placeLocalPosition({0, 2.5f, 0});
    pole.placeLocalScale({0.9f, 2.5f, 0.9f});
    pole.setEulerAngles({180, 0, 0});  // the cone points down at the place
    auto& pr = pole.addComponent<MeshRenderer>();
    pr.mesh = "cone";
    pr.material = red;
    pr.castShadows = false;
    GameObject& ring = en.createObject("ring", &marker);
    // Raised slightly, so that it does not lie in one plane with a surface at the place's own
    // height.
    ring.placeLocalPosition({0, 0.06f, 0});
    ring.placeLocalScale({0.5f, 1, 0.5f});
    auto& rr = ring.addComponent<MeshRenderer>();
    rr.mesh = "plane";
    rr.material = red;
    rr.castShadows = false;
    marker_ = ObjectRef(&marker);
    GameObject& cam = en.createObject("ReviewCamera");
    auto& c = cam.addComponent<Camera>();
    c.depth = 100;
    c.fieldOfView = 55;
    camera_ = ObjectRef(&cam);
    showShapes();
    hideResultPanels();
}

// Compares within a small tolerance, so that rounding does not count as a change. A rotation and
// its negated quaternion turn things alike, hence the absolute value of the dot product.
bool RunReview::ShapeState::sameAs(const ShapeState& o) const {
    constexpr float kNear = 1e-4f;
    if (visible != o.visible) return false;
    if (!visible) return true;  // where an unseen shape is does not show
    return material == o.material && glm::all(glm::lessThan(glm::abs(position - o.position), glm::vec3(kNear))) &&
           std::abs(glm::dot(rotation, o.rotation)) > 1 - kNear &&
           glm::all(glm::lessThan(glm::abs(scale - o.scale), glm::vec3(kNear))) &&
           glm::all(glm::lessThan(glm::abs(tint - o.tint), glm::vec4(kNear)));
}

namespace {

// Takes world values, so a copy can be placed from them without the original's parents.
RunReview::ShapeState stateOf(const GameObject& o, const MeshRenderer& r, int material) {
    RunReview::ShapeState s;
    s.position = o.position();
    s.rotation = o.rotation();
    s.scale = o.lossyScale();
    s.material = material;
    s.tint = r.tint;
    s.visible = o.activeInHierarchy() && r.enabled();
    return s;
}

// Every object of the scene with a renderer, with the sibling indices that lead to it.
void eachShape(const Engine& e, const std::function<void(GameObject&, MeshRenderer&, const std::vector<int>&)>& fn) {
    // One key is shared by the whole walk, growing and shrinking with the depth; {2, 0} is the
    // first child of the third root. A callback that wants to keep it must copy it.
    std::vector<int> key;
    std::function<void(ObjectId)> walk = [&](ObjectId id) {
        GameObject* o = e.get(id);
        if (!o) return;
        if (auto* r = o->getComponent<MeshRenderer>()) fn(*o, *r, key);
        for (size_t k = 0; k < o->children().size(); ++k) {
            key.push_back(static_cast<int>(k));
            walk(o->children()[k]);
            key.pop_back();
        }
    };
    const auto& roots = e.sceneRoots();
    for (size_t k = 0; k < roots.size(); ++k) {
        key.push_back(static_cast<int>(k));
        walk(roots[k]);
        key.pop_back();
    }
}

// The way back from a key to an object. Null when a step leads nowhere in this scene; the object
// found may still be a different one, so the caller compares names.
GameObject* atKey(const Engine& e, const std::vector<int>& key) {
    std::span<const ObjectId> level = e.sceneRoots();
    GameObject* o = nullptr;
    for (int k : key) {
        if (k < 0 || static_cast<size_t>(k) >= level.size()) return nullptr;
        o = e.get(level[static_cast<size_t>(k)]);
        if (!o) return nullptr;
        level = o->children();
    }
    return o;
}

}  // namespace

// Called once per replayed frame, in order from 0. The first call makes a track for each renderer
// in the scene, and later calls follow only those. A track's `frames` stays empty as long as its
// shape does not change, which keeps the still part of the level cheap.
void RunReview::recordShapes(Engine& aside, size_t frame, std::map<const Material*, int>& materials) {
    // Numbers materials in the order they are met and keeps their names, by which placeShapes()
    // finds them in this engine. -1 stands for none.
    auto materialOf = [&](const MeshRenderer& r) {
        if (!r.material) return -1;
        auto [it, added] = materials.emplace(r.material, static_cast<int>(materialNames_.size()));
        if (added) materialNames_.push_back(r.material->name);
        return it->second;
    };
    if (frame == 0) {
        // The replay's first frame: the shapes it shows are the scene's, as they stand.
        eachShape(aside, [&](GameObject& o, MeshRenderer& r, const std::vector<int>& key) {
            ShapeTrack t;
            t.key = key;
            t.name = o.name;
            t.path = o.path();
            t.mesh = r.mesh;
            t.castShadows = r.castShadows;
            t.first = stateOf(o, r, materialOf(r));
            t.source = o.id();
            shapes_.push_back(std::move(t));
        });
        return;
    }
    for (ShapeTrack& t : shapes_) {
        GameObject* o = aside.get(t.source);
        MeshRenderer* r = o ? o->getComponent<MeshRenderer>() : nullptr;
        ShapeState s;
        if (r) {
            s = stateOf(*o, *r, materialOf(*r));
        } else {  // gone since
            // Keeps its last pose and only turns invisible, so the blend into this frame does not
            // jump elsewhere.
            s = t.frames.empty() ? t.first : t.frames.back();
            s.visible = false;
        }
        if (t.frames.empty()) {
            if (s.sameAs(t.first)) continue;
            // A shape first changing in frame 5 gets 5 copies of its first state, for frames 0 to
            // 4, and its new state lands at index 5. From then on each frame adds one, so the
            // index is the replay's frame.
            t.frames.assign(frame, t.first);  // it stood as it was until now
        }
        t.frames.push_back(s);
    }
}

// Sorts out which tracks need a copy: those that changed during the replay, have no counterpart in
// the level, or differ from it. Each counterpart is hidden while its copy stands in for it.
void RunReview::showShapes() {
    Engine& en = engine();
    // Only what the level does not show as it was: the rest of the city stands where it stood.
    std::vector<ShapeTrack> shown;
    for (ShapeTrack& t : shapes_) {
        GameObject* live = atKey(en, t.key);
        if (live && live->name != t.name) live = nullptr;
        MeshRenderer* r = live ? live->getComponent<MeshRenderer>() : nullptr;
        if (!r) live = nullptr;
        if (t.frames.empty() && live) {
            // The live material by its index among the replay's (one it never used counts as other).
            int material = -1;
            if (r->material) {
                auto at = std::find(materialNames_.begin(), materialNames_.end(), r->material->name);
                // -2 matches neither a recorded material nor -1 for none, so the shape counts as
                // different.
                material = at == materialNames_.end() ? -2 : static_cast<int>(at - materialNames_.begin());
            }
            if (stateOf(*live, *r, material).sameAs(t.first)) continue;
        }
        t.live = live ? ObjectRef(live) : ObjectRef();
        shown.push_back(std::move(t));
    }
    shapes_ = std::move(shown);
    if (shapes_.empty()) return;
    GameObject& root = en.createObject("ReviewScene");
    shapeRoot_ = ObjectRef(&root);
    for (ShapeTrack& t : shapes_) {
        GameObject& copy = en.createObject(t.name, &root);
        auto& m = copy.addComponent<MeshRenderer>();
        m.mesh = t.mesh;
        m.castShadows = t.castShadows;
        t.copy = ObjectRef(&copy);
        if (GameObject* live = t.live.get())
            if (auto* r = live->getComponent<MeshRenderer>(); r && r->enabled()) {
                r->setEnabled(false);
                hiddenShapes_.push_back(t.live);
            }
    }
    // The level stands still behind its replay.
    timeScaleBefore_ = en.timeScale();
    en.setTimeScale(0);
    // Places the copies on the first frame now, so they do not stand at the origin until the next
    // update.
    placeShapes(0, 0, 0);
}

// Puts each copy between stored frames i and j. The root is never moved, so the recorded world
// values serve as local ones. A shape that never changed has only its first state for both ends.
void RunReview::placeShapes(size_t i, size_t j, float t) {
    AssetStore& assets = engine().assets();
    for (const ShapeTrack& s : shapes_) {
        GameObject* copy = s.copy.get();
        auto* m = copy ? copy->getComponent<MeshRenderer>() : nullptr;
        if (!m) continue;
        const ShapeState& a = s.frames.empty() ? s.first : s.frames[std::min(i, s.frames.size() - 1)];
        const ShapeState& b = s.frames.empty() ? s.first : s.frames[std::min(j, s.frames.size() - 1)];
        copy->placeLocalPosition(glm::mix(a.position, b.position, t));
        copy->placeLocalRotation(glm::slerp(a.rotation, b.rotation, t));
        copy->placeLocalScale(glm::mix(a.scale, b.scale, t));
        // Visibility, material and tint are not blended but switch halfway: t = 0.3 still shows
        // frame i, 0.5 already shows j.
        const ShapeState& now = t < 0.5f ? a : b;
        if (m->enabled() != now.visible) m->setEnabled(now.visible);
        m->material = now.material >= 0 ? assets.material(materialNames_[static_cast<size_t>(now.material)]) : nullptr;
        m->tint = now.tint;
    }
}

// Gives the level back its renderers and its time scale and forgets the tracks. Calling it again
// does nothing more, so play(), endReplay() and onDestroy() need not check first.
void RunReview::clearShapes() {
    for (auto& h : hiddenShapes_)
        if (GameObject* o = h.get())
            if (auto* r = o->getComponent<MeshRenderer>()) r->setEnabled(true);
    hiddenShapes_.clear();
    if (GameObject* root = shapeRoot_.get()) {
        engine().destroy(*root);
        engine().setTimeScale(timeScaleBefore_);
    }
    shapeRoot_ = ObjectRef();
    shapes_.clear();
    materialNames_.clear();
}

// Only the step changes, so the speed can be switched in mid-replay without losing the place.
void RunReview::normalSpeed() { speed_ = 1; }
void RunReview::halfSpeed() { speed_ = 0.5; }

// Also serves after a failed replay, when there is no path or ghost to remove. page_ is left
// alone, so the list returns at the page the event was chosen from.
void RunReview::endReplay() {
    path_.clear();
    clearShapes();
    if (GameObject* g = ghost_.get()) engine().destroy(*g);
    if (GameObject* m = marker_.get()) engine().destroy(*m);
    if (GameObject* c = camera_.get()) engine().destroy(*c);
    ghost_ = marker_ = camera_ = ObjectRef();
    player_.hide();
    fillRows();
    list_.show();
}

// Goes one step back: from the replay screen to the list, from the list to the level or, for a run
// chosen in the menu, to the menu. The replay screen is tested by itself too, since a failed
// replay shows it with no path.
void RunReview::back() {
    if (replaying() || (player_.get() && player_.get()->activeSelf())) {
        endReplay();
        return;
    }
    if (listOpen()) {
        closeList();
        if (levelReview_) {
            // Back to the menu the run was chosen in.
            engine().setTimeScale(1);
            engine().loadScene("Main Menu");
            return;
        }
        reviewButton_.show();
    }
}

}  // namespace stopline
