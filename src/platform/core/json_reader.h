#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace stopline {

// Reads JSON text into a document, several times faster than the general parser for the large scene
// files of the game. Strict: the grammar of RFC 8259, UTF-8 text only, nesting at most 256 deep.
// On an error returns false with the line, column and what was expected.
bool readJson(std::string_view text, nlohmann::json& out, std::string& error);

}  // namespace stopline
