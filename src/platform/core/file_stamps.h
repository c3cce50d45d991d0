#pragma once
// What the file system says of a path (whether it is there, its kind, size and modification time),
// asked once per process and kept while nothing changes in the folder that holds it: the folders are
// watched, so that asking again costs one look at the watch instead of a walk down the path. Every
// level asks after the same sixty-odd data files; without this each question is a `stat`.
//
// A change shows at the next question after it: a file written, replaced, renamed, removed or added
// in a watched folder, or a watched folder renamed, replaced or removed. The watched folders are the
// ones holding a path asked after, and a folder asked after itself. Not seen: a folder moved that
// lies above all of these (asking after the top folder of a tree, as the asset store does, watches
// the one above it too). A path that is itself a symbolic link is asked of the file system every time
// (its file lies in a folder its watch does not see); a link to a folder part-way down a path is
// followed: a change in the folder it names shows, the link pointed elsewhere only where the folder
// holding the link is watched. Only whole paths are kept; where no watch can be made (the browser, a system
// out of watches, a folder that cannot be read) every question goes to the file system, as do all
// questions after the watch's queue overflowed, until they are kept again.
#include <cstdint>
#include <ctime>
#include <string>

namespace stopline {

struct FileStamp {
    bool exists = false;
    unsigned mode = 0;  // the stat mode: kind and permissions
    std::uintmax_t size = 0;
    struct timespec modified {};

    bool isRegular() const;
    bool isDirectory() const;
    // Whether two looks saw the same file: same kind, size and modification time.
    bool sameAs(const FileStamp& other) const {
        return exists == other.exists && mode == other.mode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// The stamp of `path` now (following symbolic links, as stat does). Any thread.
FileStamp fileStamp(const std::string& path);

// One look at the files: while one lives, the questions of this thread read the watch once, at the
// first, and are answered as of that moment (a change made meanwhile shows at the next look). An
// engine loading its assets or a scene asks after all its files in one.
class FileLook {
public:
    FileLook();
    ~FileLook();
    FileLook(const FileLook&) = delete;
    FileLook& operator=(const FileLook&) = delete;
};

// For tests: how many questions went to the file system (and were not answered from a kept stamp)
// since the process started.
std::uint64_t fileStampLooks();

// For tests and benchmarks: whether stamps are kept between questions (the default) or every
// question goes to the file system. Process-wide; returns the old setting.
bool keepFileStamps(bool on);

}  // namespace stopline
