#include "desktop/process_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stopline::desktop {

long residentFileKb() {
    // statm: size, resident, shared (pages mapped from files, and shared memory), ...
    long size = 0, resident = 0, shared = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    const bool ok = std::fscanf(f, "%ld %ld %ld", &size, &resident, &shared) == 3;
    std::fclose(f);
    return ok ? shared * (sysconf(_SC_PAGESIZE) / 1024) : 0;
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

void CompilerCode::release() {
    releaseLibraryCode(library_);
    residentAfterRelease_ = residentFileKb();
}

void CompilerCode::afterFrame() {
    // The compiler brings back ~20 MB when it runs; a frame's other code a few hundred kB at most.
    constexpr long kCompilerRanKb = 4096;
    if (residentAfterRelease_ < 0 || residentFileKb() - residentAfterRelease_ >= kCompilerRanKb) release();
}

}  // namespace stopline::desktop
