// Letting program code go: only the read-only executable mappings of the named file leave memory,
// they come back when run, data stays as it was; and the window's keeper of the compiler's code
// releases it again only after the code came back in a compiler's amount.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/process_memory.h"

namespace stopline::desktop {
namespace {

// kB resident in this process's mappings of files whose path contains `name`, with permissions `perms`
// (read with the C library only, so that reading runs none of the C++ library's code).
long residentKb(const std::string& name, const char* perms) {
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return -1;
    char line[4096];
    long kb = 0;
    bool match = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long lo = 0, hi = 0;
        char p[8] = "";
        int at = 0;
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &lo, &hi, p, &at) == 3 && at > 0)
            match = std::strcmp(p, perms) == 0 && std::strstr(line + at, name.c_str()) != nullptr;
        else if (match && std::strncmp(line, "Rss:", 4) == 0)
            kb += std::atol(line + 4);
    }
    std::fclose(f);
    return kb;
}

// Work that runs the C++ library's own code (number formatting through its locale and vtables).
std::string libraryWork() {
    std::ostringstream s;
    s.precision(9);
    for (int i = 1; i < 200; ++i) s << 1.0 / i << ' ' << std::hex << i * 977 << std::dec << ';';
    return s.str();
}

int gWritten = 1;  // in the program's writable data

TEST(LibraryCode, OnlyTheNamedCodeLeavesAndComesBackWhenRun) {
    const std::string expected = libraryWork();
    const long before = residentKb("libstdc++", "r-xp");
    ASSERT_GT(before, 0) << "this test needs the C++ library linked dynamically";
    gWritten = 42;

    EXPECT_EQ(releaseLibraryCode(""), 0);
    EXPECT_EQ(releaseLibraryCode("no-such-library.so"), 0);
    EXPECT_EQ(residentKb("libstdc++", "r-xp"), before) << "a name matching nothing let code go";

    const long dataBefore = residentKb("libstdc++", "r--p") + residentKb("libstdc++", "rw-p");
    EXPECT_GT(releaseLibraryCode("libstdc++"), 0);
    EXPECT_LT(residentKb("libstdc++", "r-xp"), before / 2);
    EXPECT_EQ(residentKb("libstdc++", "r--p") + residentKb("libstdc++", "rw-p"), dataBefore) << "data left memory";
    // The library runs as before (its relocated tables untouched) and its code is mapped again.
    EXPECT_EQ(libraryWork(), expected);
    EXPECT_GT(residentKb("libstdc++", "r-xp"), 0);

    // This very program's code, while it runs: its data keeps what was written.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_GT(releaseLibraryCode(self), 0);
    EXPECT_EQ(gWritten, 42);
}

// A file mapped as program code, standing in for the compiler's library: touched page by page as
// running code would be.
class FakeCompiler {
public:
    explicit FakeCompiler(size_t bytes) : bytes_(bytes) {
        path_ = (std::filesystem::current_path() / ("fake_compiler_" + std::to_string(getpid()) + ".so")).string();
        std::vector<char> block(bytes, 'x');
        std::ofstream(path_, std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));
        const int fd = open(path_.c_str(), O_RDONLY);
        map_ = static_cast<volatile const char*>(mmap(nullptr, bytes, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0));
        close(fd);
    }
    ~FakeCompiler() {
        if (map_ != MAP_FAILED) munmap(const_cast<char*>(map_), bytes_);
        std::filesystem::remove(path_);
    }
    bool mapped() const { return map_ != MAP_FAILED; }
    std::string name() const { return std::filesystem::path(path_).filename().string(); }
    void run(size_t bytes) const {
        long sum = 0;
        for (size_t i = 0; i < bytes; i += 4096) sum += map_[i];
        ASSERT_EQ(sum, 'x' * static_cast<long>((bytes + 4095) / 4096));
    }
    long resident() const { return residentKb(name(), "r-xp"); }

private:
    std::string path_;
    size_t bytes_;
    volatile const char* map_;
};

TEST(CompilerCode, ReleasedAgainOnlyAfterTheCompilerRan) {
    FakeCompiler compiler(24 << 20);
    ASSERT_TRUE(compiler.mapped()) << "cannot map a file as code here";
    compiler.run(24 << 20);
    ASSERT_GT(compiler.resident(), 20 << 10);

    CompilerCode keeper(compiler.name());
    keeper.afterFrame();  // never released yet: the first frame releases
    EXPECT_LT(compiler.resident(), 1 << 10);
    {
        CompilerCode aside(compiler.name());
        compiler.run(24 << 20);
        aside.releaseAside();
    }  // waits for its helper
    EXPECT_LT(compiler.resident(), 1 << 10) << "released on the helper thread";

    struct Step {
        const char* what;
        size_t runs;
        bool released;
    } steps[] = {
        {"a frame that ran none of it", 0, false},
        {"a frame that ran a little of it", 1 << 20, false},
        {"a frame in which the compiler ran", 16 << 20, true},
        {"then a quiet frame", 0, false},
    };
    for (const Step& s : steps) {
        compiler.run(s.runs);
        const long resident = compiler.resident();
        keeper.afterFrame();
        if (s.released) EXPECT_LT(compiler.resident(), 1 << 10) << s.what;
        else EXPECT_EQ(compiler.resident(), resident) << s.what;
    }
}

}  // namespace
}  // namespace stopline::desktop
