#pragma once
// The tables of commands and expressions: syntax (compiled forms) and handlers. The parser reads the
// syntax, the runner calls the handlers. Built-in entries are installed when a table is first used,
// so registrations from other files' static initialisers find them already there.
#include <map>
#include <string>
#include <vector>

#include "app/scenario_extensions.h"

namespace stopline {

enum class ScenarioSlot {
    Keyword, Number, Int, Count, Seconds, Text, Name, Object, Address, Static, Type, Component, Operation,
    Value, Op, Eq, Expr, Printable,
};

struct ScenarioElement {
    ScenarioSlot slot = ScenarioSlot::Keyword;
    std::vector<std::string> choices;  // Keyword
    bool repeat = false;               // X...
    int group = -1;                    // the optional group it belongs to, -1 when required
};

struct ScenarioForm {
    std::string pattern;
    std::vector<ScenarioElement> elements;
    std::vector<std::pair<std::string, ScenarioElement>> options;  // key=X
};

struct ScenarioCommandEntry {
    std::vector<ScenarioForm> forms;
    bool beforeBoot = false;  // only before the first boot or load
    ScenarioCommandHandler handler;
};

struct ScenarioExpressionEntry {
    std::vector<ScenarioForm> forms;
    ScenarioExpressionHandler handler;
};

bool compileScenarioForm(const std::string& pattern, ScenarioForm& out, std::string& error);

std::map<std::string, ScenarioCommandEntry>& scenarioCommands();
std::map<std::string, ScenarioExpressionEntry>& scenarioExpressions();
std::vector<ScenarioSetupHook>& scenarioSetupHooks();

// Defined next to the built-in handlers.
void installBuiltinCommands(std::map<std::string, ScenarioCommandEntry>& table);
void installBuiltinExpressions(std::map<std::string, ScenarioExpressionEntry>& table);

// Shorthand for the built-in lists: forms that must compile.
ScenarioCommandEntry scenarioCommandEntry(std::vector<std::string> forms, ScenarioCommandHandler handler,
                                          bool beforeBoot = false);
ScenarioExpressionEntry scenarioExpressionEntry(std::vector<std::string> forms, ScenarioExpressionHandler handler);

// The advertising kinds, as forms spell them.
inline constexpr const char* kScenarioAdKinds = "banner|interstitial|rewarded|rewarded_interstitial|app_open";

}  // namespace stopline
