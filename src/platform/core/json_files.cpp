#include "platform/core/json_files.h"

#include <ctime>
#include <map>
#include <mutex>

#include "platform/core/file_stamps.h"
#include "platform/core/json_reader.h"
#include "platform/core/regular_file.h"

namespace stopline {

namespace {

struct CachedFile {
    std::uintmax_t size = 0;
    struct timespec modified {};
    std::shared_ptr<const nlohmann::json> tree;
};

bool sameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::mutex gMutex;
std::map<std::string, CachedFile>& cache() {
    static std::map<std::string, CachedFile> files;
    return files;
}

}  // namespace

std::shared_ptr<const nlohmann::json> sharedJsonFile(const std::string& file, std::string& error) {
    // Every engine asks again for each of its files: the stamp is kept while the file's folder is
    // unchanged (see file_stamps.h).
    const FileStamp stamp = fileStamp(file);
    const bool stamped = stamp.isRegular();
    const std::uintmax_t size = stamped ? stamp.size : 0;
    const struct timespec modified = stamped ? stamp.modified : timespec{};
    const bool ec = !stamped;
    if (!ec) {
        std::lock_guard lock(gMutex);
        auto it = cache().find(file);
        if (it != cache().end() && it->second.size == size && sameTime(it->second.modified, modified)) return it->second.tree;
    }
    // As large as any scene file may be; a named pipe or a device is refused without blocking.
    constexpr std::size_t kMaxBytes = 64u << 20;
    std::string text, why;
    if (readRegularFile(file, kMaxBytes, text, why) != ReadFileResult::Ok) {
        error = file + ": " + why;
        return nullptr;
    }
    auto tree = std::make_shared<nlohmann::json>();
    if (!readJson(text, *tree, why)) {
        error = file + ": not valid JSON: " + why;
        return nullptr;
    }
    if (!ec) {
        std::lock_guard lock(gMutex);
        cache()[file] = CachedFile{size, modified, tree};
    }
    return tree;
}

}  // namespace stopline
