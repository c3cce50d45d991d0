#pragma once
// The review of a run (data name "RunReview"): once a level's result shows, a Review button opens the
// list of the run's events in time order (what, when, coins); each opens a replay of the few seconds
// before it, seen from a chase camera with the place of the event marked, at normal or half speed,
// then the list again; Back returns to the result panel. The replay is computed aside from the
// recorded run (a headless engine never drawn, re-simulating the whole level from the run's seed and
// input) and shown as copies of every shape that moved, turned on or off or changed its look in those
// seconds, or stands otherwise now: the player car, the traffic, the walkers, the signals' lamps. The
// level's own shapes are hidden and the level stands still meanwhile, and nothing in it reacts to the
// copies (they have no colliders or behaviour).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/replay/run_file.h"
#include "platform/replay/run_player.h"
#include "platform/scene/game_object.h"

namespace stopline {

class Text;
struct Material;

class RunReview : public Component {
public:
    STOPLINE_TYPE_NAME(RunReview);
    static constexpr double kSecondsBefore = 5.0;
    static constexpr int kRows = 10;
    // Installed in level scenes and the menu while this is on (the game in its window).
    static inline bool installed = false;
    // A kept run chosen in the menu's level list, reviewed once its level scene stands.
    static inline std::optional<RunFile> pending;
    // In the menu: the list shows the kept runs of every level, and choosing one opens its level
    // paused, with that run's review.
    bool menu = false;

    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

    // ---- operations (the interface's buttons) ----
    void openList();
    void closeList();
    void play(int index);      // the replay before event `index` of the list, at normal speed
    void normalSpeed();
    void halfSpeed();
    void back();               // from a replay to the list, from the list to the panel
    void nextPage();

    // ---- a run from the level list: reviews `run` instead of the level's own last run ----
    void reviewRun(RunFile run);

    bool listOpen() const;
    bool replaying() const { return !path_.empty(); }
    const std::vector<JudgeEvent>& events() const { return events_; }
    double speed() const { return speed_; }

    // One shape of the level as the replay shows it, frame by frame.
    struct ShapeState {
        glm::vec3 position{0};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1};
        int material = -1;  // into materialNames_; -1 none
        glm::vec4 tint{1};
        bool visible = false;
        bool sameAs(const ShapeState& o) const;
    };
    struct ShapeTrack {
        std::vector<int> key;  // sibling indices from the scene's roots down to the object
        std::string name, path, mesh;
        bool castShadows = true;
        ShapeState first;
        std::vector<ShapeState> frames;  // empty while it is as `first`
        ObjectId source;                 // in the engine the replay ran in
        ObjectRef copy;                  // what the review shows
        ObjectRef live;                  // the level's own object, hidden meanwhile
    };
    // The shapes of the current replay (for tests: where each is shown, what it stands for).
    const std::vector<ShapeTrack>& shapes() const { return shapes_; }

private:
    GameObject& panel(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                      glm::vec4 color);
    Text& label(GameObject& parent, const std::string& text, float size, int align = 1);
    GameObject& button(GameObject* parent, const std::string& name, const std::string& text, glm::vec2 anchor, glm::vec2 pos,
                       glm::vec2 size, const std::string& op, int arg = -1);
    bool takeRun();
    void fillRows();
    void endReplay();
    void hideResultPanels(bool more = false);
    void recordShapes(Engine& aside, size_t frame, std::map<const Material*, int>& materials);
    void showShapes();
    void placeShapes(size_t i, size_t j, float t);
    void clearShapes();
    void restoreResultPanels();

    RunFile run_;
    bool haveRun_ = false;
    std::vector<JudgeEvent> events_;
    int page_ = 0;
    ObjectRef reviewButton_, list_, title_, player_, caption_, more_;
    std::vector<ObjectRef> rows_;
    ObjectRef ghost_, marker_, camera_;
    std::vector<PoseSample> path_;
    double cursor_ = 0;
    double speed_ = 1;
    int heldAtEnd_ = 0;
    uint64_t frameCount_ = 0;
    bool levelReview_ = false;  // a level opened from the menu for this review only
    std::vector<std::string> keptFiles_;
    glm::vec3 markerAt_{0};
    std::vector<ObjectRef> hidden_;
    std::vector<ShapeTrack> shapes_;
    std::vector<std::string> materialNames_;
    std::vector<ObjectRef> hiddenShapes_;  // the level's renderers switched off for the replay
    ObjectRef shapeRoot_;
    float timeScaleBefore_ = 1;
};

}  // namespace stopline
