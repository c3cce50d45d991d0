#pragma once
// Data files read once per process: each JSON file is parsed the first time it is asked for and the
// immutable tree is shared by every engine that reads it afterwards (on any thread). A file whose size
// or modification time changed since is read again.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace stopline {

// The parsed file, or nullptr with "FILE: WHY" (see readRegularFile) or "FILE: not valid JSON: ..." in `error`.
std::shared_ptr<const nlohmann::json> sharedJsonFile(const std::string& file, std::string& error);

}  // namespace stopline
