// The scenario language's advertising commands and expressions, over the engine's simulated ad
// network: fill, latency, expiry, closing the ad on screen, the consent outcome, and what the game
// asked of the network.
#include <optional>
#include <string>

#include "app/scenario_context.h"
#include "app/scenario_extensions.h"
#include "app/scenario_table.h"
#include "platform/services/ad_network.h"

namespace stopline {

namespace {

using St = ScenarioStatus;

// An optional KIND element: absent or "all" mean every kind.
std::optional<AdKind> kindArg(const ScenarioArg& a) {
    if (!a.present() || a.text == "all") return std::nullopt;
    // An unknown word also comes out empty here, which a caller can't tell from "all". That is why
    // callers run knownKind first: without it, `ads fill off bogus` would reach setFillAll and
    // switch off every kind.
    return parseAdKind(a.text);
}

// Passes exactly what kindArg can turn into a meaningful answer: no argument, "all", or a word
// parseAdKind knows. Otherwise it fills in the error, so callers just return their failure value.
bool knownKind(const ScenarioArg& a, std::string& error) {
    if (!a.present() || a.text == "all" || parseAdKind(a.text)) return true;
    error = "unknown advertising kind " + a.text;
    return false;
}

// The kind is checked before the network is touched, so a mistyped kind fails the command and
// changes nothing. With a kind only that one's fill is set; without one, setFillAll covers them
// together.
bool adsFill(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    if (!knownKind(cmd.args[1], error)) return false;
    const bool fill = cmd.args[0].text == "on";
    if (auto kind = kindArg(cmd.args[1]))
        ctx.engine().adNetwork().setFill(*kind, fill);
    else
        ctx.engine().adNetwork().setFillAll(fill);
    return true;
}

// Takes the same path as adsFill, with the seconds first and the optional kind second. The number
// goes to the network as written; no range is checked here.
bool adsLatency(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    if (!knownKind(cmd.args[1], error)) return false;
    const double seconds = cmd.args[0].number;
    if (auto kind = kindArg(cmd.args[1]))
        ctx.engine().adNetwork().setLatency(*kind, seconds);
    else
        ctx.engine().adNetwork().setLatencyAll(seconds);
    return true;
}

bool adsExpire(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    // The kind is required here, so the word goes straight to parseAdKind without the "all"
    // shortcut of kindArg. The form registered below offers no "all" either.
    auto kind = parseAdKind(cmd.args[0].text);
    if (!kind) {
        error = "unknown advertising kind " + cmd.args[0].text;
        return false;
    }
    ctx.engine().adNetwork().expire(*kind);
    return true;
}

bool adsClose(ScenarioContext& ctx, const ScenarioCommand&, std::string&) {
    // Closing when nothing is on screen is allowed; the note tells the author.
    if (!ctx.engine().adNetwork().close()) ctx.note("ads close: no full-screen advertisement is on screen");
    return true;
}

bool adsReset(ScenarioContext& ctx, const ScenarioCommand&, std::string&) {
    ctx.engine().adNetwork().resetCounts();
    return true;
}

// Sets the outcome the simulated network is to give, with no form needing to be on screen.
// Pressing a button on a form that is showing is the separate `consent answer` command, handled by
// consentAnswer.
bool consentCmd(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    auto outcome = parseConsentOutcome(cmd.args[0].text);
    if (!outcome) {
        error = "unknown consent outcome " + cmd.args[0].text;
        return false;
    }
    ctx.engine().adNetwork().setConsentOutcome(*outcome);
    return true;
}

// Only fetches the count into out.actual. The OP VALUE part of the expression is not read here and
// out.holds is left alone, so the comparison belongs to the code that evaluates expressions.
St adsCount(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    auto op = parseAdOperation(e.args[0].text);
    if (!op) {
        error = "unknown advertising operation " + e.args[0].text;
        return St::Error;
    }
    // Must come before kindArg below: an unknown kind would otherwise become an empty optional and
    // count every kind instead of failing.
    if (!knownKind(e.args[1], error)) return St::Error;
    out.actual = Value(ctx.engine().adNetwork().count(*op, kindArg(e.args[1])));
    return St::Ok;
}

// Serves both registered forms and tells them apart by the word in args[1], not by e.form. When
// the kind has had no load yet, out.actual stays unset and actualText says so. The status is still
// Ok, because an Error would end a surrounding `waitfor` at once instead of letting it wait for
// the first load.
St adsLast(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    auto kind = parseAdKind(e.args[0].text);
    if (!kind) {
        error = "unknown advertising kind " + e.args[0].text;
        return St::Error;
    }
    const bool personalised = e.args[1].text == "personalised";
    if (personalised) {
        // The condition asks whether a load was recorded, not whether it was personalised. A
        // recorded load that was not personalised still enters the branch and yields the value
        // false.
        if (auto p = ctx.engine().adNetwork().lastLoadPersonalised(*kind))
            out.actual = Value(*p);
        else
            out.actualText = "no load of " + e.args[0].text + " recorded";
        return St::Ok;
    }
    if (auto unit = ctx.engine().adNetwork().lastLoadUnit(*kind))
        out.actual = Value(*unit);
    else
        out.actualText = "no load of " + e.args[0].text + " recorded";
    return St::Ok;
}

// `consent answer consent|refuse|options [PURPOSE...]`: what the player presses on the form on screen;
// options switch on the purposes named (store, personalised, measure) and confirm.
bool consentAnswer(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    AdNetwork& net = ctx.engine().adNetwork();
    const std::string& what = cmd.args[0].text;
    // Whatever is neither "consent" nor "refuse" becomes Custom; the registered forms leave only
    // "options" for that case.
    ConsentChoice choice = what == "consent" ? ConsentChoice::Consent
                           : what == "refuse" ? ConsentChoice::Refused
                                              : ConsentChoice::Custom;
    // Indexed by ConsentPurpose and all false at the start, so a purpose that isn't named stays
    // off. `consent answer options store` sends StoreOnDevice true and the other entries false.
    std::array<bool, kConsentPurposeCount> purposes{};
    std::vector<std::string> named;
    // Starts at 1 because args[0] is the answer itself. The purposes may come as one list argument
    // or as single ones, and optional ones may be absent; all are flattened into `named` so that
    // the checks below see one shape.
    for (size_t i = 1; i < cmd.args.size(); ++i) {
        if (cmd.args[i].kind == ScenarioArg::Kind::List)
            for (const ScenarioArg& item : cmd.args[i].items) named.push_back(item.text);
        else if (cmd.args[i].kind != ScenarioArg::Kind::Absent)
            named.push_back(cmd.args[i].text);
    }
    for (const std::string& p : named) {
        // Purposes have a meaning only with "options". A purpose given with "refuse" stops the
        // command before the form is answered, with the error "consent answer refuse takes no
        // purposes".
        if (choice != ConsentChoice::Custom) {
            error = "consent answer " + what + " takes no purposes";
            return false;
        }
        if (p == "store") purposes[static_cast<int>(ConsentPurpose::StoreOnDevice)] = true;
        else if (p == "personalised") purposes[static_cast<int>(ConsentPurpose::PersonalisedAds)] = true;
        else if (p == "measure") purposes[static_cast<int>(ConsentPurpose::MeasureAds)] = true;
    }
    // Unlike `ads close`, which only leaves a note when there is nothing to close, answering a
    // form that isn't on screen fails the command.
    if (!net.answerConsentForm(choice, purposes)) {
        error = "consent answer: no consent form is on screen";
        return false;
    }
    return true;
}

// `consent form on|off`: the consent form is (not) on screen.
St consentForm(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string&) {
    const bool showing = ctx.engine().adNetwork().consentFormShowing();
    // Comparing the two booleans covers both words: with no form on screen, "off" gives false ==
    // false and holds, while "on" gives false == true and does not.
    out.holds = showing == (e.args[0].text == "on");
    out.actualText = showing ? "the consent form is on screen" : "no consent form on screen";
    return St::Ok;
}

St adsShowing(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    auto kind = parseAdKind(e.args[0].text);
    if (!kind) {
        error = "unknown advertising kind " + e.args[0].text;
        return St::Error;
    }
    AdNetwork& net = ctx.engine().adNetwork();
    // Two separate questions: holds is about the kind asked for, while actual and actualText name
    // whichever kind is on screen. A failed check can therefore say which advertisement was up
    // instead. With none on screen, actual is an empty Value.
    out.holds = net.showing(*kind);
    auto onScreen = net.showingKind();
    out.actual = onScreen ? Value(std::string(adKindName(*onScreen))) : Value();
    out.actualText =
        onScreen ? std::string(adKindName(*onScreen)) + " on screen" : "no full-screen ad on screen";
    return St::Ok;
}

// The lambda runs while the program's static objects are initialised, which is how these entries
// get registered without a call from elsewhere. Nothing reads the variable, hence maybe_unused.
[[maybe_unused]] const bool wired = [] {
    const std::string kinds = kScenarioAdKinds;
    requireScenarioCommand("ads fill", {"on|off [" + kinds + "|all]"}, adsFill);
    requireScenarioCommand("ads latency", {"SECONDS [" + kinds + "|all]"}, adsLatency);
    requireScenarioCommand("ads expire", {kinds}, adsExpire);
    requireScenarioCommand("ads close", {""}, adsClose);
    requireScenarioCommand("ads reset", {""}, adsReset);
    requireScenarioCommand("consent", {"ok|error|form-error|denied|refused|ask"}, consentCmd, true);
    // The first form takes no purposes and the second takes a list of them. consentAnswer still
    // checks the combination itself.
    requireScenarioCommand("consent answer", {"consent|refuse", "options [store|personalised|measure...]"},
                           consentAnswer);
    requireScenarioExpression("consent form", {"on|off"}, consentForm);
    requireScenarioExpression(
        "ads count", {"consent_update|consent_form|initialize|load|show|hide|destroy [" + kinds + "] OP VALUE"},
        adsCount);
    requireScenarioExpression("ads last", {kinds + " unit EQ VALUE", kinds + " personalised EQ VALUE"}, adsLast);
    requireScenarioExpression("ads showing", {kinds}, adsShowing);
    return true;
}();

}  // namespace

}  // namespace stopline
