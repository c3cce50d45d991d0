/*
 * Does the POSIX work of keeping files whole: locking a directory, replacing a file in one step,
 * creating one without overwriting, and moving one to a free numbered name. Failure comes back as
 * false, -1 or an empty result with a message, and the error pointers are written without a null
 * check, so callers must pass one. replaceFile flushes the new file's bytes but not its directory
 * entry, so the rename is sure to survive a power cut only after syncDirectory. Nothing is
 * remembered between calls; a lock lives in the descriptor that lockDirectory returns.
 */
#include "platform/services/pref_store_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace stopline::prefs_files {

namespace fs = std::filesystem;

namespace {
std::string errnoText(int err) {
    return std::strerror(err);
}
fs::path withSuffix(const fs::path& p, const std::string& suffix) {
    return fs::path(p.string() + suffix);
}
// write() may take fewer bytes than offered, so each round drops what was taken: 10 bytes of which
// 4 went out leave 6 for the next call. Empty input succeeds without a call, and on failure errno
// is left for the caller's message.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}
}  // namespace

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// The lock belongs to the open descriptor, so the caller must keep it open for as long as it wants
// the directory.
int lockDirectory(const fs::path& dir, bool& busy, std::string& error) {
    busy = false;
    const fs::path path = dir / "prefs.lock";
    // No link is followed and nothing but a regular file is taken: the lock file is ours.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open the lock file " + quoted(path) + ": " + errnoText(errno);
        return -1;
    }
    struct stat info {};
    // Checked on the descriptor rather than the path, so what is inspected is exactly what gets
    // locked.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "the lock file " + quoted(path) + " is not a regular file";
        ::close(fd);
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close() may change errno.
        const int err = errno;
        ::close(fd);
        // With LOCK_NB this means the lock is held elsewhere. That is an answer, not a failure, so
        // error stays untouched.
        if (err == EWOULDBLOCK) {
            busy = true;
            return -1;
        }
        error = "cannot lock " + quoted(path) + ": " + errnoText(err);
        return -1;
    }
    return fd;
}

void unlockDirectory(int fd) {
    if (fd >= 0) ::close(fd);  // closing lets go of the lock
}

// Names are gathered first and unlinked afterwards, because removing entries during a directory
// scan can disturb it. The name must be a prefix: for "prefs.json" a file "prefs.json.tmp-a1b2c3"
// goes, while "prefs.json.bak.tmp-a1b2c3" needs a call with the backup's name.
void removeLeftoverTemporaries(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    const std::string prefix = name + ".tmp";
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.rfind(prefix, 0) == 0) leftovers.push_back(it->path());
    }
    for (const auto& p : leftovers) ::unlink(p.c_str());  // a link itself goes, never its target
}

bool replaceFile(const fs::path& target, std::string_view bytes, int failWith, std::string* error) {
    // Made beside the target because rename() cannot cross file systems.
    std::string tmpl = withSuffix(target, ".tmp-XXXXXX").string();
    // mkostemp creates with O_EXCL: a name that exists, a link included, is never opened.
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    // mkostemp has written the real name over the X's, so the path can only be taken now.
    const fs::path tmp = tmpl;
    if (fd < 0) {
        *error = "cannot create a temporary file beside " + quoted(target) + ": " + errnoText(errno);
        return false;
    }
    if (::fchmod(fd, 0644) != 0) {
    }  // readable as before; a failure here costs nothing
    bool ok = true;
    // The drill skips the write but then follows the path of a real failure, down to the message
    // and the removal of the temporary file.
    if (failWith != 0) {
        ok = false;
        errno = failWith;
    } else {
        ok = writeAll(fd, bytes);
    }
    if (!ok) *error = "cannot write " + quoted(tmp) + ": " + errnoText(errno);
    // Must come before the rename, or a crash could leave the target's name on a file whose bytes
    // never reached the disk.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        *error = "cannot flush " + quoted(tmp) + " to disk: " + errnoText(errno);
    }
    // The descriptor is closed in either case, but a close error counts only when nothing failed
    // before, so the first message is kept.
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

bool writeNewFile(const fs::path& path, std::string_view bytes, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot create " + quoted(path) + ": " + errnoText(errno);
        return false;
    }
    // When the write fails the fsync is skipped, so errno still describes the first failure.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) *error = "cannot write " + quoted(path) + ": " + errnoText(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        *error = "cannot write " + quoted(path) + ": " + errnoText(errno);
    }
    // Reached only when this call created the file, so a file that was already there is never
    // removed.
    if (!ok) ::unlink(path.c_str());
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

// With 1 and 3 taken the answer is 2: gaps are filled. The name is looked up, not reserved.
std::optional<fs::path> firstFreeName(const fs::path& file, const std::string& suffix, std::string* error) {
    for (int n = 1; n < 100000; ++n) {
        const fs::path target = withSuffix(file, suffix + std::to_string(n));
        std::error_code ec;
        // Looks at the link itself, so a dangling link counts as taken.
        const auto st = fs::symlink_status(target, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) {
            *error = "cannot look at " + quoted(target) + ": " + ec.message();
            return std::nullopt;
        }
        if (st.type() == fs::file_type::not_found) return target;
    }
    *error = "too many copies";
    return std::nullopt;
}

std::optional<fs::path> setAside(const fs::path& file, const std::string& suffix, std::string* error) {
    auto target = firstFreeName(file, suffix, error);
    if (!target) {
        *error = "cannot move it aside: " + *error;
        return std::nullopt;
    }
    // Both names are in one directory, so no bytes are copied, and a failed rename leaves the file
    // where it was.
    if (::rename(file.c_str(), target->c_str()) != 0) {
        *error = "cannot move it aside: " + errnoText(errno);
        return std::nullopt;
    }
    return target;
}

}  // namespace stopline::prefs_files
