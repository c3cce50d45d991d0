#pragma once
// Route guidance in school-driving and driving-mode levels: arrows on the road along the level's
// route ahead of the car, fading with distance and passing as the car follows them, and a small map
// of the route with the car on it. Both come from the level's "route" points (the ones a careful
// driver takes), which the autopilot follows too. The guide hides (fully transparent, so it adds no
// trace lines) when the car is not being driven or the level has no route.
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/scene/game_object.h"

namespace stopline {

class MeshRenderer;
class RectTransform;
class Image;

class RouteGuide : public Component {
public:
    STOPLINE_TYPE_NAME(RouteGuide);
    int arrows = 8;          // arrows on the road ahead
    float spacing = 7.0f;    // metres between them
    float ahead = 9.0f;      // metres from the car to the first (past its bonnet from the camera)
    float mapSize = 300;     // the map's side in reference pixels
    glm::vec2 mapPosition{1540, 660};  // its centre on the reference screen

    void lateUpdate() override;

    // The route being shown, as ground points (x, z); empty when none.
    const std::vector<glm::vec2>& route() const { return points_; }
    // How far along the route the car is, in metres.
    float progress() const { return s_; }

private:
    bool readRoute();
    void build();
    void hideAll();
    glm::vec2 at(float s) const;
    // The same point, looked for from the segment ending at point `from` on (a hint: any point at
    // or before the answer's segment gives the same answer); `from` becomes the segment found, a
    // hint for any s further along.
    glm::vec2 at(float s, size_t& from) const;
    // The guide's own objects as they stand (nullptr: gone), looked up again when the tree changed.
    void findOwnObjects();
    uint64_t standingAt_ = 0;
    glm::vec2 direction(float s) const;
    float project(glm::vec2 p, float from, float to) const;
    glm::vec2 mapPoint(glm::vec2 ground) const;

    ObjectRef level_;
    std::vector<glm::vec2> points_;
    std::vector<float> lengths_;  // cumulative, one per point
    bool ordered_ = true;         // every length is a number: searches may start from a hint
    float s_ = 0;
    bool placed_ = false;
    glm::vec2 lo_{0}, hi_{0};
    // The guide's own objects with their components, looked up once when they are made: the guide
    // adds them and nothing takes a component away, so each pointer holds while its object lives.
    struct Arrow {
        ObjectRef object;
        MeshRenderer* mesh = nullptr;
        GameObject* standing = nullptr;
        // The turn last worked out for it, and the direction along the route it was worked out for.
        bool turned = false;
        glm::vec2 turnedFor{0};
        glm::quat turn{1, 0, 0, 0};
        uint64_t placedVersion = 0;  // its object's transform version once the guide placed it
    };
    struct Mark {
        ObjectRef object;
        RectTransform* rect = nullptr;
        Image* image = nullptr;
        GameObject* standing = nullptr;
        // What the guide painted it with last, while `painted`.
        bool painted = false;
        glm::vec2 paintedAt{0};
        Color paintedColor{};
    };
    std::vector<Arrow> arrowObjects_;
    // What the arrows were placed for last (compared bit for bit), while arrowsPlaced_.
    struct ArrowsFor {
        float along, ahead, spacing, end;
    };
    ArrowsFor arrowsFor_{};
    bool arrowsPlaced_ = false;
    std::vector<Mark> dots_;
    Mark map_, carMark_, finishMark_;
    bool built_ = false;
    // Where the route's dots and the finish lie on the map, worked out for the route read last and
    // the map's size and place below.
    struct DotSpot {
        float along;  // metres along the route
        glm::vec2 onMap;
    };
    std::vector<DotSpot> dotSpots_;
    glm::vec2 finishSpot_{0};
    struct MapPlace {
        float size = 0;
        glm::vec2 position{0};
    };
    MapPlace dotsFor_;
    bool dotsPlaced_ = false;
    // Every dot stands painted as the loop over them last left it, then with dotsAhead_ of them still
    // to go (the dots lie in order along the route, so that count says which): while both hold, the
    // loop would paint nothing anew.
    bool dotsCurrent_ = false;
    size_t dotsAhead_ = 0;
};

}  // namespace stopline
