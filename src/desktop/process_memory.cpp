#include "desktop/process_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stopline::desktop {

namespace {

// statm: size, resident, shared (pages mapped from files, and shared memory), ... in pages.
long sharedKbFromStatm(int fd) {
    char text[128];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    text[n] = '\0';
    long size = 0, resident = 0, shared = 0;
    if (std::sscanf(text, "%ld %ld %ld", &size, &resident, &shared) != 3) return 0;
    return shared * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

long residentFileKb() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const long kb = sharedKbFromStatm(fd);
    close(fd);
    return kb;
}

long releaseLibraryCode(const std::string& library) {
    if (library.empty()) return 0;
    FILE* f = std::fopen("/proc/self/maps", "r");
    if (!f) return 0;
    const long before = residentFileKb();
    bool any = false;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        // "start-end perms offset dev inode path"
        unsigned long lo = 0, hi = 0;
        char perms[8] = "";
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &lo, &hi, perms, &pathAt) != 3 || pathAt <= 0) continue;
        // Only private code: a page of it is never written, so the file holds exactly what is let go.
        if (std::strcmp(perms, "r-xp") != 0 || line[pathAt] != '/' || !std::strstr(line + pathAt, library.c_str())) continue;
        if (madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED) == 0) any = true;
    }
    std::fclose(f);
    return any ? std::max(0L, before - residentFileKb()) : 0;
}

CompilerCode::CompilerCode(std::string library) : library_(std::move(library)), statm_(open("/proc/self/statm", O_RDONLY | O_CLOEXEC)) {}

CompilerCode::~CompilerCode() {
    if (aside_.joinable()) aside_.join();
    if (statm_ >= 0) close(statm_);
}

long CompilerCode::residentFileKb() const { return statm_ >= 0 ? sharedKbFromStatm(statm_) : 0; }

void CompilerCode::release() {
    releaseLibraryCode(library_);
    residentAfterRelease_ = residentFileKb();
}

void CompilerCode::releaseAside() {
    if (aside_.joinable()) aside_.join();
    aside_ = std::thread([this] { release(); });
}

void CompilerCode::afterFrame() {
    if (aside_.joinable()) aside_.join();
    // The compiler brings back ~20 MB when it runs; a frame's other code a few hundred kB at most.
    constexpr long kCompilerRanKb = 4096;
    if (residentAfterRelease_ < 0 || residentFileKb() - residentAfterRelease_ >= kCompilerRanKb) release();
}

}  // namespace stopline::desktop
