/*
 * Makes a uniquely named folder and deletes it with its contents when the object ends.
 */
#include "platform/core/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <system_error>

namespace stopline {

TempDir::TempDir(const std::string& prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    // mkdtemp replaces the X's in place, so `pattern` then holds the real name; on failure path_
    // stays empty.
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& relative, const std::string& text) const {
    auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace stopline
