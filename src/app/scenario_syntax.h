#pragma once
// The syntax of the scenario language (*.scn): addresses, values, commands and expressions, and the
// parser that turns a file's text into commands. Parsing runs nothing and touches no engine, so a
// fuzzer can drive parseScenario() on any bytes.
//
// Where the language leaves a choice, ours is:
// - `COMPONENT#K` counts from 0 in hierarchy order, like every other index: `SceneProbe#0` is the first.
// - `WORD.x` is the static "WORD.x" when one is registered, else a field of the first WORD component,
//   else a member of the object named WORD.
// - `.X` after an object is its component of type X, else the first field X among its components
//   (`car.Rigidbody.drag`, `Gamemanager.instance.playercars`); after a material: color, mainTexture,
//   textureOffset; after a clip: length.
// - A bare NAME is the first active object of that name, else the first of that name at all, so
//   that `show NAME` and `inactive NAME` reach hidden objects.
// - `none` is the empty value (an empty reference, no asset, an absent scene). A text compares with
//   an object by its path (when it starts with /) or its name, and with an asset by its name.
// - An absent preference equals nothing but `none`: `pref coins != 0` holds on a fresh store.
// - `sequences COMPONENT "NAME"` counts the running copies on the first instance (or the K-th).
// - `assets "DIR"`, before boot and load, names the asset tree relative to the scenario file and
//   wins over --assets.
// - `print` takes an address, or an expression with or without its comparison: without, it prints
//   the value the expression reads (`print pref coins`).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/value.h"

namespace stopline {

// One step after the base of an address.
struct AddressStep {
    enum class Kind {
        Member,     // .NAME: a field of a component or record, a component of an object, a material property
        Index,      // [I]: an item of a list
        Child,      // /C: the child of an object at index C
        ChildName,  // /NAME: the child of an object with that name
    };
    Kind kind = Kind::Member;
    std::string name;
    int index = 0;
};

// Where a scenario looks: an object, a component, a field, a static, a list item, an asset property.
struct ScenarioAddress {
    enum class Base {
        Car,        // car: the player car
        Spawned,    // @NAME: the object made last by `spawn` under that name
        Path,       // "/Root/Child": a hierarchy path, names all the way
        Root,       // /Root/...: a root object by name; the rest are child steps
        Name,       // NAME alone, or a quoted name without a leading slash: an object by name
        Word,       // WORD.x...: a static "WORD.x", else the first WORD component, else an object named WORD
        Component,  // TYPE#K.x...: the K-th component of that type in hierarchy order, counted from 0
    };
    Base base = Base::Name;
    std::string name;
    int instance = 0;
    std::vector<AddressStep> steps;
    std::string text;  // as written
};

// A VALUE: a literal, a list of values, or an address whose value is read when the command runs.
struct ScenarioOperand {
    enum class Kind { Literal, List, Address };
    Kind kind = Kind::Literal;
    Value literal;  // int, float, text, bool, or none (empty)
    std::vector<ScenarioOperand> items;
    ScenarioAddress address;
    std::string text;  // as written
};

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge };
const char* compareOpText(CompareOp op);

struct ScenarioExpr;

// One element of a matched command or expression form, in the order of the form.
struct ScenarioArg {
    enum class Kind {
        Absent,   // an optional element that was left out
        Word,     // a keyword choice, a component type, a Class.field static
        Text,     // a quoted text or a name
        Number,   // NUMBER, INT, COUNT, SECONDS
        Address,  // OBJECT, ADDRESS
        Operand,  // VALUE
        Op,       // OP, EQ
        Expr,     // EXPR
        List,     // a repeated element (INT...): `items`
        Member,   // OPERATION (TYPE#K.NAME) and COMPONENT (TYPE#K): `text`, `instance`, `member`
    };
    Kind kind = Kind::Absent;
    std::string text;
    double number = 0;
    bool integer = false;  // written without a fraction, exponent or `f`
    int64_t intValue = 0;
    int instance = 0;
    std::string member;
    ScenarioAddress address;
    ScenarioOperand operand;
    CompareOp op = CompareOp::Eq;
    std::shared_ptr<ScenarioExpr> expr;
    std::vector<ScenarioArg> items;

    bool present() const { return kind != Kind::Absent; }
};

struct ScenarioExpr {
    std::string name;  // "field", "log count", "ads showing" ...
    int form = 0;      // which of the name's forms matched
    std::vector<ScenarioArg> args;
    int opIndex = -1;  // the comparison among args; -1 for a predicate
    bool comparisonLeftOut = false;  // `print pref coins`: only the value is wanted
    std::string text;  // as written

    const ScenarioArg* op() const { return opIndex >= 0 ? &args[static_cast<size_t>(opIndex)] : nullptr; }
    // The element right after the comparison (the VALUE), or nullptr.
    const ScenarioArg* expected() const {
        size_t i = static_cast<size_t>(opIndex + 1);
        return opIndex >= 0 && i < args.size() && args[i].present() ? &args[i] : nullptr;
    }
};

struct ScenarioCommand {
    int line = 0;
    std::string name;  // "wait", "spawn zone", "ads fill" ...
    int form = 0;
    std::vector<ScenarioArg> args;
    std::vector<std::pair<std::string, ScenarioArg>> options;  // key=value
    std::string text;  // the line as written, without its comment

    const ScenarioArg* option(std::string_view key) const {
        for (const auto& [k, v] : options)
            if (k == key) return &v;
        return nullptr;
    }
};

struct ParsedScenario {
    bool ok = true;
    std::vector<ScenarioCommand> commands;
    int errorLine = 0;
    std::string error;  // "FILE:LINE: what"
};

// Parses a whole file. Never throws; any bytes give commands or one error naming the file and line.
ParsedScenario parseScenario(std::string_view text, const std::string& fileName);

// Parses one address as written in a scenario ("SceneProbe.items[1]/0", "@zone", "\"/Canvas/Label\"").
bool parseScenarioAddress(std::string_view raw, ScenarioAddress& out, std::string& error);

// Reads a number as the language writes it: 12 (whole), 1.5, 1.5f, -3, 2e-3.
bool parseScenarioNumber(std::string_view s, double& out, bool& integer);

}  // namespace stopline
