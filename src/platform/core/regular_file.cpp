/*
 * Loads a size-limited file into memory, and rewrites text so that a terminal shows control
 * characters instead of obeying them. The reader opens the path first and then examines the open
 * descriptor, so kind, size and contents all come from the same file even if the path is replaced
 * meanwhile. Once the file is open, a failure sets a reason and a result, then falls through to
 * the single close. The escaping shares no state with the reader.
 */
#include "platform/core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace stopline {

const char* fileKindName(unsigned mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

ReadFileResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& why) {
    bytes.clear();
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, since building the message may change errno before it is compared below.
        const int err = errno;
        why = std::string("cannot be read: ") + std::strerror(err);
        // Only ENOENT counts as missing; a denied permission, for example, is a refusal.
        return err == ENOENT ? ReadFileResult::Missing : ReadFileResult::Refused;
    }
    struct stat info {};
    ReadFileResult result = ReadFileResult::Ok;
    if (::fstat(fd, &info) != 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        result = ReadFileResult::Refused;
    } else if (!S_ISREG(info.st_mode)) {
        why = std::string("is ") + fileKindName(info.st_mode) + ", not a regular file";
        result = ReadFileResult::Refused;
    } else if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        why = "is larger than " + std::to_string(maxBytes) + " bytes (" + std::to_string(info.st_size) + ")";
        result = ReadFileResult::Refused;
    } else {
        // A regular file never blocks; reads go on until the end, which may come later than the size
        // said if the file grows meanwhile, but never past the bound.
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        char buf[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // A signal arrived before any byte was read, so the read is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::string("cannot be read: ") + std::strerror(errno);
                result = ReadFileResult::Refused;
                break;
            }
            if (n == 0) break;
            bytes.append(buf, static_cast<std::size_t>(n));
            // Checked after appending, so `bytes` may briefly pass the bound by up to one buffer;
            // exactly `maxBytes` is accepted.
            if (bytes.size() > maxBytes) {
                why = "is larger than " + std::to_string(maxBytes) + " bytes";
                result = ReadFileResult::Refused;
                break;
            }
        }
    }
    ::close(fd);
    // Callers never see the part read before a failure.
    if (result != ReadFileResult::Ok) bytes.clear();
    return result;
}

std::string printable(const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
        // High half first: 0x1b gives "1" then "b".
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    };
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Doubling keeps a typed \x1b distinct from an escaped control byte.
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            // Newline and tab land here too, so the result stays on one line.
            escape(c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // A whole UTF-8 sequence passes, except the C1 controls (U+0080 to U+009F), which some
            // terminals obey as escapes too.
            int len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
            // Tested before the loop below indexes ahead; a sequence cut off by the end of the
            // text fails here.
            bool ok = len > 0 && i + static_cast<size_t>(len) <= text.size();
            for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            // C2 9B comes out as \xc2\x9b: the second byte, now alone, is escaped on the next
            // turn.
            if (ok && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) ok = false;
            if (ok) {
                out.append(text, i, static_cast<size_t>(len));
                i += static_cast<size_t>(len);
            } else {
                // Only one byte is consumed, so what follows a broken lead survives: E2 41 becomes
                // \xe2A.
                escape(c);
                ++i;
            }
        }
    }
    return out;
}

}  // namespace stopline
