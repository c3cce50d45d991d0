// Any bytes as a scenario file: the parser gives commands or an error naming a line, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/scenario_syntax.h"

using namespace stopline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ParsedScenario parsed = parseScenario(text, "fuzz.scn");
    (void)parsed;
    ScenarioAddress address;
    std::string error;
    parseScenarioAddress(text.substr(0, 200), address, error);
    double number;
    bool integer;
    parseScenarioNumber(text.substr(0, 64), number, integer);
    return 0;
}
