#include "platform/core/json_files.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/json_reader.h"
#include "platform/core/regular_file.h"

namespace stopline {

namespace {

struct CachedFile {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    std::shared_ptr<const nlohmann::json> tree;
};

std::mutex gMutex;
std::map<std::string, CachedFile>& cache() {
    static std::map<std::string, CachedFile> files;
    return files;
}

}  // namespace

std::shared_ptr<const nlohmann::json> sharedJsonFile(const std::string& file, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    const fs::file_time_type modified = ec ? fs::file_time_type{} : fs::last_write_time(file, ec);
    if (!ec) {
        std::lock_guard lock(gMutex);
        auto it = cache().find(file);
        if (it != cache().end() && it->second.size == size && it->second.modified == modified) return it->second.tree;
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
