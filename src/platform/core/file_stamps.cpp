#include "platform/core/file_stamps.h"

#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define STOPLINE_WATCH_FOLDERS 1
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace stopline {

bool FileStamp::isRegular() const { return exists && S_ISREG(mode); }
bool FileStamp::isDirectory() const { return exists && S_ISDIR(mode); }

namespace {

std::atomic<std::uint64_t> gLooks{0};
// This thread's FileLook scopes, and whether the watch was read in the outermost one.
thread_local int tLookDepth = 0;
thread_local bool tWatchRead = false;
std::atomic<bool> gKeep{true};

FileStamp look(const std::string& path) {
    gLooks.fetch_add(1, std::memory_order_relaxed);
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.mode = st.st_mode;
    s.size = static_cast<std::uintmax_t>(st.st_size);
    s.modified = st.st_mtim;
    return s;
}

#if STOPLINE_WATCH_FOLDERS
// The folder holding `path` ("/a/b" for "/a/b/c"); empty for a path at the top or without a folder.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

class Watcher {
public:
    FileStamp stamp(const std::string& path) {
        // Only whole paths are kept: a relative one would change meaning with the working folder.
        if (path.empty() || path[0] != '/' || path.back() == '/') return look(path);
        std::lock_guard lock(mutex_);
        if (!open()) return look(path);
        if (tLookDepth == 0 || !tWatchRead) {
            readChanges();
            tWatchRead = tLookDepth > 0;
        }
        if (auto it = kept_.find(path); it != kept_.end()) return it->second;
        // The watch first, then the look: a change in between shows at the next question.
        const std::string folder = folderOf(path);
        if (folder.empty() || !watch(folder)) return look(path);
        FileStamp s = look(path);
        // A symbolic link names a file in a folder its own watch does not see: asked afresh every time.
        if (struct stat link {}; ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return s;
        // A folder's own time changes with its entries, which only its own watch sees.
        if (s.isDirectory() && !watch(path)) return s;
        kept_[path] = s;
        return s;
    }

private:
    bool open() {
        if (!tried_) {
            tried_ = true;
            fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        }
        return fd_ >= 0;
    }

    bool watch(const std::string& folder) {
        if (watched_.count(folder)) return true;
        constexpr uint32_t kMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                                   IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), kMask);
        if (wd < 0) return false;
        watched_[folder] = wd;
        folders_[wd].push_back(folder);  // one folder may be named by several paths
        return true;
    }

    // Forgets `path` and everything below it.
    void forgetFrom(const std::string& path) {
        kept_.erase(path);
        const std::string below = path + "/";
        auto it = kept_.lower_bound(below);
        while (it != kept_.end() && it->first.compare(0, below.size(), below) == 0) it = kept_.erase(it);
    }

    void unwatch(int wd) {
        auto it = folders_.find(wd);
        if (it == folders_.end()) return;
        for (const std::string& folder : it->second) {
            forgetFrom(folder);
            watched_.erase(folder);
        }
        folders_.erase(it);
    }

    void readChanges() {
        alignas(struct inotify_event) char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // EAGAIN: nothing more
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    kept_.clear();  // some changes were lost: every path is looked at again
                    continue;
                }
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    // The folder went or moved: its paths now name something else, or nothing.
                    if (!(e->mask & IN_IGNORED)) ::inotify_rm_watch(fd_, e->wd);
                    unwatch(e->wd);
                    continue;
                }
                auto it = folders_.find(e->wd);
                if (it == folders_.end()) continue;
                for (const std::string& folder : it->second) {
                    kept_.erase(folder);  // its own time
                    if (e->len > 0) forgetFrom(folder + "/" + e->name);
                }
            }
        }
    }

    std::mutex mutex_;
    bool tried_ = false;
    int fd_ = -1;
    std::map<std::string, FileStamp> kept_;  // ordered: a folder's paths lie together
    std::unordered_map<std::string, int> watched_;
    std::unordered_map<int, std::vector<std::string>> folders_;
};

Watcher& watcher() {
    static Watcher* w = new Watcher;  // never destroyed: threads may ask while the process ends
    return *w;
}
#endif

}  // namespace

FileStamp fileStamp(const std::string& path) {
#if STOPLINE_WATCH_FOLDERS
    if (gKeep.load(std::memory_order_relaxed)) return watcher().stamp(path);
#endif
    return look(path);
}

FileLook::FileLook() {
    if (tLookDepth++ == 0) tWatchRead = false;
}
FileLook::~FileLook() {
    if (--tLookDepth == 0) tWatchRead = false;
}

std::uint64_t fileStampLooks() { return gLooks.load(std::memory_order_relaxed); }

bool keepFileStamps(bool on) { return gKeep.exchange(on); }

}  // namespace stopline
