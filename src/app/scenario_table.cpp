/*
 * Turns one-line patterns such as `on|off [SECONDS]` into compiled forms and keeps them, with
 * their handlers, in one table for commands and one for expressions. A pattern is cut into words,
 * each word becomes a slot or a set of keyword choices, and an entry collects its forms in the
 * order given. Both tables are filled by the built-in installers on first use; later calls can
 * swap a handler, add or replace a whole entry, or insist that the name is new. Setup hooks are
 * kept in a separate list.
 */
#include "app/scenario_table.h"

#include <cctype>
#include <iostream>
#include <stdexcept>

namespace stopline {

namespace {

// KEY and NAME give the same slot, so the difference is only for readers of the pattern. An
// unknown word leaves `out` alone, and the caller then tries it as a keyword.
bool slotByName(const std::string& s, ScenarioSlot& out) {
    static const std::map<std::string, ScenarioSlot> kSlots = {
        {"NUMBER", ScenarioSlot::Number},     {"INT", ScenarioSlot::Int},
        {"COUNT", ScenarioSlot::Count},       {"SECONDS", ScenarioSlot::Seconds},
        {"TEXT", ScenarioSlot::Text},         {"NAME", ScenarioSlot::Name},
        {"KEY", ScenarioSlot::Name},          {"OBJECT", ScenarioSlot::Object},
        {"ADDRESS", ScenarioSlot::Address},   {"STATIC", ScenarioSlot::Static},
        {"TYPE", ScenarioSlot::Type},         {"COMPONENT", ScenarioSlot::Component},
        {"OPERATION", ScenarioSlot::Operation}, {"VALUE", ScenarioSlot::Value},
        {"OP", ScenarioSlot::Op},             {"EQ", ScenarioSlot::Eq},
        {"EXPR", ScenarioSlot::Expr},         {"PRINTABLE", ScenarioSlot::Printable},
    };
    auto it = kSlots.find(s);
    if (it == kSlots.end()) return false;
    out = it->second;
    return true;
}

// Capitals are left out, so a misspelt slot such as NUMBR is refused instead of quietly becoming a
// keyword.
bool keywordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '|';
}

bool parseElement(const std::string& word, ScenarioElement& e, std::string& error) {
    std::string w = word;
    // `INT...` becomes INT with `repeat` set. A bare `...` is too short to be stripped and is
    // refused below because of its dots.
    if (w.size() > 3 && w.ends_with("...")) {
        e.repeat = true;
        w.resize(w.size() - 3);
    }
    if (slotByName(w, e.slot)) return true;
    if (w.empty() || w.front() == '|' || w.back() == '|') {
        error = "bad element \"" + word + "\"";
        return false;
    }
    for (char c : w)
        if (!keywordChar(c)) {
            error = "bad element \"" + word + "\"";
            return false;
        }
    e.slot = ScenarioSlot::Keyword;
    size_t start = 0;
    // For `on|off` the first pass finds the bar at 2 and adds `on`; the second starts at 3, finds
    // no bar, adds `off` and stops.
    while (start <= w.size()) {
        size_t bar = w.find('|', start);
        std::string choice = w.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // Bars at either end were refused above, so an empty choice here comes from a doubled bar,
        // as in `a||b`.
        if (choice.empty()) {
            error = "bad element \"" + word + "\"";
            return false;
        }
        e.choices.push_back(choice);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return true;
}

}  // namespace

// `error` must come in empty, because the option branch writes its general message only then. On
// failure `out` can hold part of the form and should be dropped.
bool compileScenarioForm(const std::string& pattern, ScenarioForm& out, std::string& error) {
    out = ScenarioForm{};
    out.pattern = pattern;
    std::vector<std::string> words;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) words.push_back(cur);
        cur.clear();
    };
    for (char c : pattern) {
        if (c == ' ') {
            flush();
        } else if (c == '[' || c == ']') {
            // Brackets end the current word and stand as words themselves, so `[INT]` needs no
            // spaces inside it.
            flush();
            words.push_back(std::string(1, c));
        } else {
            cur += c;
        }
    }
    flush();
    int group = -1, groups = 0;
    for (const auto& w : words) {
        if (w == "[") {
            if (group >= 0) {
                error = "optional groups do not nest";
                return false;
            }
            // Groups are numbered from 0 as they open: the elements of `INT [TEXT] [NAME]` get
            // groups -1, 0 and 1.
            group = groups++;
            continue;
        }
        if (w == "]") {
            if (group < 0) {
                error = "unbalanced ]";
                return false;
            }
            group = -1;
            continue;
        }
        size_t eq = w.find('=');
        ScenarioElement e;
        if (eq != std::string::npos) {
            std::string key = w.substr(0, eq);
            // parseElement() comes last in the test, so a missing key or an option inside brackets
            // gets the general message, while a bad value keeps the more exact one.
            if (key.empty() || group >= 0 || !parseElement(w.substr(eq + 1), e, error)) {
                if (error.empty()) error = "bad option \"" + w + "\"";
                return false;
            }
            out.options.emplace_back(key, e);
            continue;
        }
        if (!parseElement(w, e, error)) return false;
        e.group = group;
        out.elements.push_back(std::move(e));
    }
    if (group >= 0) {
        error = "unbalanced [";
        return false;
    }
    return true;
}

std::map<std::string, ScenarioCommandEntry>& scenarioCommands() {
    // The installer is handed the new table and must not call scenarioCommands() itself: entering
    // a static's initialiser again while it runs is undefined behaviour.
    static std::map<std::string, ScenarioCommandEntry> table = [] {
        std::map<std::string, ScenarioCommandEntry> t;
        installBuiltinCommands(t);
        return t;
    }();
    return table;
}

std::map<std::string, ScenarioExpressionEntry>& scenarioExpressions() {
    // Expressions have their own table, so a command and an expression can share a name.
    static std::map<std::string, ScenarioExpressionEntry> table = [] {
        std::map<std::string, ScenarioExpressionEntry> t;
        installBuiltinExpressions(t);
        return t;
    }();
    return table;
}

std::vector<ScenarioSetupHook>& scenarioSetupHooks() {
    // Being local to the function, the list exists before the first push, even when that comes
    // from another file's static initialiser.
    static std::vector<ScenarioSetupHook> hooks;
    return hooks;
}

namespace {
template <class Entry>
bool compileForms(const std::vector<std::string>& patterns, Entry& entry, const std::string& name) {
    // Stops at the first bad pattern; the forms compiled before it stay in the entry.
    for (const auto& p : patterns) {
        ScenarioForm f;
        std::string error;
        if (!compileScenarioForm(p, f, error)) {
            std::cerr << "stopline: scenario form of " << name << " \"" << p << "\": " << error << "\n";
            return false;
        }
        entry.forms.push_back(std::move(f));
    }
    return true;
}
}  // namespace

ScenarioCommandEntry scenarioCommandEntry(std::vector<std::string> forms, ScenarioCommandHandler handler,
                                          bool beforeBoot) {
    ScenarioCommandEntry e;
    // The entry's name is not known here, so the pattern in the message is what identifies the
    // entry.
    compileForms(forms, e, "a built-in command");
    e.beforeBoot = beforeBoot;
    e.handler = std::move(handler);
    return e;
}

ScenarioExpressionEntry scenarioExpressionEntry(std::vector<std::string> forms, ScenarioExpressionHandler handler) {
    ScenarioExpressionEntry e;
    compileForms(forms, e, "a built-in expression");
    e.handler = std::move(handler);
    return e;
}

// Swaps the handler of an existing entry and keeps its forms and its `beforeBoot` flag. An unknown
// name or an empty handler changes nothing and gives false.
bool registerScenarioCommand(const std::string& name, ScenarioCommandHandler handler) {
    auto& t = scenarioCommands();
    auto it = t.find(name);
    if (it == t.end() || !handler) return false;
    it->second.handler = std::move(handler);
    return true;
}

bool defineScenarioCommand(const std::string& name, std::vector<std::string> forms, ScenarioCommandHandler handler,
                           bool beforeBoot) {
    ScenarioCommandEntry e;
    // The forms compile into a local entry, so a bad pattern leaves the table as it was.
    if (name.empty() || !handler || !compileForms(forms, e, name)) return false;
    e.beforeBoot = beforeBoot;
    e.handler = std::move(handler);
    // Replaces an entry already under this name, forms included; requireScenarioCommand() is the
    // variant that refuses that.
    scenarioCommands()[name] = std::move(e);
    return true;
}

bool registerScenarioExpression(const std::string& name, ScenarioExpressionHandler handler) {
    auto& t = scenarioExpressions();
    auto it = t.find(name);
    if (it == t.end() || !handler) return false;
    it->second.handler = std::move(handler);
    return true;
}

bool defineScenarioExpression(const std::string& name, std::vector<std::string> forms,
                              ScenarioExpressionHandler handler) {
    ScenarioExpressionEntry e;
    if (name.empty() || !handler || !compileForms(forms, e, name)) return false;
    e.handler = std::move(handler);
    scenarioExpressions()[name] = std::move(e);
    return true;
}

void requireScenarioCommand(const std::string& name, std::vector<std::string> forms, ScenarioCommandHandler handler,
                            bool beforeBoot) {
    // This check has to come first, since defining would silently overwrite the entry. If the
    // exception escapes a static initialiser, the program terminates.
    if (scenarioCommands().count(name)) throw std::logic_error("the scenario command " + name + " is defined twice");
    if (!defineScenarioCommand(name, std::move(forms), std::move(handler), beforeBoot))
        throw std::logic_error("the scenario command " + name + " cannot be defined (see its form above)");
}

void requireScenarioExpression(const std::string& name, std::vector<std::string> forms,
                               ScenarioExpressionHandler handler) {
    if (scenarioExpressions().count(name))
        throw std::logic_error("the scenario expression " + name + " is defined twice");
    if (!defineScenarioExpression(name, std::move(forms), std::move(handler)))
        throw std::logic_error("the scenario expression " + name + " cannot be defined (see its form above)");
}

void registerScenarioSetup(ScenarioSetupHook hook) {
    if (hook) scenarioSetupHooks().push_back(std::move(hook));
}

ScenarioCommandHandler scenarioCommandNotAvailable(const std::string& name) {
    // The name is captured by value because the handler outlives this call. An entry with this
    // handler still has its forms, so the failure comes when the handler is called.
    return [name](ScenarioContext&, const ScenarioCommand&, std::string& error) {
        error = name + " is not available yet in this build";
        return false;
    };
}

ScenarioExpressionHandler scenarioExpressionNotAvailable(const std::string& name) {
    // A command reports failure by returning false, an expression by its status; the outcome is
    // not written.
    return [name](ScenarioContext&, const ScenarioExpr&, ExprOutcome&, std::string& error) {
        error = "the expression " + name + " is not available yet in this build";
        return ScenarioStatus::Error;
    };
}

}  // namespace stopline
