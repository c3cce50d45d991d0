/*
 * Reads the argument list from left to right into the options struct and stops at the first bad
 * argument, leaving a one-line message in the error string. A switch with a value takes it from
 * the following argument and moves the shared loop index past it. Numbers pass through one strict
 * range check. Fields set before a failure keep their new values, so the struct is only meaningful
 * when parsing returns true.
 */
#include "desktop/desktop_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace stopline::desktop {

namespace {
// Both bounds are inclusive, and out is written only on success, so a rejected value leaves the
// caller's default in place.
bool number(const std::string& s, double lo, double hi, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // The end pointer must sit on the terminator, so "5s" is refused even though strtod reads the
    // 5. The isfinite test catches "nan", which would slip through both range comparisons.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}
}  // namespace

bool parseDesktopOptions(const std::vector<std::string>& args, DesktopOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what, std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return false;
            }
            // Advancing i here keeps the loop from reading the value as a switch. The reference a
            // still names the switch itself, so later messages quote the right argument.
            v = args[++i];
            return true;
        };
        std::string v;
        // A switch that takes one of two words: `isOne` says whether it was the first.
        auto either = [&](const std::string& one, const std::string& other, bool& isOne) {
            const std::string words = one + " or " + other;
            if (!value(words.c_str(), v)) return false;
            if (v != one && v != other) {
                error = a + " takes " + words + ", not \"" + v + "\"";
                return false;
            }
            // Written only once the word is known to be one of the two, so a typo is an error and
            // not taken as the second choice.
            isOne = v == one;
            return true;
        };
        if (a == "--screenshot") {
            if (!value("a file name", o.screenshot)) return false;
        } else if (a == "--at") {
            if (!value("a number of seconds", v)) return false;
            if (!number(v, 0, 86400, o.at)) {
                error = "--at takes seconds of game time from 0 to 86400, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--script") {
            if (!value("a scenario file", o.script)) return false;
        } else if (a == "--scene") {
            if (!value("a scene name", o.scene)) return false;
        } else if (a == "--record") {
            if (!value("Class.field=VALUE", v)) return false;
            auto eq = v.find('=');
            // The dot must come before the first equals sign: "A.b=1.5" passes, while "Ab=1.5"
            // fails because its only dot belongs to the value.
            if (eq == std::string::npos || eq == 0 || v.find('.') == std::string::npos || v.find('.') > eq) {
                error = "--record takes Class.field=VALUE, not \"" + v + "\"";
                return false;
            }
            // Splitting at the first equals sign lets the value contain more of them. Repeated
            // switches add up and keep their order.
            o.records.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--size") {
            if (!value("WIDTHxHEIGHT", v)) return false;
            auto x = v.find('x');
            double w = 0, h = 0;
            // For "1280x720" the x is at index 4, giving "1280" and "720". Each side must be a
            // complete number, so "1280x720x2" fails on its second half.
            if (x == std::string::npos || !number(v.substr(0, x), 64, 8192, w) || !number(v.substr(x + 1), 64, 8192, h)) {
                error = "--size takes WIDTHxHEIGHT between 64 and 8192, not \"" + v + "\"";
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--quit-after") {
            if (!value("a number of seconds", v)) return false;
            if (!number(v, 0, 86400, o.quitAfter)) {
                error = "--quit-after takes seconds from 0 to 86400, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--phases") {
            // Turns on stats as well, since the phase times are printed as part of that report.
            o.stats = o.phases = true;
        } else if (a == "--overdraw") {
            o.stats = o.overdraw = true;
        } else if (a == "--aa") {
            bool on = false;
            if (!either("on", "off", on)) return false;
            // Stored as 1 or 0 and not as a bool, because the default of -1 has to stay distinct
            // from an explicit "off".
            o.antiAliasing = on ? 1 : 0;
        } else if (a == "--render-scale") {
            if (!value("a share from 0.5 to 1", v)) return false;
            if (!number(v, 0.5, 1, o.renderScale)) {
                error = "--render-scale takes a share of the window's resolution from 0.5 to 1, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--shadow-redraw") {
            if (!either("always", "kept", o.shadowRedrawAlways)) return false;
        } else if (a == "--detail") {
            if (!either("full", "auto", o.fullDetail)) return false;
        } else if (a == "--shading") {
            if (!either("full", "auto", o.fullShading)) return false;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--review") {
            o.review = true;
        } else if (a == "--clip-stats") {
            o.clipStats = true;
        } else if (a == "--image-stats") {
            // Takes up to two names and stops at the next switch; a third plain word goes back to
            // the main loop and is reported as unknown.
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0 && o.imageStats.size() < 2)
                o.imageStats.push_back(args[++i]);
            if (o.imageStats.empty()) {
                error = "--image-stats needs a PNG file (and optionally a second one to compare)";
                return false;
            }
        } else if (a == "--region" && i + 1 < args.size()) {
            const std::string& v = args[++i];
            int x = 0, y = 0, w = 0, h = 0;
            char tail = 0;
            // The trailing %c detects leftovers: "0,0,10,10" converts four fields, but
            // "0,0,10,10z" converts five and is refused.
            if (std::sscanf(v.c_str(), "%d,%d,%d,%d%c", &x, &y, &w, &h, &tail) != 4 || x < 0 || y < 0 || w <= 0 || h <= 0) {
                error = "--region takes X,Y,WIDTH,HEIGHT in pixels from the top left, not \"" + v + "\"";
                return false;
            }
            o.imageRegion = {x, y, w, h};
        } else {
            error = "unknown argument \"" + a + "\"";
            return false;
        }
    }
    // Checked after the loop so that the order of the two switches does not matter.
    if (!o.script.empty() && !o.scene.empty()) {
        error = "--script and --scene cannot go together: the scenario chooses its scenes";
        return false;
    }
    return true;
}

}  // namespace stopline::desktop
