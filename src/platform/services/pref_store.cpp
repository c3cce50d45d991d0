#include "platform/services/pref_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}
std::string errnoText(int err) {
    return std::strerror(err);
}
fs::path withSuffix(const fs::path& p, const std::string& suffix) {
    return fs::path(p.string() + suffix);
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): exactly what the JSON
// writer accepts. Anything else is kept as hex so that any bytes round-trip.
bool isUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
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
        if (i + len >= s.size()) return false;
        for (int k = 1; k <= len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x800) || (len == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len + 1;
    }
    return true;
}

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
    return isUtf8(key) ? json(key).dump() : "0x" + toHex(key);
}

json encodeValue(const PrefValue& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) return {{"int", *i}};
    if (const auto* f = std::get_if<float>(&v)) {
        // A finite float is exact as a double and the writer prints doubles so that they read back
        // exactly. NaN and infinities have no JSON number: keep their bits.
        if (std::isfinite(*f)) return {{"float", static_cast<double>(*f)}};
        char bits[16];
        std::snprintf(bits, sizeof bits, "0x%08x", bitCast<uint32_t>(*f));
        return {{"float", bits}};
    }
    const auto& s = std::get<std::string>(v);
    if (isUtf8(s)) return {{"text", s}};
    return {{"textHex", toHex(s)}};
}

std::optional<PrefValue> decodeValue(const json& entry, const std::string& key, bool hexKey,
                                     std::string* error) {
    // Phrased to follow "the file": "... has a bad value for "coins": ...".
    const std::string where = "has a bad value for " + keyForMessage(key) + ": it";
    const size_t expectedMembers = hexKey ? 2 : 1;
    if (!entry.is_object() || entry.size() != expectedMembers) {
        *error =
            where + " is not an object with one type member (\"int\", \"float\", \"text\" or \"textHex\")";
        return std::nullopt;
    }
    for (const auto& [type, value] : entry.items()) {
        if (hexKey && type == "keyHex") continue;
        if (type == "int") {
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
                const float f = static_cast<float>(value.get<double>());
                if (std::isfinite(f)) return f;
                *error = where + " is out of the float range";
                return std::nullopt;
            }
            if (value.is_string()) {
                const auto& s = value.get_ref<const std::string&>();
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
        *error = where + " has the unknown type " + json(type).dump();
        return std::nullopt;
    }
    *error = where + " has no type member";
    return std::nullopt;
}

bool sameValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a))
        return bitCast<uint32_t>(*f) == bitCast<uint32_t>(std::get<float>(b));
    return a == b;
}

// ---- Files ----

struct FileState {
    enum Kind { Missing, Good, Damaged } kind = Missing;
    PrefMap values;
    std::string problem;
};

FileState readPrefFile(const fs::path& path) {
    FileState st;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return st;
        st.kind = FileState::Damaged;
        st.problem = "cannot be read: " + errnoText(errno);
        return st;
    }
    st.kind = FileState::Damaged;
    struct stat info {};
    std::string bytes;
    if (::fstat(fd, &info) != 0) {
        st.problem = "cannot be read: " + errnoText(errno);
    } else if (!S_ISREG(info.st_mode)) {
        st.problem = "is not a regular file";
    } else if (static_cast<uint64_t>(info.st_size) > PrefStore::kMaxFileBytes) {
        st.problem = "is too large (" + std::to_string(info.st_size) + " bytes)";
    } else {
        char buf[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                st.problem = "cannot be read: " + errnoText(errno);
                break;
            }
            if (n == 0) break;
            bytes.append(buf, static_cast<size_t>(n));
            if (bytes.size() > PrefStore::kMaxFileBytes) {
                st.problem = "is too large";
                break;
            }
        }
    }
    ::close(fd);
    if (!st.problem.empty()) return st;
    if (auto values = PrefStore::parse(bytes, &st.problem)) {
        st.kind = FileState::Good;
        st.values = std::move(*values);
    }
    return st;
}

// Moves a damaged file to the first free `<name>.damaged-<n>`, so no earlier one is ever overwritten.
std::optional<fs::path> setAside(const fs::path& file, std::string* error) {
    for (int n = 1; n < 100000; ++n) {
        const fs::path target = withSuffix(file, PrefStore::kDamagedSuffix + std::to_string(n));
        std::error_code ec;
        const auto st = fs::symlink_status(target, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) {
            *error = "cannot look at " + quoted(target) + ": " + ec.message();
            return std::nullopt;
        }
        if (st.type() != fs::file_type::not_found) continue;
        if (::rename(file.c_str(), target.c_str()) != 0) {
            *error = "cannot move it aside: " + errnoText(errno);
            return std::nullopt;
        }
        return target;
    }
    *error = "cannot move it aside: too many damaged copies";
    return std::nullopt;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Replaces `target` by `bytes` so that a crash leaves either the old file or the new one, complete.
bool replaceFile(const fs::path& target, std::string_view bytes, std::string* error) {
    const fs::path tmp = withSuffix(target, PrefStore::kTempSuffix);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot create " + quoted(tmp) + ": " + errnoText(errno);
        return false;
    }
    bool ok = writeAll(fd, bytes);
    if (!ok) *error = "cannot write " + quoted(tmp) + ": " + errnoText(errno);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        *error = "cannot flush " + quoted(tmp) + " to disk: " + errnoText(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        *error = "cannot write " + quoted(tmp) + ": " + errnoText(errno);
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        *error = "cannot rename " + quoted(tmp) + " to " + quoted(target) + ": " + errnoText(errno);
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool syncDirectory(const fs::path& dir, std::string* error) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open directory " + quoted(dir) + ": " + errnoText(errno);
        return false;
    }
    // Some file systems cannot sync a directory (EINVAL); their renames are as durable as they get.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) *error = "cannot flush directory " + quoted(dir) + " to disk: " + errnoText(errno);
    ::close(fd);
    return ok;
}

}  // namespace

// ---- Format ----

std::optional<PrefMap> PrefStore::parse(std::string_view bytes, std::string* error) {
    std::string localError;
    if (!error) error = &localError;
    if (bytes.empty()) {
        *error = "is empty";
        return std::nullopt;
    }
    json doc;
    try {
        doc = json::parse(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " prefix: the rest says where and what.
        std::string what = e.what();
        if (const auto end = what.find("] "); what.starts_with("[json.exception") && end != std::string::npos)
            what.erase(0, end + 2);
        *error = "cannot be parsed: " + what;
        return std::nullopt;
    }
    if (!doc.is_object()) {
        *error = "is not a JSON object";
        return std::nullopt;
    }
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormatTag) {
        *error = "is not a preference file (no \"format\": \"" + std::string(kFormatTag) + "\")";
        return std::nullopt;
    }
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || version->get<int64_t>() != kFormatVersion) {
        *error = "has version " + (version == doc.end() ? std::string("(none)") : version->dump()) +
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
            const auto hex = entry.is_object() ? entry.find("keyHex") : entry.end();
            std::optional<std::string> key;
            if (hex != entry.end() && hex->is_string()) key = fromHex(hex->get_ref<const std::string&>());
            if (!key) {
                *error = "has a \"binaryKeys\" entry without a \"keyHex\" string of hex digit pairs";
                return std::nullopt;
            }
            auto v = decodeValue(entry, *key, true, error);
            if (!v) return std::nullopt;
            out.insert_or_assign(std::move(*key), std::move(*v));
        }
    }
    return out;
}

std::string PrefStore::serialize(const PrefMap& values) {
    // One value a line, keys in order: small diffs and easy to read when a player sends a file in.
    std::string out = "{\n  \"format\": \"" + std::string(kFormatTag) +
                      "\",\n  \"version\": " + std::to_string(kFormatVersion) + ",\n  \"values\": {";
    std::string binary;
    bool first = true;
    for (const auto& [key, value] : values) {
        json entry = encodeValue(value);
        if (isUtf8(key)) {
            out += first ? "\n    " : ",\n    ";
            out += json(key).dump() + ": " + entry.dump();
            first = false;
        } else {
            entry["keyHex"] = toHex(key);
            binary += binary.empty() ? "\n    " : ",\n    ";
            binary += entry.dump();
        }
    }
    out += first ? "}" : "\n  }";
    if (!binary.empty()) out += ",\n  \"binaryKeys\": [" + binary + "\n  ]";
    out += "\n}\n";
    return out;
}

// ---- Store ----

PrefStore::PrefStore(std::filesystem::path dir, ErrorSink onError)
    : dir_(std::move(dir)), onError_(std::move(onError)) {
    load();
#if !STOPLINE_STORE_PUMP
    writer_ = std::thread([this] { writerLoop(); });
#endif
}

PrefStore::~PrefStore() {
    {
        std::lock_guard lk(mu_);
        stop_ = true;
    }
    wakeCv_.notify_one();
#if STOPLINE_STORE_PUMP
    pump(true);
#else
    writer_.join();
#endif
    pollErrors();
}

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
    // Leftovers of a write that was cut short: the real files are whole, these are not needed.
    ::unlink(withSuffix(filePath(), kTempSuffix).c_str());
    ::unlink(withSuffix(backupPath(), kTempSuffix).c_str());

    FileState main = readPrefFile(filePath());
    if (main.kind == FileState::Good) {
        values_ = std::move(main.values);
        return;
    }
    FileState backup = readPrefFile(backupPath());
    if (main.kind == FileState::Missing && backup.kind == FileState::Missing) return;  // first start

    auto keepAside = [this](const fs::path& file) {
        std::string why;
        if (auto target = setAside(file, &why)) return "kept it as " + quoted(*target);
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

int32_t PrefStore::getInt(const std::string& key, int32_t def) const {
    std::lock_guard lk(mu_);
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : def;
}

float PrefStore::getFloat(const std::string& key, float def) const {
    std::lock_guard lk(mu_);
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string PrefStore::getString(const std::string& key, const std::string& def) const {
    std::lock_guard lk(mu_);
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

bool PrefStore::has(const std::string& key) const {
    std::lock_guard lk(mu_);
    return values_.find(key) != values_.end();
}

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

void PrefStore::set(const std::string& key, PrefValue v) {
    bool wake = false;
    const PrefValue* stored = nullptr;
    {
        std::lock_guard lk(mu_);
        auto it = values_.find(key);
        bool changed = true;
        if (it == values_.end())
            it = values_.emplace(key, std::move(v)).first;
        else if (!sameValue(it->second, v))
            it->second = std::move(v);
        else
            changed = false;
        stored = &it->second;
        if (changed) {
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
    // Only this thread changes the map, so the stored value can be read without the lock.
    if (onChange_) onChange_(key, *stored);
    if (hasQueuedErrors_.load(std::memory_order_relaxed)) pollErrors();
}

void PrefStore::save() {
    {
        std::unique_lock lk(mu_);
        const uint64_t ticket = ++saveTicket_;
#if STOPLINE_STORE_PUMP
        writeNow(lk);
#else
        wakeCv_.notify_one();
#endif
        doneCv_.wait(lk, [&] { return doneTicket_ >= ticket; });
    }
    pollErrors();
}

void PrefStore::flushSoon() {
    {
        std::lock_guard lk(mu_);
        flushWanted_ = true;
    }
    wakeCv_.notify_one();
    pump(false);
    pollErrors();
}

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

void PrefStore::writerLoop() {
    std::unique_lock lk(mu_);
    for (;;) {
        if (!stop_ && saveTicket_ == doneTicket_ && !flushWanted_) {
            auto wake = nextWriteAt();
            if (Clock::now() < wake) {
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

PrefStore::Clock::time_point PrefStore::nextWriteAt() const {
    const bool dirty = changeSeq_ != writtenSeq_ || !pendingAside_.empty();
    auto wake = Clock::time_point::max();
    if (pendingChange_) wake = dueAt_;
    if (dirty && failed_) wake = std::min(wake, retryAt_);
    return wake;
}

void PrefStore::writeNow(std::unique_lock<std::mutex>& lk) {
    const bool dirty = changeSeq_ != writtenSeq_ || !pendingAside_.empty();
    // Everything asked for up to now goes into this write.
    flushWanted_ = false;
    pendingChange_ = false;
    const uint64_t ticket = saveTicket_;
    const uint64_t seq = changeSeq_;
    if (dirty) {
        const PrefMap snapshot = values_;
        lk.unlock();
        std::string problem;
        const bool ok = writeFiles(snapshot, &problem);
        if (ok && afterWrite()) afterWrite()();
        lk.lock();
        if (ok) {
            writtenSeq_ = seq;
            failed_ = faultReported_ = false;
        } else {
            failed_ = true;
            retryAt_ = Clock::now() + kRetryDelay;
            if (!faultReported_) {
                faultReported_ = true;
                queuedErrors_.push_back(problem +
                                        "; the preferences are kept in memory and written again "
                                        "as soon as the disk allows");
                hasQueuedErrors_.store(true, std::memory_order_release);
            }
        }
    }
    doneTicket_ = ticket;
    doneCv_.notify_all();
}

void PrefStore::pump(bool force) {
#if STOPLINE_STORE_PUMP
    std::unique_lock lk(mu_);
    if (force || flushWanted_ || saveTicket_ != doneTicket_ || Clock::now() >= nextWriteAt()) writeNow(lk);
#else
    (void)force;
#endif
}

std::function<void()>& PrefStore::afterWrite() {
    static std::function<void()> hook;
    return hook;
}

bool PrefStore::writeFiles(const PrefMap& values, std::string* problem) {
    const std::string prefix = "cannot write the preference file " + quoted(filePath()) + ": ";
    while (!pendingAside_.empty()) {
        std::string why;
        if (!setAside(pendingAside_.back(), &why)) {
            *problem = prefix + "the damaged file " + quoted(pendingAside_.back()) + " " + why;
            return false;
        }
        pendingAside_.pop_back();
    }
    std::string bytes;
    try {
        bytes = serialize(values);
    } catch (const std::exception& e) {  // not expected: every key and text is made writable
        *problem = prefix + "cannot encode the values: " + e.what();
        return false;
    }
    if (bytes.size() > kMaxFileBytes) {  // a start-up would take it for damage
        *problem = prefix + "the values take " + std::to_string(bytes.size()) +
                   " bytes, more than a preference "
                   "file may hold (" +
                   std::to_string(kMaxFileBytes) + ")";
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir_, ec);  // it may have been removed while the game runs
    if (ec) {
        *problem = prefix + "cannot create the directory " + quoted(dir_) + ": " + ec.message();
        return false;
    }
    // The main file first: whatever happens next, it holds the newest values, and the backup is
    // whole too (old or new) for the day the main file is found damaged.
    std::string why;
    if (!replaceFile(filePath(), bytes, &why) || !replaceFile(backupPath(), bytes, &why) ||
        !syncDirectory(dir_, &why)) {
        *problem = prefix + why;
        return false;
    }
    return true;
}

}  // namespace stopline
