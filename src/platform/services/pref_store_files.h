#pragma once
// The preference store's POSIX file calls, apart from its format and its logic, so that another
// place to keep the bytes (a browser's storage) can stand in for them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace stopline::prefs_files {

std::string quoted(const std::filesystem::path& p);

// Takes the lock of a data directory for this process, without waiting. Returns the lock's
// descriptor, or -1 with `busy` true when another process holds it, or -1 and `error` on failure.
int lockDirectory(const std::filesystem::path& dir, bool& busy, std::string& error);
void unlockDirectory(int fd);

// Removes `<name>.tmp-*` left by a write that was cut short. Only with the directory's lock held.
void removeLeftoverTemporaries(const std::filesystem::path& dir, const std::string& name);

// Replaces `target` by `bytes` so that a crash leaves either the old file or the new one, complete.
// The temporary file has a fresh name and is created exclusively: it never follows a link or reuses a
// file. `failWith` non-zero makes the write fail with that errno (a drill).
bool replaceFile(const std::filesystem::path& target, std::string_view bytes, int failWith, std::string* error);

// Writes a new file at `path`, never replacing anything there.
bool writeNewFile(const std::filesystem::path& path, std::string_view bytes, std::string* error);

bool syncDirectory(const std::filesystem::path& dir, std::string* error);

// The first `<file><suffix><n>` that does not exist (n = 1, 2, ...).
std::optional<std::filesystem::path> firstFreeName(const std::filesystem::path& file, const std::string& suffix,
                                                   std::string* error);

// Moves a damaged file to the first free `<name>.damaged-<n>`, so no earlier one is ever overwritten.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, const std::string& suffix,
                                              std::string* error);

}  // namespace stopline::prefs_files
