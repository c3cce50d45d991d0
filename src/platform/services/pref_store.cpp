/*
 * Holds typed preference values in memory and keeps them on disk as a JSON file with a backup
 * beside it. The constructor takes the directory lock and loads the main file, or else the backup.
 * set() changes the map and marks the change; later the writer thread, or pump() in
 * STOPLINE_STORE_PUMP builds, writes a snapshot without holding mu_. changeSeq_ against
 * writtenSeq_ tells whether changes are unsaved, and saveTicket_ against doneTicket_ lets save()
 * wait for its own write. Write failures are queued and reach the error sink through pollErrors(),
 * on the caller's thread.
 */
#include "platform/services/pref_store.h"

#include "platform/core/json_reader.h"
#include "platform/core/regular_file.h"
#include "platform/services/pref_store_files.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/number_text.h"

namespace stopline {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFormatTag = "stopline-prefs";
constexpr int kFormatVersion = 1;

using prefs_files::quoted;

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): exactly what the JSON
// writer accepts. Anything else is kept as hex so that any bytes round-trip.
bool isUtf8(std::string_view s) {
    // The lead byte gives the number of continuation bytes, and each of those adds six bits to the
    // code point. C3 A9, for example, gives 3, then 3 * 64 + 0x29 = 0xE9. An empty string passes.
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // Leads C0 and C1 could only start overlong forms and are refused by the range, which
            // is why the check after the loop has no case for two-byte sequences.
            len = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + len is the index of the last continuation byte, so a sequence cut off by the end of
        // the string is refused before it is read.
        if (i + len >= s.size()) return false;
        for (int k = 1; k <= len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // E0 80 80 has a valid shape but decodes to 0, which is below 0x800 and therefore
        // overlong. ED A0 80 decodes to 0xD800, a surrogate.
        if ((len == 2 && cp < 0x800) || (len == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len + 1;
    }
    return true;
}

// Two lower-case digits a byte, high half first. The cast to unsigned matters: a negative char
// would give an index outside kDigits.
std::string toHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The inverse of toHex, taking capital digits too. An odd length or a character that is no hex
// digit gives nullopt, while empty input is valid and gives an empty string.
std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// A key as it appears in an error message: readable when it can be, hex when it cannot.
std::string keyForMessage(const std::string& key) {
    constexpr size_t kShown = 64;  // a key may be megabytes long; a message names it, not quotes it
    if (key.size() > kShown) return "\"" + printable(key.substr(0, kShown)) + "...\" (" + std::to_string(key.size()) + " bytes)";
    return isUtf8(key) ? json(key).dump() : "0x" + toHex(key);
}

// Writes a value as an object whose single member names its type, such as {"int": 5}, so that
// decodeValue restores the same kind: 5 as an integer and 5 as a float stay apart.
json encodeValue(const PrefValue& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) return {{"int", *i}};
    if (const auto* f = std::get_if<float>(&v)) {
        // A finite float is exact as a double and the writer prints doubles so that they read back
        // exactly. NaN and infinities have no JSON number: keep their bits.
        if (std::isfinite(*f)) return {{"float", static_cast<double>(*f)}};
        // "0x", eight digits and the terminator take 11 of the 16 bytes. A quiet NaN comes out as
        // "0x7fc00000".
        char bits[16];
        std::snprintf(bits, sizeof bits, "0x%08x", bitCast<uint32_t>(*f));
        return {{"float", bits}};
    }
    const auto& s = std::get<std::string>(v);
    if (isUtf8(s)) return {{"text", s}};
    return {{"textHex", toHex(s)}};
}

// Reads back what encodeValue wrote. On nullopt the reason is in *error, which must not be null;
// parse sees to that.
std::optional<PrefValue> decodeValue(const json& entry, const std::string& key, bool hexKey,
                                     std::string* error) {
    // Phrased to follow "the file": "... has a bad value for "coins": ...".
    const std::string where = "has a bad value for " + keyForMessage(key) + ": it";
    // An entry of "binaryKeys" carries its "keyHex" beside the type member, hence two members
    // instead of one. The exact count leaves no room for a second type.
    const size_t expectedMembers = hexKey ? 2 : 1;
    if (!entry.is_object() || entry.size() != expectedMembers) {
        *error =
            where + " is not an object with one type member (\"int\", \"float\", \"text\" or \"textHex\")";
        return std::nullopt;
    }
    // Once "keyHex" is skipped, the first member met decides: each branch below returns, and an
    // unknown type is an error.
    for (const auto& [type, value] : entry.items()) {
        if (hexKey && type == "keyHex") continue;
        if (type == "int") {
            // Unsigned goes first because is_number_integer() is true for unsigned numbers as
            // well, and one above the int64_t range would be changed by the signed read.
            // 3000000000 ends here as out of range, since it exceeds 2147483647.
            if (value.is_number_unsigned()) {
                const auto u = value.get<uint64_t>();
                if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                    return static_cast<int32_t>(u);
            } else if (value.is_number_integer()) {
                const auto s = value.get<int64_t>();
                if (s >= std::numeric_limits<int32_t>::min() && s <= std::numeric_limits<int32_t>::max())
                    return static_cast<int32_t>(s);
            } else {
                *error = where + " is marked \"int\" but is not an integer";
                return std::nullopt;
            }
            *error = where + " is out of the 32-bit integer range";
            return std::nullopt;
        }
        if (type == "float") {
            if (value.is_number()) {
                // The range is checked after narrowing: 1e39 fits a double but becomes infinite as
                // a float and is refused. Infinities come in only through the bit form below.
                const float f = static_cast<float>(value.get<double>());
                if (std::isfinite(f)) return f;
                *error = where + " is out of the float range";
                return std::nullopt;
            }
            if (value.is_string()) {
                const auto& s = value.get_ref<const std::string&>();
                // Ten characters are "0x" and eight digits, so fromHex yields exactly four bytes.
                // They are joined with the highest first: 7f c0 00 00 becomes 0x7fc00000.
                if (s.size() == 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
                    if (auto bytes = fromHex(std::string_view(s).substr(2))) {
                        uint32_t bits = 0;
                        for (char b : *bytes) bits = (bits << 8) | static_cast<unsigned char>(b);
                        return bitCast<float>(bits);
                    }
                }
            }
            *error =
                where + " is marked \"float\" but is neither a number nor float bits like \"0x7fc00000\"";
            return std::nullopt;
        }
        if (type == "text") {
            if (value.is_string()) return value.get<std::string>();
            *error = where + " is marked \"text\" but is not a string";
            return std::nullopt;
        }
        if (type == "textHex") {
            if (value.is_string())
                if (auto bytes = fromHex(value.get_ref<const std::string&>())) return std::move(*bytes);
            *error = where + " is marked \"textHex\" but is not a string of hex digit pairs";
            return std::nullopt;
        }
        *error = where + " has the unknown type " + keyForMessage(type);
        return std::nullopt;
    }
    *error = where + " has no type member";
    return std::nullopt;
}

// Floats are compared by their bits. A NaN thus equals the same NaN, so setting it again is no
// change, while 0.0 and -0.0 count as different and the sign is saved.
bool sameValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a))
        return bitCast<uint32_t>(*f) == bitCast<uint32_t>(std::get<float>(b));
    return a == b;
}

// ---- Files ----

struct FileState {
    // Missing and Damaged are kept apart because load() sets a damaged file aside but has nothing
    // to move for a missing one. For Damaged, problem completes a sentence that starts with "it".
    enum Kind { Missing, Good, Damaged } kind = Missing;
    PrefMap values;
    std::string problem;
};

FileState readPrefFile(const fs::path& path) {
    FileState st;
    std::string bytes;
    switch (readRegularFile(path.string(), PrefStore::kMaxFileBytes, bytes, st.problem)) {
        case ReadFileResult::Missing: st.problem.clear(); return st;
        case ReadFileResult::Refused: st.kind = FileState::Damaged; return st;
        case ReadFileResult::Ok: break;
    }
    // Damaged is assumed until parse succeeds, so a failed parse needs no branch: its reason is
    // already in st.problem and values stays empty.
    st.kind = FileState::Damaged;
    if (auto values = PrefStore::parse(bytes, &st.problem)) {
        st.kind = FileState::Good;
        st.values = std::move(*values);
    }
    return st;
}

// What a value is, for a message: never the value itself, which may be anything.
std::string describe(const json& v) {
    // Integers are tested first because is_number() covers them too. They appear bare, so the
    // caller's text reads "has version 2".
    if (v.is_number_integer()) return v.dump();
    if (v.is_number()) return "the number " + v.dump();
    if (v.is_string()) return "a text";
    if (v.is_array()) return "a list";
    if (v.is_object()) return "an object";
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    return "null";
}

const char* kindName(const PrefValue& v) {
    if (std::holds_alternative<int32_t>(v)) return "an integer";
    if (std::holds_alternative<float>(v)) return "a float";
    return "a text";
}

}  // namespace

// ---- Format ----

std::optional<PrefMap> PrefStore::parse(std::string_view bytes, std::string* error) {
    // A caller that wants no reason may pass null; from here on error can be written without a
    // check.
    std::string localError;
    if (!error) error = &localError;
    if (bytes.empty()) {
        *error = "is empty";
        return std::nullopt;
    }
    json doc;
    // The game's own reader: strict, and bounded in nesting, so no file can exhaust the stack.
    std::string why;
    if (!readJson(bytes, doc, why)) {
        *error = "cannot be parsed: " + why;
        return std::nullopt;
    }
    if (!doc.is_object()) {
        *error = "is not a JSON object";
        return std::nullopt;
    }
    // The tag is checked before the version, so some other JSON file is reported as not being a
    // preference file at all and not as one of a wrong version.
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormatTag) {
        *error = "is not a preference file (no \"format\": \"" + std::string(kFormatTag) + "\")";
        return std::nullopt;
    }
    const auto version = doc.find("version");
    // The version must be a JSON integer: 1.0 or "1" is refused like any other number.
    if (version == doc.end() || !version->is_number_integer() || version->get<int64_t>() != kFormatVersion) {
        *error = "has version " + (version == doc.end() ? std::string("(none)") : describe(*version)) +
                 "; this game reads version " + std::to_string(kFormatVersion);
        return std::nullopt;
    }
    const auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) {
        *error = "has no \"values\" object";
        return std::nullopt;
    }
    PrefMap out;
    for (const auto& [key, entry] : values->items()) {
        auto v = decodeValue(entry, key, false, error);
        // One bad entry refuses the whole file. load() then turns to the backup instead of going
        // on with part of the values.
        if (!v) return std::nullopt;
        out.insert_or_assign(key, std::move(*v));
    }
    // Keys that are not UTF-8 cannot be JSON object keys; they are listed apart with their bytes in hex.
    if (const auto binary = doc.find("binaryKeys"); binary != doc.end()) {
        if (!binary->is_array()) {
            *error = "has a \"binaryKeys\" member that is not an array";
            return std::nullopt;
        }
        for (const auto& entry : *binary) {
            // An entry that is no object gets its own end() here, so it falls through to the same
            // message as one whose "keyHex" is absent or malformed.
            const auto hex = entry.is_object() ? entry.find("keyHex") : entry.end();
            std::optional<std::string> key;
            if (hex != entry.end() && hex->is_string()) key = fromHex(hex->get_ref<const std::string&>());
            if (!key) {
                *error = "has a \"binaryKeys\" entry without a \"keyHex\" string of hex digit pairs";
                return std::nullopt;
            }
            auto v = decodeValue(entry, *key, true, error);
            if (!v) return std::nullopt;
            // A key listed here replaces an equal one from "values": "636f696e73" spells "coins"
            // and would win over a plain "coins" entry. The key is moved only after decodeValue
            // has used it for its messages.
            out.insert_or_assign(std::move(*key), std::move(*v));
        }
    }
    return out;
}

// Builds the text by hand around entries dumped by the JSON library. parse reads the result back
// to the same map.
std::string PrefStore::serialize(const PrefMap& values) {
    // One value a line, keys in order: small diffs and easy to read when a player sends a file in.
    std::string out = "{\n  \"format\": \"" + std::string(kFormatTag) +
                      "\",\n  \"version\": " + std::to_string(kFormatVersion) + ",\n  \"values\": {";
    // Binary keys are collected apart while the loop runs, because their array can only follow
    // once the "values" object is closed.
    std::string binary;
    bool first = true;
    for (const auto& [key, value] : values) {
        json entry = encodeValue(value);
        if (isUtf8(key)) {
            out += first ? "\n    " : ",\n    ";
            out += json(key).dump() + ": " + entry.dump();
            first = false;
        } else {
            // This second member is what decodeValue counts on when hexKey is set.
            entry["keyHex"] = toHex(key);
            binary += binary.empty() ? "\n    " : ",\n    ";
            binary += entry.dump();
        }
    }
    // first is still true when no readable key was written, and the object then closes on its own
    // line as {}.
    out += first ? "}" : "\n  }";
    if (!binary.empty()) out += ",\n  \"binaryKeys\": [" + binary + "\n  ]";
    out += "\n}\n";
    return out;
}

// ---- Store ----

namespace {
// Stamps are handed out from one counter for every store, so a stamp never names two states.
uint64_t nextStamp() {
    // The first stamp is 1. Relaxed order is enough, as only the uniqueness of the number matters
    // and no other data is published through it.
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

// An empty directory path makes a store that lives in memory only. load() runs before the writer
// thread exists, which is why it touches the fields without taking mu_.
PrefStore::PrefStore(std::filesystem::path dir, ErrorSink onError)
    : dir_(std::move(dir)), onError_(std::move(onError)), stamp_(nextStamp()) {
    if (dir_.empty()) {
        persistent_ = false;
        return;
    }
    load();
#if !STOPLINE_STORE_PUMP
    if (persistent_) writer_ = std::thread([this] { writerLoop(); });
#endif
}

PrefStore::~PrefStore() {
    if (writer_.joinable()) {
        {
            // stop_ is set under the mutex so that the writer cannot miss it between its check and
            // its wait.
            std::lock_guard lk(mu_);
            stop_ = true;
        }
        wakeCv_.notify_one();
        writer_.join();
    }
#if STOPLINE_STORE_PUMP
    if (persistent_) pump(true);
#endif
    // The directory lock is given up only after the writer has been joined, so no other copy can
    // take the directory while this one is still writing.
    prefs_files::unlockDirectory(lockFd_);
    pollErrors();
}

// Fills values_ from disk and decides whether this store may write. Its messages go straight to
// the sink, as it runs on the constructing thread with no lock held.
void PrefStore::load() {
    auto report = [this](const std::string& message) {
        if (onError_) onError_(message);
    };
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) {
        // The writer retries; this error opens the fault episode so its failures stay quiet.
        faultReported_ = failed_ = true;
        report("cannot create the preference directory " + quoted(dir_) + ": " + ec.message() +
               "; preferences are kept in memory until it can be written");
        return;
    }
    bool busy = false;
    std::string lockError;
    lockFd_ = prefs_files::lockDirectory(dir_, busy, lockError);
    if (lockFd_ < 0) {
        // Two writers on one directory would undo each other's files: the second one only reads.
        loadReadOnly();
        // Clearing persistent_ keeps the constructor from starting the writer and makes set()
        // change memory only.
        persistent_ = false;
        report((busy ? "the data directory " + quoted(dir_) + " is in use by another copy of the game"
                     : lockError) +
               "; this copy plays with the saved preferences but saves no change");
        return;
    }
    // Leftovers of a write that was cut short: the real files are whole, these are not needed. With
    // the lock held no other copy is writing them.
    prefs_files::removeLeftoverTemporaries(dir_, kFileName);
    prefs_files::removeLeftoverTemporaries(dir_, kBackupName);

    // The backup is read only when the main file is missing or damaged. A good main file is newer
    // or equal, because writeFiles replaces it first.
    FileState main = readPrefFile(filePath());
    if (main.kind == FileState::Good) {
        values_ = std::move(main.values);
        return;
    }
    FileState backup = readPrefFile(backupPath());
    if (main.kind == FileState::Missing && backup.kind == FileState::Missing) return;  // first start

    // Moves a damaged file out of the way and returns the words for the message. If that fails,
    // the file joins pendingAside_, which makes the store dirty; with failed_ set, nextWriteAt()
    // then schedules an attempt even if the game never sets a value.
    auto keepAside = [this](const fs::path& file) {
        std::string why;
        if (auto target = prefs_files::setAside(file, kDamagedSuffix, &why)) return "kept it as " + quoted(*target);
        pendingAside_.push_back(file);
        faultReported_ = failed_ = true;
        return why + "; it is left in place and moved before the next write";
    };
    std::string message = "preference file " + quoted(filePath());
    if (main.kind == FileState::Missing)
        message += " is missing";
    else
        message += " is damaged: it " + main.problem + "; " + keepAside(filePath());
    if (backup.kind == FileState::Good) {
        values_ = std::move(backup.values);
        message += "; loaded the backup copy " + quoted(backupPath());
        // Restore the main file soon, so the next start finds it.
        changeSeq_ = 1;
        // nextWriteAt() looks at dueAt_ only while pendingChange_ is set, so both are needed to
        // get this write going without a call to set().
        pendingChange_ = true;
        dueAt_ = Clock::now() + kWriteDelay;
    } else if (backup.kind == FileState::Missing) {
        message += "; there is no backup copy; starting with no saved preferences";
    } else {
        message += "; its backup copy " + quoted(backupPath()) +
                   (main.kind == FileState::Missing ? " is damaged: it " : " is damaged too: it ") +
                   backup.problem + "; " + keepAside(backupPath()) + "; starting with no saved preferences";
    }
    report(message);
}

// Takes the main file, or else the backup. If neither is good the map stays empty, and the damage
// is not reported: load() tells only of the lock.
void PrefStore::loadReadOnly() {
    // Nothing is moved or written: the directory belongs to the copy that holds its lock.
    FileState main = readPrefFile(filePath());
    if (main.kind == FileState::Good) {
        values_ = std::move(main.values);
        return;
    }
    FileState backup = readPrefFile(backupPath());
    if (backup.kind == FileState::Good) values_ = std::move(backup.values);
}

// The caller holds mu_, so the message is returned instead of sent. It is empty when this key has
// been reported before, and report() drops empty messages. A key stays on the list for the life of
// the store, even after it is set to the right kind.
std::string PrefStore::kindMismatch(const std::string& key, const PrefValue& held, const char* wanted) const {
    // Once a key: the game may read it every frame.
    if (std::find(kindReported_.begin(), kindReported_.end(), key) != kindReported_.end()) return {};
    kindReported_.push_back(key);
    return "preference " + keyForMessage(key) + " holds " + kindName(held) + ", not " + wanted +
           "; it reads as the game's default until the game sets it";
}

void PrefStore::report(const std::string& message) const {
    if (!message.empty() && onError_) onError_(message);
}

// Gives def both for an absent key and for a value of another kind; an int is not converted to a
// float or the other way round. getFloat and getString work alike.
int32_t PrefStore::getInt(const std::string& key, int32_t def) const {
    std::unique_lock lk(mu_);
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<int32_t>(&it->second);
    if (v) return *v;
    // The message is built before unlocking because it->second belongs to the guarded map.
    const std::string message = kindMismatch(key, it->second, "an integer");
    lk.unlock();  // the sink may read the store
    report(message);
    return def;
}

float PrefStore::getFloat(const std::string& key, float def) const {
    std::unique_lock lk(mu_);
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<float>(&it->second);
    if (v) return *v;
    const std::string message = kindMismatch(key, it->second, "a float");
    lk.unlock();  // the sink may read the store
    report(message);
    return def;
}

std::string PrefStore::getString(const std::string& key, const std::string& def) const {
    std::unique_lock lk(mu_);
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<std::string>(&it->second);
    if (v) return *v;
    const std::string message = kindMismatch(key, it->second, "a text");
    lk.unlock();  // the sink may read the store
    report(message);
    return def;
}

bool PrefStore::has(const std::string& key) const {
    std::lock_guard lk(mu_);
    return values_.find(key) != values_.end();
}

// The value whatever its kind, without a mismatch report. It is a copy, so it stays valid after
// the lock is gone.
std::optional<PrefValue> PrefStore::raw(const std::string& key) const {
    std::lock_guard lk(mu_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

PrefMap PrefStore::snapshot() const {
    std::lock_guard lk(mu_);
    return values_;
}

void PrefStore::setInt(const std::string& key, int32_t v) {
    set(key, PrefValue(v));
}
void PrefStore::setFloat(const std::string& key, float v) {
    set(key, PrefValue(v));
}
void PrefStore::setString(const std::string& key, const std::string& v) {
    set(key, PrefValue(v));
}

// Stores a value under the lock, then wakes the writer and calls the sinks with the lock released.
// std::mutex is not recursive, so a sink that reads the store would otherwise block on its own
// thread.
void PrefStore::set(const std::string& key, PrefValue v) {
    bool wake = false;
    const PrefValue* stored = nullptr;
    std::string replacedMessage;
    {
        std::lock_guard lk(mu_);
        auto it = values_.find(key);
        bool changed = true;
        if (it == values_.end()) {
            it = values_.emplace(key, std::move(v)).first;
        } else if (!sameValue(it->second, v)) {
            // Only a change of kind is worth a copy, say "coins" going from a text to an integer.
            // A store that does not persist keeps none.
            if (it->second.index() != v.index() && persistent_) {
                // A value of another kind replaces one the game could not read: keep the old values.
                std::string why;
                const std::string was = kindName(it->second);
                if (auto copy = prefs_files::firstFreeName(filePath(), kReplacedSuffix, &why)) {
                    // A name reserved by an earlier copy may not be on disk yet, so the search for
                    // a free name could offer it again. Adding the change number, as in "-12",
                    // tells the two apart.
                    for (const auto& pending : pendingCopies_)
                        if (pending.first == *copy) copy = fs::path(copy->string() + "-" + std::to_string(changeSeq_));
                    // The whole map is copied, and this has to happen before the new value is
                    // assigned below.
                    pendingCopies_.emplace_back(*copy, values_);
                    replacedMessage = "preference " + keyForMessage(key) + " held " + was + " and is now set to " +
                                      kindName(v) + "; the values as they were are kept in " + quoted(*copy);
                } else {
                    replacedMessage = "preference " + keyForMessage(key) + " held " + was + " and is now set to " +
                                      kindName(v) + "; the old value cannot be kept: " + why;
                }
            }
            it->second = std::move(v);
        } else {
            // An equal value keeps the stamp and schedules no write, though onChange_ is still
            // called for it at the end.
            changed = false;
        }
        stored = &it->second;
        // The stamp moves in memory-only stores too, so it tells of a change even where nothing is
        // written.
        if (changed) stamp_ = nextStamp();
        if (changed && persistent_) {
            ++changeSeq_;
            // Only the first change of a batch wakes the writer; later ones ride along for free.
            if (!pendingChange_) {
                pendingChange_ = true;
                dueAt_ = Clock::now() + kWriteDelay;
                wake = true;
            }
        }
    }
    if (wake) wakeCv_.notify_one();
    if (!replacedMessage.empty() && onError_) onError_(replacedMessage);
    // Only this thread changes the map, so the stored value can be read without the lock.
    if (onChange_) onChange_(key, *stored);
    // A cheap look at a flag on each set; the ordering that matters comes from the acquire load
    // and the mutex in pollErrors().
    if (hasQueuedErrors_.load(std::memory_order_relaxed)) pollErrors();
}

// Blocks until a write that began after this call has ended. Each call draws a ticket: if a write
// with ticket 4 is running when this one draws 5, the end of that write is not enough and the
// writer goes round again.
void PrefStore::save() {
    if (!persistent_) return;
    {
        std::unique_lock lk(mu_);
        const uint64_t ticket = ++saveTicket_;
#if STOPLINE_STORE_PUMP
        writeNow(lk);
#else
        wakeCv_.notify_one();
#endif
        // The ticket is completed by a failed write too, so a full disk cannot hang the caller;
        // the failure comes out through pollErrors(). In pump builds writeNow() has already run
        // here and the wait ends at once.
        doneCv_.wait(lk, [&] { return doneTicket_ >= ticket; });
    }
    pollErrors();
}

// Asks for a write without the usual delay and, where a writer thread exists, does not wait for
// it. In pump builds the write happens inside this call.
void PrefStore::flushSoon() {
    if (!persistent_) return;
    {
        std::lock_guard lk(mu_);
        flushWanted_ = true;
    }
    wakeCv_.notify_one();
    pump(false);
    pollErrors();
}

// Hands queued write errors to the sink on the calling thread. The list is swapped out under the
// lock and delivered after it, so the sink may use the store and errors arriving meanwhile start a
// new list.
void PrefStore::pollErrors() {
    pump(false);
    if (!hasQueuedErrors_.load(std::memory_order_acquire)) return;
    std::vector<std::string> errors;
    {
        std::lock_guard lk(mu_);
        errors.swap(queuedErrors_);
        hasQueuedErrors_.store(false, std::memory_order_relaxed);
    }
    if (onError_)
        for (const auto& e : errors) onError_(e);
}

void PrefStore::setChangeSink(ChangeSink sink) {
    onChange_ = std::move(sink);
}

// Tells of a change waiting for its delay. writeNow() clears pendingChange_ even when it fails, so
// a retry that is due does not show here.
std::optional<std::chrono::steady_clock::time_point> PrefStore::writeDueAt() const {
    std::lock_guard lk(mu_);
    if (!pendingChange_) return std::nullopt;
    return dueAt_;
}

// Counts successful writes only; a failed attempt or a save() with nothing unsaved leaves it
// alone.
uint64_t PrefStore::writesDone() const {
    std::lock_guard lk(mu_);
    return writes_;
}

void PrefStore::simulateDiskFull(bool full) {
    diskFull_.store(full);
}

// Holds mu_ except while waiting or inside the disk work of writeNow(). A save ticket, a flush
// request or stop_ bypasses the delay.
void PrefStore::writerLoop() {
    std::unique_lock lk(mu_);
    for (;;) {
        if (!stop_ && saveTicket_ == doneTicket_ && !flushWanted_) {
            auto wake = nextWriteAt();
            if (Clock::now() < wake) {
                // time_point::max() means nothing is scheduled, so the thread sleeps until
                // notified. After either wait the loop starts over and checks all conditions
                // again, which also covers spurious wake-ups.
                if (wake == Clock::time_point::max())
                    wakeCv_.wait(lk);
                else
                    wakeCv_.wait_until(lk, wake);
                continue;
            }
        }
        writeNow(lk);
        if (stop_) return;
    }
}

// The earlier of the delayed write and the retry after a failure. A change made while a retry is
// waiting can therefore bring the next attempt forward. Needs mu_.
PrefStore::Clock::time_point PrefStore::nextWriteAt() const {
    const bool dirty = changeSeq_ != writtenSeq_ || !pendingAside_.empty() || !pendingCopies_.empty();
    auto wake = Clock::time_point::max();
    if (pendingChange_) wake = dueAt_;
    if (dirty && failed_) wake = std::min(wake, retryAt_);
    return wake;
}

// Entered and left with lk locked, but unlocked during disk work so that the game can go on
// reading and setting values. With nothing dirty it still completes the tickets, or save() would
// wait for good.
void PrefStore::writeNow(std::unique_lock<std::mutex>& lk) {
    const bool dirty = changeSeq_ != writtenSeq_ || !pendingAside_.empty() || !pendingCopies_.empty();
    // Everything asked for up to now goes into this write.
    flushWanted_ = false;
    // The flags are cleared and the numbers taken before unlocking. If seq is 7 and a set() during
    // the write makes changeSeq_ 8, writtenSeq_ becomes 7, the store stays dirty and the new
    // pendingChange_ survives.
    pendingChange_ = false;
    const uint64_t ticket = saveTicket_;
    const uint64_t seq = changeSeq_;
    if (dirty) {
        const PrefMap snapshot = values_;
        auto copies = std::move(pendingCopies_);
        pendingCopies_.clear();
        lk.unlock();
        std::string problem;
        bool ok = true;
        // The copies of replaced values first: the write that replaces them comes after.
        while (ok && !copies.empty()) {
            std::string why;
            // symlink_status does not follow links, so a dangling link at the name counts as taken
            // as well.
            std::error_code ec;
            // Something put at the reserved name meanwhile is never replaced: the next free name serves.
            if (fs::exists(fs::symlink_status(copies.front().first, ec)))
                if (auto other = prefs_files::firstFreeName(filePath(), kReplacedSuffix, &why)) copies.front().first = *other;
            if (prefs_files::writeNewFile(copies.front().first, serialize(copies.front().second), &why)) {
                // A finished copy leaves the list at once, so a retry after a later failure does
                // not write it a second time.
                copies.erase(copies.begin());
            } else {
                ok = false;
                problem = "cannot keep the replaced values: " + why;
            }
        }
        // If a copy could not be kept, the main file is not touched and still holds the values
        // about to be replaced.
        if (ok) ok = writeFiles(snapshot, &problem);
        if (ok && afterWrite()) afterWrite()();
        lk.lock();
        // Unwritten copies go back in front of those that set() added meanwhile, which keeps them
        // in the order they were made.
        if (!copies.empty()) pendingCopies_.insert(pendingCopies_.begin(), copies.begin(), copies.end());
        if (ok) {
            writtenSeq_ = seq;
            ++writes_;
            failed_ = faultReported_ = false;
        } else {
            failed_ = true;
            retryAt_ = Clock::now() + kRetryDelay;
            // One message for a run of failures: retries stay silent until a write succeeds and
            // clears faultReported_.
            if (!faultReported_) {
                faultReported_ = true;
                queuedErrors_.push_back(problem);
                hasQueuedErrors_.store(true, std::memory_order_release);
            }
        }
    }
    // This comes last and under the lock, so a caller woken from save() already finds the outcome
    // and any queued error.
    doneTicket_ = ticket;
    doneCv_.notify_all();
}

// Does in pump builds what writerLoop() does elsewhere, one pass at a time on the calling thread.
// Without a scheduled write nextWriteAt() is time_point::max(), which the clock does not reach.
// Other builds leave the work to the thread.
void PrefStore::pump(bool force) {
#if STOPLINE_STORE_PUMP
    if (!persistent_) return;
    std::unique_lock lk(mu_);
    if (force || flushWanted_ || saveTicket_ != doneTicket_ || Clock::now() >= nextWriteAt()) writeNow(lk);
#else
    (void)force;
#endif
}

// One hook shared by all stores. It runs on the writing thread, after a successful write and
// before the ticket completes, with mu_ released; a slow hook thus holds up save().
std::function<void()>& PrefStore::afterWrite() {
    static std::function<void()> hook;
    return hook;
}

// Runs without mu_. It can use pendingAside_ and lockFd_ because, once load() is over, only the
// writing thread changes them, and the destructor reads lockFd_ after the join. False leaves a
// full sentence in *problem, and the next attempt starts from the top.
bool PrefStore::writeFiles(const PrefMap& values, std::string* problem) {
    const std::string prefix = "cannot write the preference file " + quoted(filePath()) + ": ";
    const std::string kept =
        "; the preferences are kept in memory and written again as soon as the disk allows";
    // Damaged files must be moved before replaceFile puts new content at the same paths, or what
    // they held would be lost. An entry is dropped only once its file has moved, so a retry
    // carries on with the rest.
    while (!pendingAside_.empty()) {
        std::string why;
        if (!prefs_files::setAside(pendingAside_.back(), kDamagedSuffix, &why)) {
            *problem = prefix + "the damaged file " + quoted(pendingAside_.back()) + " " + why + kept;
            return false;
        }
        pendingAside_.pop_back();
    }
    std::string bytes;
    try {
        bytes = serialize(values);
    } catch (const std::exception& e) {  // not expected: every key and text is made writable
        *problem = prefix + "cannot encode the values: " + e.what() + kept;
        return false;
    }
    // readPrefFile passes the same limit to its reader, so a larger file would be refused at the
    // next start.
    if (bytes.size() > kMaxFileBytes) {  // a start-up would take it for damage
        // No disk will ever take this: say what it takes to save again.
        *problem = prefix + "the values take " + std::to_string(bytes.size()) +
                   " bytes, more than a preference file may hold (" + std::to_string(kMaxFileBytes) +
                   "); no change is saved from now on until values are removed; the file keeps what it "
                   "held before";
        return false;
    }
    std::error_code ec;
    // A directory that already exists is no error here, so the call costs little on an ordinary
    // write.
    fs::create_directories(dir_, ec);  // it may have been removed while the game runs
    if (ec) {
        *problem = prefix + "cannot create the directory " + quoted(dir_) + ": " + ec.message() + kept;
        return false;
    }
    if (lockFd_ < 0) {
        // The directory could not be made at start-up: it is locked now, before the first write.
        bool busy = false;
        std::string why;
        lockFd_ = prefs_files::lockDirectory(dir_, busy, why);
        if (lockFd_ < 0) {
            *problem = prefix + (busy ? "the directory is in use by another copy of the game" : why) + kept;
            return false;
        }
    }
    // The main file first: whatever happens next, it holds the newest values, and the backup is
    // whole too (old or new) for the day the main file is found damaged.
    std::string why;
    // A simulated full disk is passed down as an error code, so it takes the same failure path as
    // a real one.
    const int fail = diskFull_.load() ? ENOSPC : 0;
    if (!prefs_files::replaceFile(filePath(), bytes, fail, &why) ||
        !prefs_files::replaceFile(backupPath(), bytes, fail, &why) || !prefs_files::syncDirectory(dir_, &why)) {
        *problem = prefix + why + kept;
        // The conditions above stop at the first failure: if the main file cannot be replaced, the
        // backup is not touched. If only the backup or the directory sync fails, the attempt still
        // counts as failed and both files are written again.
        return false;
    }
    return true;
}

}  // namespace stopline
