#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace stopline {

// Reads JSON text into a document, several times faster than the general parser for the large scene
// files of the game. Strict: the grammar of RFC 8259, UTF-8 text only, nesting at most 256 deep.
// On an error returns false with the line, column and what was expected.
// A key that appears twice in one object is an error too (naming the key), never "the last one wins".
bool readJson(std::string_view text, nlohmann::json& out, std::string& error);

// The line (from 1) on which `target`, a value somewhere inside `root`, is written in `text`, the
// text `root` was read from; for a member of an object, the line of its key. `prefix` names the
// members that lead from the text's top to `root` when `root` is a part of the text. 0 when
// `target` is not inside `root` or the text does not match. Slow (it reads the text again): for
// error messages.
int jsonLineOf(std::string_view text, const nlohmann::json& root, const nlohmann::json* target,
               const std::vector<std::string>& prefix = {});

}  // namespace stopline
