#pragma once
// Reading a file that came from outside: only a regular file, never blocking on a named pipe or a
// device, never more than a bound.
#include <cstddef>
#include <string>

namespace stopline {

enum class ReadFileResult { Ok, Missing, Refused };

// Reads the whole of `path` into `bytes`. Anything but a regular file (a named pipe, a device, a
// directory, a socket) is refused without blocking, as is a file larger than `maxBytes`. On failure
// `why` completes a sentence about the file: "is a named pipe, not a regular file",
// "is larger than 67108864 bytes", "cannot be read: Permission denied".
ReadFileResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& why);

// What kind of file a stat mode names, for messages: "a named pipe", "a directory", ...
const char* fileKindName(unsigned mode);

// Text from outside (scene data, file names, typed text) made safe to print on a terminal: control
// characters and bytes that are not UTF-8 become \xNN escapes, a backslash is doubled.
std::string printable(const std::string& text);

}  // namespace stopline
