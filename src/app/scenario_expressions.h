#pragma once
#include <string>

#include "app/scenario_context.h"

namespace stopline {

struct ScenarioEvaluation {
    bool holds = false;
    bool valueOnly = false;  // `print pref coins`: there was no comparison to decide
    Value actual;
    std::string actualText;  // what a failed `expect` reports as the actual value
};

// Runs an expression's handler and decides it: its own verdict for predicates, else its value
// compared with the written VALUE.
ScenarioStatus evaluateScenarioExpression(ScenarioContext& ctx, const ScenarioExpr& expr, ScenarioEvaluation& out,
                                          std::string& error);

}  // namespace stopline
