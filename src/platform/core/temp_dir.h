#pragma once
// A directory of its own in the system's temporary folder, removed with everything in it when the
// object ends: the data directories of scenario files and soak runs, and the test fixtures' folders.
#include <filesystem>
#include <string>

namespace stopline {

class TempDir {
public:
    // Named `prefix` followed by a unique suffix. path() is empty when it cannot be made.
    explicit TempDir(const std::string& prefix = "stopline");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file below the directory, making the folders on the way.
    void write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

}  // namespace stopline
