/*
 * Saves a recorded run as text lines and reads it back, with the hashing and file writing this
 * needs. RunFile::write() emits a version line, the settings, a frame-ordered merge of events,
 * decisions and checks, and an end line with a checksum of everything before it. RunFile::read()
 * walks the lines in turn, fills a RunFile by the first word of each, and gives up at the first
 * bad one with a message. The two must change together: the key words, word counts, number formats
 * and the short form of repeated "drive" events have to match on both sides.
 */
#include "platform/replay/run_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/core/regular_file.h"
#include "platform/core/trace.h"

namespace stopline {

// The running hash goes in as h, so hashing in pieces equals hashing the joined bytes: fnv1a(b,
// fnv1a(a)) is fnv1a(a + b). The bytes are taken as unsigned because a negative char would flip
// the high bits of h as well. The multiplication wraps modulo 2^64.
uint64_t fnv1a(const std::string& bytes, uint64_t h) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// Pads to 16 digits, so 255 becomes 00000000000000ff; with the terminating zero that takes 17 of
// the 20 bytes.
std::string hex64(uint64_t v) {
    char b[20];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

// Hashes the names and contents of the regular files below dir. The result is cached under the
// exact text of dir for the life of the process, so later changes on disk are not noticed. The
// lock is held during the hashing too, so a second caller waits for the first result instead of
// repeating the work.
std::string assetTreeHash(const std::string& dir) {
    static std::mutex m;
    static std::map<std::string, std::string> cache;
    std::lock_guard<std::mutex> lock(m);
    if (auto it = cache.find(dir); it != cache.end()) return it->second;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directory iteration has no specified order, and the hash depends on order.
    std::sort(files.begin(), files.end());
    uint64_t h = fnv1a("");
    for (const auto& f : files) {
        // The zero byte ends the name, so file "a" holding "bc" hashes other bytes than file "ab"
        // holding "c". Relative names with generic separators keep the hash independent of where
        // the tree lies.
        h = fnv1a(std::filesystem::relative(f, dir, ec).generic_string() + '\0', h);
        // Read in one go (a file that cannot be read counts as empty, as a stream read gives).
        std::string bytes, why;
        if (readRegularFile(f.string(), std::size_t{1} << 31, bytes, why) != ReadFileResult::Ok) bytes.clear();
        h = fnv1a(bytes, h);
    }
    return cache[dir] = hex64(h);
}

// Writes a neighbouring temporary file and renames it over path. Staying in the same directory
// matters because rename does not work across file systems. On failure the old file at path is
// left as it was and error names the file and the reason.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = tmp + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // write() may take only part of the bytes, so the loop continues from done. An interrupted
    // call is repeated; a return of 0 counts as failure, so the loop cannot spin without progress.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The message is built before close and unlink, which may overwrite errno.
            error = tmp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = tmp + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // Rename comes after the data has been synced, so path names either the old file or the
    // complete new one.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

namespace {

// 17 significant digits are enough for a double to read back as the same value; 0.1 is written as
// 0.10000000000000001.
std::string exact(double d) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", d);
    return b;
}

bool words(const std::string& line, std::vector<std::string>& out, size_t limit = 0) {
    return splitQuotedWords(line, out, limit);
}

// strtoull accepts a minus sign and wraps the value, so "-1" is refused beforehand. Overflow shows
// only in errno, which has to be cleared first, and the end check refuses trailing text such as
// "12x".
bool toU64(const std::string& s, uint64_t& v, int base = 10) {
    if (s.empty() || s[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoull(s.c_str(), &end, base);
    return errno == 0 && end && *end == '\0';
}
bool toI64(const std::string& s, int64_t& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}
bool toD(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

}  // namespace

// Doubles go through exact() and hashes through hex64(), the forms read() expects. The event,
// decision and check lists must each already be in frame order, as only their front entries are
// compared.
std::string RunFile::write() const {
    std::ostringstream o;
    o << kMagic << " " << kVersion << "\n";
    o << "seed " << seed << "\n";
    o << "fps " << fps << "\n";
    o << "step " << exact(step) << "\n";
    o << "assets " << assetHash << "\n";
    o << "scene " << quoteText(scene) << (loadInFrame ? " frame" : " now") << "\n";
    o << "clock " << clock.ticks << " " << clock.fixedAccumulator << " " << clock.frames << " " << exact(clock.frameRemainder)
      << " " << exact(clock.scaleRemainder) << " " << formatFloat(clock.timeScale) << "\n";
    o << "random " << randomDraws;
    for (int q : randomQueue) o << " " << q;
    o << "\n";
    o << "device " << (internet ? 1 : 0) << " " << memoryMB << " " << controlType << " " << (vignette ? 1 : 0) << "\n";
    for (const auto& [k, v] : statics) o << "static " << quoteText(k) << " " << v << "\n";
    for (const auto& [k, v] : prefs) o << "pref " << quoteText(k) << " " << v << "\n";
    o << "label " << quoteText(label) << "\n";
    o << "every " << every << "\n";
    // Events, decisions and checks in frame order, as they happened. A car driven every frame
    // names its controller once: later "drive" events of the same one say "=".
    size_t e = 0, j = 0, h = 0;
    std::string lastDriven;
    while (e < events.size() || j < judged.size() || h < checks.size()) {
        // A list that has run out stands at the highest frame number, so the others go first. In a
        // tie an event precedes a decision and a decision precedes a check.
        uint64_t fe = e < events.size() ? events[e].frame : UINT64_MAX;
        uint64_t fj = j < judged.size() ? judged[j].frame : UINT64_MAX;
        uint64_t fh = h < checks.size() ? checks[h].frame : UINT64_MAX;
        if (fe <= fj && fe <= fh) {
            std::string line = events[e].line;
            std::vector<std::string> w;
            if (line.rfind("drive \"", 0) == 0 && words(line, w) && w.size() == 5) {
                // After drive "A" 1 0 0.5, a following drive "A" 1 0 0.7 becomes drive = 1 0 0.7.
                // If another controller is driven in between, "A" is named in full again.
                if (w[1] == lastDriven) line = "drive = " + w[2] + " " + w[3] + " " + w[4];
                lastDriven = w[1];
            }
            o << "e " << events[e].frame << " " << events[e].phase << " " << line << "\n";
            ++e;
        } else if (fj <= fh) {
            const JudgeEvent& d = judged[j++];
            o << "j " << d.frame << " " << exact(d.time) << " " << d.kind << " " << quoteText(d.what) << " "
              << formatFloat(d.place.x) << " " << formatFloat(d.place.y) << " " << formatFloat(d.place.z) << " " << d.coins
              << "\n";
        } else {
            o << "h " << checks[h].frame << " " << hex64(checks[h].hash) << "\n";
            ++h;
        }
    }
    std::string body = o.str();
    // The right-hand side is worked out before anything is appended, so the checksum covers the
    // body up to, but not including, the end line.
    body += "end " + std::to_string(endFrame) + " " + endPhase + " " + hex64(endHash) + " " + std::to_string(traceLines) + " " +
            hex64(fnv1a(body)) + "\n";
    return body;
}

// Returns a RunFile only when the end line was reached and its checksum matched; otherwise error
// is set and the partly filled one is discarded. Lines after the first are told apart by key, not
// by position, except that nothing may follow the end line.
std::optional<RunFile> RunFile::read(const std::string& text, std::string& error) {
    RunFile r;
    size_t pos = 0;
    int lineNo = 0;
    bool ended = false;
    auto fail = [&](const std::string& why) -> std::optional<RunFile> {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    // Splitting took the quotes off a text value, so kind s is quoted again to give the form
    // write() puts out. An empty result means a wrong word count or an unknown kind.
    auto typed = [](const std::vector<std::string>& w, size_t at) {
        // "i 3", "f 0.5", "b 1", "s \"text\"": the kind and the value as written
        if (w.size() != at + 2 || w[at].size() != 1 || std::string("ifbs").find(w[at][0]) == std::string::npos)
            return std::string();
        return w[at] + " " + (w[at] == "s" ? quoteText(w[at + 1]) : w[at + 1]);
    };
    std::string lastDriven;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        ++lineNo;
        // Lines have to end in a newline, the last one included, so a file cut in the middle of a
        // line is caught here.
        if (nl == std::string::npos) return fail("the file is cut short (its last line is incomplete)");
        std::string line = text.substr(pos, nl - pos);
        const size_t lineStart = pos;
        pos = nl + 1;
        if (ended) return fail("text after the end line");
        std::vector<std::string> w;
        if (lineNo == 1) {
            words(line, w);
            if (w.size() != 2 || w[0] != kMagic) {
                error = "not a Stopline run file (it does not start with \"stopline-run\")";
                return std::nullopt;
            }
            // Checked before any other line, so a file of another version gets this message and
            // not a complaint about some unknown key.
            if (w[1] != std::to_string(kVersion)) {
                error = "a run file of version " + w[1] + "; this Stopline reads version " + std::to_string(kVersion);
                return std::nullopt;
            }
            continue;
        }
        size_t sp = line.find(' ');
        std::string key = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (key == "e") {
            // The limit of 3 keeps the event text together as the third word, spaces and quotes
            // included.
            if (!words(rest, w, 3) || w.size() != 3 || (w[1] != "b" && w[1] != "u"))
                return fail("an input event needs FRAME b|u EVENT");
            RunEvent ev;
            if (!toU64(w[0], ev.frame)) return fail("bad frame number \"" + w[0] + "\"");
            ev.phase = w[1][0];
            ev.line = w[2];
            if (ev.line.rfind("drive = ", 0) == 0) {
                if (lastDriven.empty()) return fail("\"drive =\" before any car was driven");
                // "drive =" is 7 characters, so substr(7) keeps the space before the numbers: with
                // "A" driven last, drive = 1 0 0.7 becomes drive "A" 1 0 0.7.
                ev.line = "drive " + quoteText(lastDriven) + ev.line.substr(7);
            } else if (std::vector<std::string> d; ev.line.rfind("drive \"", 0) == 0 && words(ev.line, d) && d.size() == 5) {
                // Uses the same five-word test as write(), so both sides agree on which controller
                // "=" stands for.
                lastDriven = d[1];
            }
            r.events.push_back(std::move(ev));
            continue;
        }
        if (!words(rest, w)) return fail("a text in quotes does not close");
        uint64_t u = 0;
        int64_t i = 0;
        double d = 0;
        if (key == "seed") {
            if (w.size() != 1 || !toU64(w[0], u) || u > UINT32_MAX) return fail("seed needs a number");
            r.seed = static_cast<uint32_t>(u);
        } else if (key == "fps") {
            if (w.size() != 1 || !toU64(w[0], u) || u < 1 || u > 1000) return fail("fps needs a number from 1 to 1000");
            r.fps = static_cast<int>(u);
        } else if (key == "step") {
            // Phrased as not greater than zero so that NaN, which strtod accepts, is refused along
            // with 0 and negative values.
            if (w.size() != 1 || !toD(w[0], r.step) || !(r.step > 0)) return fail("step needs seconds");
        } else if (key == "assets") {
            if (w.size() != 1) return fail("assets needs a hash");
            r.assetHash = w[0];
        } else if (key == "scene") {
            if (w.size() != 2 || (w[1] != "now" && w[1] != "frame")) return fail("scene needs \"NAME\" now|frame");
            r.scene = w[0];
            r.loadInFrame = w[1] == "frame";
        } else if (key == "clock") {
            Engine::ClockState& c = r.clock;
            if (w.size() != 6 || !toI64(w[0], c.ticks) || !toI64(w[1], c.fixedAccumulator) || !toU64(w[2], c.frames) ||
                !toD(w[3], c.frameRemainder) || !toD(w[4], c.scaleRemainder) || !toD(w[5], d) || c.ticks < 0)
                return fail("clock needs TICKS ACCUMULATOR FRAMES REST REST SCALE");
            c.timeScale = static_cast<float>(d);
        } else if (key == "random") {
            if (w.empty() || !toU64(w[0], r.randomDraws)) return fail("random needs the number of draws");
            // Values after the draw count are the queue, which may be empty: "random 12 3 5" means
            // 12 draws with 3 and 5 queued.
            for (size_t k = 1; k < w.size(); ++k) {
                if (!toI64(w[k], i)) return fail("random: bad queued value \"" + w[k] + "\"");
                r.randomQueue.push_back(static_cast<int>(i));
            }
        } else if (key == "device") {
            int64_t a, b, c, e;
            if (w.size() != 4 || !toI64(w[0], a) || !toI64(w[1], b) || !toI64(w[2], c) || !toI64(w[3], e))
                return fail("device needs INTERNET MEMORY CONTROL VIGNETTE");
            r.internet = a != 0;
            r.memoryMB = static_cast<int>(b);
            r.controlType = static_cast<int>(c);
            r.vignette = e != 0;
        } else if (key == "static" || key == "pref") {
            std::string v = typed(w, 1);
            if (v.empty()) return fail(key + " needs \"NAME\" i|f|b|s VALUE");
            (key == "static" ? r.statics : r.prefs).emplace_back(w[0], v);
        } else if (key == "label") {
            if (w.size() != 1) return fail("label needs a text");
            r.label = w[0];
        } else if (key == "every") {
            if (w.size() != 1 || !toU64(w[0], u) || u < 1) return fail("every needs a number of frames");
            r.every = static_cast<int>(u);
        } else if (key == "j") {
            JudgeEvent e;
            double x, y, z;
            if (w.size() != 8 || !toU64(w[0], e.frame) || !toD(w[1], e.time) || !toD(w[4], x) || !toD(w[5], y) ||
                !toD(w[6], z) || !toI64(w[7], i))
                return fail("a decision needs FRAME TIME KIND \"WHAT\" X Y Z COINS");
            e.kind = w[2];
            e.what = w[3];
            e.place = glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
            e.coins = static_cast<int>(i);
            r.judged.push_back(std::move(e));
        } else if (key == "h") {
            TraceCheck c;
            if (w.size() != 2 || !toU64(w[0], c.frame) || !toU64(w[1], c.hash, 16)) return fail("a check needs FRAME HASH");
            r.checks.push_back(c);
        } else if (key == "end") {
            uint64_t sum = 0;
            if (w.size() != 5 || !toU64(w[0], r.endFrame) || (w[1] != "b" && w[1] != "u") || !toU64(w[2], r.endHash, 16) ||
                !toU64(w[3], r.traceLines) || !toU64(w[4], sum, 16))
                return fail("end needs FRAME b|u HASH LINES SUM");
            r.endPhase = w[1][0];
            // Hashes the text up to the start of the end line, the same bytes write() had when it
            // made the sum.
            if (fnv1a(text.substr(0, lineStart)) != sum) {
                error = "the file is damaged: its contents do not match the checksum on its end line";
                return std::nullopt;
            }
            ended = true;
        } else {
            return fail("unknown line \"" + key + "\"");
        }
    }
    // Reached with no line counted only for an empty text, since even a lone unfinished line is
    // counted before it fails.
    if (lineNo == 0) {
        error = "the file is empty";
        return std::nullopt;
    }
    // Catches a file cut exactly between two lines, where each remaining line is whole.
    if (!ended) {
        error = "the file is cut short (no end line)";
        return std::nullopt;
    }
    return r;
}

}  // namespace stopline
