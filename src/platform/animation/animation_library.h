#pragma once
// The animation files of a game: clips and controllers in JSON under assets/animations/. A file is
//   {"clips": [CLIP...], "controllers": [CONTROLLER...]}
//   CLIP       {"name", "length"?, "loop"?, "tracks": [{"path"?, "property", "relative"?,
//               "keys": [{"t", "value", "ease"?}...]}...]}
//   CONTROLLER {"name", "parameters"?: [{"name", "type": "bool"|"float", "default"?}...],
//               "entry"?, "states": [{"name", "clip"?, "speed"?, "time"?}...],
//               "transitions"?: [{"from": STATE|"any", "to", "when"?: [COND...], "exitTime"?}...]}
//   COND       "Name" (bool true), "!Name" (bool false), or "Name OP NUMBER" with OP < <= > >= == !=
// Clip names and controller names are each unique across all files. Every fault names the file and
// where in it.
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/animation/animation_clip.h"
#include "platform/animation/animator_controller.h"

namespace stopline {

class AnimationLibrary {
public:
    // Reads every *.json under `dir` in name order; a missing directory is an empty library.
    bool loadDirectory(const std::string& dir, std::string& error);
    // The same, made once per process for the same files and shared by every engine (on any thread)
    // that reads them: nothing changes a library once it is made. nullptr with the fault in `error`.
    static std::shared_ptr<const AnimationLibrary> shared(const std::string& dir, std::string& error);
    // Adds the clips and controllers of one file's JSON (`file` names it in errors). On error the
    // library is left as it was.
    bool loadJson(const nlohmann::json& j, const std::string& file, std::string& error);

    const AnimationClip* clip(const std::string& name) const;
    const AnimatorController* controller(const std::string& name) const;
    const std::map<std::string, std::unique_ptr<AnimatorController>>& controllers() const { return controllers_; }
    const std::map<std::string, std::unique_ptr<AnimationClip>>& clips() const { return clips_; }

private:
    std::map<std::string, std::unique_ptr<AnimationClip>> clips_;
    std::map<std::string, std::unique_ptr<AnimatorController>> controllers_;
};

}  // namespace stopline
