/*
 * Encodes RGBA rows into a PNG file as they arrive. A picture goes through open, then addRows
 * until the full height is given, then close. Each row is filtered against the one above it and
 * fed to a single zlib stream that runs through the whole picture; its output gathers in
 * compressed_ and goes to disk as an IDAT chunk whenever that buffer fills. Once a file is open, a
 * failure closes and deletes it, so a partial picture is not left behind and the next picture
 * starts with open.
 */
#include "render/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace stopline::desktop {

struct PngWriter::Stream {
    z_stream s{};
    // True only between a successful deflateInit and its deflateEnd, so the zlib state is released
    // exactly once.
    bool live = false;
    ~Stream() {
        if (live) deflateEnd(&s);
    }
};

namespace {

constexpr size_t kChunkBytes = 64 * 1024;  // compressed data per IDAT chunk

// PNG stores its integers high byte first: 640 (0x280) becomes 0, 0, 2, 0x80.
void putBig32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16), p[2] = static_cast<uint8_t>(v >> 8), p[3] = static_cast<uint8_t>(v);
}

// Picks whichever of left, above and upper left is nearest to a + b - c. With a = 10, b = 20, c =
// 10 that is 20, so b is returned. The tie order a, b, c is part of the format: a reader must
// reach the same choice.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

PngWriter::PngWriter() : z_(std::make_unique<Stream>()) {}

PngWriter::~PngWriter() {
    if (out_) fail();
}

void PngWriter::fail() {
    if (out_) std::fclose(out_);
    out_ = nullptr;
    // file_ is set only while a file of ours is open, and is cleared here, so error texts that
    // name it must be built before calling this.
    if (!file_.empty()) std::remove(file_.c_str());
    file_.clear();
}

bool PngWriter::writeChunk(const char type[4], const uint8_t* data, size_t size) {
    uint8_t head[8];
    putBig32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    // The checksum covers the type and the data, but not the length.
    uLong crc = crc32(0, head + 4, 4);
    // For a null buffer crc32 returns its starting value, which would lose the type's checksum in
    // the empty IEND chunk.
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t tail[4];
    putBig32(tail, static_cast<uint32_t>(crc));
    return std::fwrite(head, 1, 8, out_) == 8 && (size == 0 || std::fwrite(data, 1, size, out_) == size) &&
           std::fwrite(tail, 1, 4, out_) == 4;
}

bool PngWriter::open(const std::string& file, int width, int height, std::string& error) {
    if (out_) fail();
    if (width < 1 || height < 1 || width > (1 << 24) || height > (1 << 24)) {
        error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels cannot be written";
        return false;
    }
    out_ = std::fopen(file.c_str(), "wb");
    if (!out_) {
        error = file + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    // Remembered only after fopen succeeded, so a path that could not be opened is not deleted by
    // fail().
    file_ = file;
    width_ = width, height_ = height, rowsDone_ = 0;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    above_.assign(rowBytes, 0);  // the row above the first is all zero
    filtered_.resize(rowBytes + 1);
    best_.resize(rowBytes + 1);
    compressed_.resize(kChunkBytes);
    if (z_->live) deflateEnd(&z_->s), z_->live = false;
    // deflateInit reads the allocator fields; null ones select zlib's own.
    z_->s = z_stream{};
    if (deflateInit(&z_->s, Z_DEFAULT_COMPRESSION) != Z_OK) {
        error = file + ": the compressor did not start";
        fail();
        return false;
    }
    z_->live = true;
    z_->s.next_out = compressed_.data();
    z_->s.avail_out = static_cast<uInt>(compressed_.size());
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t header[13];
    putBig32(header, static_cast<uint32_t>(width));
    putBig32(header + 4, static_cast<uint32_t>(height));
    header[8] = 8;   // bits per channel
    header[9] = 6;   // RGBA
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering
    header[12] = 0;  // not interlaced
    if (std::fwrite(signature, 1, 8, out_) != 8 || !writeChunk("IHDR", header, sizeof header)) {
        error = file + ": cannot be written";
        fail();
        return false;
    }
    return true;
}

bool PngWriter::deflateRow(const uint8_t* row, bool last, std::string& error) {
    // Each row with the filter that leaves the smallest sum of absolute values (as signed bytes),
    // the usual guess at what compresses best.
    const size_t n = above_.size();
    long bestCost = -1;
    for (uint8_t type = 0; type <= 4; ++type) {
        filtered_[0] = type;
        long cost = 0;
        for (size_t i = 0; i < n; ++i) {
            // Four bytes back is the same channel of the pixel to the left; outside the picture
            // neighbours count as 0.
            const int a = i >= 4 ? row[i - 4] : 0, b = above_[i], c = i >= 4 ? above_[i - 4] : 0;
            int predicted = 0;
            switch (type) {
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: predicted = paeth(a, b, c); break;
                default: break;
            }
            // Differences wrap modulo 256: 5 - 250 gives 11, and a reader gets 250 + 11 = 261,
            // which is 5 again. As a cost, 252 stands for -4 and counts 4.
            const auto v = static_cast<uint8_t>(row[i] - predicted);
            filtered_[i + 1] = v;
            cost += v < 128 ? v : 256 - v;
        }
        // Type 0 is taken unconditionally, so best_ always holds this row; on a tie the lower type
        // stays. Swapping avoids a copy, and the next type overwrites all of filtered_.
        if (bestCost < 0 || cost < bestCost) bestCost = cost, best_.swap(filtered_);
    }
    // The next row is predicted from the unfiltered bytes, and only after all five filters have
    // used the old ones.
    std::memcpy(above_.data(), row, n);
    z_->s.next_in = best_.data();
    z_->s.avail_in = static_cast<uInt>(best_.size());
    for (;;) {
        const int r = deflate(&z_->s, last ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR is no failure: it only means that nothing was left to do, as can happen on
        // the extra call after a full buffer.
        if (r == Z_STREAM_ERROR) {
            error = file_ + ": the compressor failed";
            return false;
        }
        const bool full = z_->s.avail_out == 0;
        // Chunks ignore row boundaries: 150000 compressed bytes become chunks of 65536, 65536 and
        // 18928. Output short of a full buffer waits here for later rows.
        if (full || (last && r == Z_STREAM_END)) {
            const size_t bytes = compressed_.size() - z_->s.avail_out;
            if (bytes && !writeChunk("IDAT", compressed_.data(), bytes)) {
                error = file_ + ": cannot be written";
                return false;
            }
            z_->s.next_out = compressed_.data();
            z_->s.avail_out = static_cast<uInt>(compressed_.size());
        }
        // A full buffer may mean that zlib holds more output, so another call is needed even when
        // the input is used up. The last row goes on until the stream's end is written.
        if (last ? r == Z_STREAM_END : (z_->s.avail_in == 0 && !full)) return true;
    }
}

bool PngWriter::addRows(const uint8_t* rgba, int rows, std::string& error) {
    if (!out_) {
        error = "no PNG file is open";
        return false;
    }
    if (rows < 0 || rows > height_ - rowsDone_) {
        error = file_ + ": more rows than the picture's " + std::to_string(height_);
        fail();
        return false;
    }
    const size_t rowBytes = above_.size();
    for (int r = 0; r < rows; ++r) {
        // Counted before the call, so that the row reaching height_ is the one that finishes the
        // stream.
        ++rowsDone_;
        if (!deflateRow(rgba + static_cast<size_t>(r) * rowBytes, rowsDone_ == height_, error)) {
            fail();
            return false;
        }
    }
    return true;
}

bool PngWriter::close(std::string& error) {
    if (!out_) {
        error = "no PNG file is open";
        return false;
    }
    if (rowsDone_ != height_) {
        error = file_ + ": " + std::to_string(rowsDone_) + " of " + std::to_string(height_) + " rows given";
        fail();
        return false;
    }
    const bool ok = writeChunk("IEND", nullptr, 0);
    // Closed even if the last chunk failed; fclose also writes out buffered data, so its result
    // decides whether the file is complete.
    const bool closed = std::fclose(out_) == 0;
    out_ = nullptr;
    if (!ok || !closed) {
        error = file_ + ": cannot be written";
        std::remove(file_.c_str());
        file_.clear();
        return false;
    }
    file_.clear();
    if (z_->live) deflateEnd(&z_->s), z_->live = false;
    return true;
}

}  // namespace stopline::desktop
