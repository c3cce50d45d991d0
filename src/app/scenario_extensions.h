#pragma once
// How subsystems plug into the scenario language. Every command and expression is one entry of a
// table: its syntax (one or more forms) and its handler. The interpreter's own commands are built in;
// a subsystem (advertising, physics, driving) defines its commands and expressions, with their forms,
// from its own .cpp when the program starts:
//
//   [[maybe_unused]] const bool wired = (requireScenarioCommand(
//       "speed", {"NUMBER"}, [](ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
//           GameObject* car = ctx.playerCar(error);
//           if (!car) return false;
//           car->getComponent<VehicleController>()->speed = static_cast<float>(cmd.args[0].number);
//           return true;
//       }), true);
//
// A form that does not compile, or a name defined twice, stops the program at start-up naming it.
// Form syntax, words separated by spaces:
//   on|off           one of these keywords          NUMBER  INT  COUNT (whole, >= 0)  SECONDS (>= 0)
//   TEXT             a quoted text                  NAME    a word or a quoted text
//   OBJECT ADDRESS   an address                     VALUE   a literal, a [list] or an address
//   STATIC           Class.field                    TYPE    a component type
//   COMPONENT        TYPE or TYPE#K                 OPERATION  TYPE.NAME or TYPE#K.NAME
//   OP               == != < <= > >=                EQ      == or !=
//   EXPR             an expression                  X...    one or more of X
//   [ ... ]          an optional group              key=X   an option, anywhere after the name
// A handler finds each element in `args` at its position in the form (left-out optional elements
// are there as Absent); options are in `options`. It resolves addresses and values through the
// ScenarioContext (resolve, resolveObject, value, playerCar), prints with ctx.note(), and keeps
// per-file state in ctx.state<T>("key"). A set-up hook (registerScenarioSetup) runs for each file
// once its engine exists, e.g. to attach a system to it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/scenario_syntax.h"
#include "platform/core/value.h"

namespace stopline {

class ScenarioContext;

enum class ScenarioStatus {
    Ok,
    NotFound,  // what the scenario names does not exist (yet): false inside `waitfor`, an error elsewhere
    Error,     // a fault of the scenario: it fails at once
};

// What an expression handler reports.
struct ExprOutcome {
    Value actual;                 // the value read: what a failed `expect` shows
    std::string actualText;       // shown instead of `actual` when set
    std::optional<bool> holds;    // set by predicates, or by a handler that compares by itself
    std::optional<Value> expected;  // compare `actual` with this instead of the written VALUE
};

using ScenarioCommandHandler = std::function<bool(ScenarioContext&, const ScenarioCommand&, std::string& error)>;
using ScenarioExpressionHandler =
    std::function<ScenarioStatus(ScenarioContext&, const ScenarioExpr&, ExprOutcome& out, std::string& error)>;
// Runs once for each scenario file, after its engine is made and before its first command.
using ScenarioSetupHook = std::function<void(ScenarioContext&)>;

// Replaces the handler of a command the language already has. False for an unknown name.
bool registerScenarioCommand(const std::string& name, ScenarioCommandHandler handler);
// Adds a new command (or replaces one) with its forms. False when a form does not parse.
bool defineScenarioCommand(const std::string& name, std::vector<std::string> forms, ScenarioCommandHandler handler,
                           bool beforeBoot = false);
bool registerScenarioExpression(const std::string& name, ScenarioExpressionHandler handler);
bool defineScenarioExpression(const std::string& name, std::vector<std::string> forms,
                              ScenarioExpressionHandler handler);
void registerScenarioSetup(ScenarioSetupHook hook);
// A subsystem's own command or expression: throws std::logic_error (at start-up) when the name is
// taken or a form does not compile.
void requireScenarioCommand(const std::string& name, std::vector<std::string> forms, ScenarioCommandHandler handler,
                            bool beforeBoot = false);
void requireScenarioExpression(const std::string& name, std::vector<std::string> forms,
                               ScenarioExpressionHandler handler);

// A handler for what the build does not have yet: fails naming the command or expression.
ScenarioCommandHandler scenarioCommandNotAvailable(const std::string& name);
ScenarioExpressionHandler scenarioExpressionNotAvailable(const std::string& name);

}  // namespace stopline
