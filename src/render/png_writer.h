#pragma once
// A PNG file written a few rows at a time (8-bit RGBA): the picture is never held whole, only the row
// being filtered and the one above it, so a screenshot read back from the GPU in strips costs a few
// hundred kB instead of copies of the whole picture.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace stopline::desktop {

class PngWriter {
public:
    PngWriter();
    ~PngWriter();  // a file not closed is removed
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // False with the reason in `error`: a size below 1 x 1, a file that cannot be made.
    bool open(const std::string& file, int width, int height, std::string& error);
    // `rows` rows of width * 4 bytes each, in order from the top; false past the picture's height or
    // when the file cannot be written (the file is removed).
    bool addRows(const uint8_t* rgba, int rows, std::string& error);
    // After the last row; false when rows are missing or the file cannot be finished (removed then).
    bool close(std::string& error);

private:
    bool deflateRow(const uint8_t* row, bool last, std::string& error);
    bool writeChunk(const char type[4], const uint8_t* data, size_t size);
    void fail();

    struct Stream;
    std::unique_ptr<Stream> z_;
    std::FILE* out_ = nullptr;
    std::string file_;
    int width_ = 0, height_ = 0, rowsDone_ = 0;
    std::vector<uint8_t> above_, filtered_, best_, compressed_;
};

}  // namespace stopline::desktop
