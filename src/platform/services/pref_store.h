#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

// Without threads (the browser build) the writer is a pump: the writes it would make happen inside
// pollErrors() (the engine calls it every frame), flushSoon(), save() and the destructor, at the same
// moments or at the next of those calls after them.
#ifndef STOPLINE_STORE_PUMP
#ifdef __EMSCRIPTEN__
#define STOPLINE_STORE_PUMP 1
#else
#define STOPLINE_STORE_PUMP 0
#endif
#endif

namespace stopline {

using PrefValue = std::variant<int32_t, float, std::string>;
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

// The engine's persistent preference store: a flat map from case-sensitive keys to int32, float or
// text values, kept in one file of a data directory.
//
// One copy of the game owns a data directory at a time: the store locks it (prefs.lock). A second copy
// on the same directory reads what is there, says so, and keeps its changes in memory. A store made
// without a directory keeps everything in memory: no file, no thread, no fsync.
//
// All calls come from the game's thread. A set only changes memory and wakes a background writer,
// which writes every change within a second (sooner on flushSoon()). Every disk write is atomic
// (temporary file, fsync, rename, directory fsync) and goes to the main file and then to a backup
// copy, so a main file found damaged at start-up is set aside and the backup is loaded instead.
// Disk faults never throw: one error per fault episode, the values stay in memory, later writes retry.
//
// The ErrorSink and the ChangeSink are only ever called on the game's thread: errors met by the
// writer are queued and passed on by the next set, save(), flushSoon() or pollErrors().
class PrefStore {
  public:
    using ErrorSink = std::function<void(const std::string&)>;
    using ChangeSink = std::function<void(const std::string& key, const PrefValue& v)>;

    static constexpr const char* kFileName = "prefs.json";
    static constexpr const char* kBackupName = "prefs.json.bak";
    static constexpr const char* kLockName = "prefs.lock";
    // Temporary files are `<name>.tmp-XXXXXX`: a fresh name each write, created exclusively, so a
    // link or a file planted in the directory is never followed or reused.
    static constexpr const char* kTempSuffix = ".tmp-";
    static constexpr const char* kDamagedSuffix = ".damaged-";  // followed by 1, 2, ...
    // A copy of the values as they were before a set changed the kind of a value (text to number...).
    static constexpr const char* kReplacedSuffix = ".replaced-";  // followed by 1, 2, ...
    // Sets are gathered for this long into one write, so a burst of changes costs one write.
    static constexpr std::chrono::milliseconds kWriteDelay{250};
    // After a failed write, how long the writer waits before trying again on its own.
    static constexpr std::chrono::milliseconds kRetryDelay{1000};
    // No preference file is anywhere near this; a bigger one is damage, not data.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    // Opens (or creates) the store kept in `dir`, creating the directory, and loads what is there.
    // An empty `dir`: a store in memory only.
    explicit PrefStore(std::filesystem::path dir, ErrorSink onError = {});
    // Writes what is pending, durably, then stops the writer.
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // An absent key, or one stored with another type, reads as `def`; the second is an error (once a key).
    int32_t getInt(const std::string& key, int32_t def = 0) const;
    float getFloat(const std::string& key, float def = 0.f) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    bool has(const std::string& key) const;
    std::optional<PrefValue> raw(const std::string& key) const;
    PrefMap snapshot() const;
    // Names the values as they are now: a set that changes a value gives a new stamp, and no two
    // stores ever share one, so a reader may keep what it read for as long as the stamp is the same.
    uint64_t stamp() const { return stamp_; }

    void setInt(const std::string& key, int32_t v);
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, const std::string& v);

    // Durable when it returns: written, fsynced, renamed and the directory fsynced (unless the disk
    // refused, which has then been reported).
    void save();
    // Asks the writer to write now (scene load, pause, quit) without waiting for it.
    void flushSoon();
    // Passes errors met by the writer to the ErrorSink. The engine may call it once a frame.
    void pollErrors();
    // Told of every set, after the store has taken it. May be empty.
    void setChangeSink(ChangeSink sink);
    // Called on the writing thread after each successful write of the files, for a storage back end
    // that must copy them on (the browser's IndexedDB). Empty by default; set once at start-up.
    static std::function<void()>& afterWrite();

    // Whether changes reach a disk: false for a store in memory and for a second copy of the game.
    bool persistent() const { return persistent_; }
    // When the writer will write the change waiting now, if one waits. A set is due within kWriteDelay.
    std::optional<std::chrono::steady_clock::time_point> writeDueAt() const;
    // How many writes reached the disk whole. save() and the writer's own writes count alike.
    uint64_t writesDone() const;
    // Makes every write fail as a full disk does (ENOSPC) until called with false: for fault drills.
    void simulateDiskFull(bool full);

    const std::filesystem::path& directory() const { return dir_; }
    std::filesystem::path filePath() const { return dir_ / kFileName; }
    std::filesystem::path backupPath() const { return dir_ / kBackupName; }

    // The file format. parse() accepts any bytes: it yields the values, or nothing and a reason.
    // serialize() output always parses back to the same values, floats bit for bit.
    static std::optional<PrefMap> parse(std::string_view bytes, std::string* error);
    static std::string serialize(const PrefMap& values);

  private:
    using Clock = std::chrono::steady_clock;

    void set(const std::string& key, PrefValue v);
    void load();
    void loadReadOnly();
    std::string kindMismatch(const std::string& key, const PrefValue& held, const char* wanted) const;
    void report(const std::string& message) const;
    void writerLoop();
    Clock::time_point nextWriteAt() const;  // with mu_ held
    void writeNow(std::unique_lock<std::mutex>& lk);
    void pump(bool force);  // the threadless writer's turn
    bool writeFiles(const PrefMap& values, std::string* problem);

    const std::filesystem::path dir_;
    const ErrorSink onError_;
    ChangeSink onChange_;
    bool persistent_ = true;
    int lockFd_ = -1;
    mutable std::vector<std::string> kindReported_;  // keys whose kind mismatch was reported
    std::atomic<bool> diskFull_{false};

    uint64_t stamp_ = 0;  // set by the constructor and by every changing set; only this thread writes it

    mutable std::mutex mu_;           // guards everything below that the writer reads
    std::condition_variable wakeCv_;  // wakes the writer
    std::condition_variable doneCv_;  // tells save() its write is done
    PrefMap values_;
    uint64_t changeSeq_ = 0;      // bumped by every change
    uint64_t writtenSeq_ = 0;     // the change last written to disk
    bool pendingChange_ = false;  // a change waits for its write; dueAt_ says when
    Clock::time_point dueAt_{};
    Clock::time_point retryAt_{};
    bool failed_ = false;         // the last write failed
    bool faultReported_ = false;  // this fault episode has had its error
    bool flushWanted_ = false;
    bool stop_ = false;
    uint64_t saveTicket_ = 0;  // save() calls asked for
    uint64_t doneTicket_ = 0;  // save() calls served
    std::vector<std::string> queuedErrors_;
    std::atomic<bool> hasQueuedErrors_{false};

    // Damaged files that could not be moved aside at start-up. Only the writer touches it once it runs:
    // they are moved before the next write so that their bytes are never overwritten.
    std::vector<std::filesystem::path> pendingAside_;
    // Copies of the values to keep before the next write (see kReplacedSuffix), with their file names.
    std::vector<std::pair<std::filesystem::path, PrefMap>> pendingCopies_;
    uint64_t writes_ = 0;

    std::thread writer_;
};

}  // namespace stopline
