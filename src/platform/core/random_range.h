#pragma once
// Numbers from a 32-bit Mersenne Twister mapped to ranges the same way on every standard library (the
// standard distributions map differently in libc++ and libstdc++, which would make the same seed play
// a different game in the browser build). The mappings are the ones libstdc++ uses today, so desktop
// runs keep their sequences: Lemire's multiply-and-reject for whole numbers, and one or two draws
// divided by 2^32 (or 2^64), kept below one, for fractions.
#include <cmath>
#include <cstdint>
#include <random>

namespace stopline {

// `G` is a generator of 32-bit numbers (std::mt19937, or one that wraps it).

// A whole number in [lo, hi] (lo <= hi).
template <class G>
int uniformInt(G& g, int lo, int hi) {
    const uint32_t range = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
    if (range == UINT32_MAX) return static_cast<int>(static_cast<uint32_t>(g()) + static_cast<uint32_t>(lo));
    const uint32_t span = range + 1;
    uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(g())) * span;
    uint32_t low = static_cast<uint32_t>(product);
    if (low < span) {
        const uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            product = static_cast<uint64_t>(static_cast<uint32_t>(g())) * span;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<uint32_t>(product >> 32) + static_cast<uint32_t>(lo));
}

// A float in [0, 1).
template <class G>
float uniformUnitFloat(G& g) {
    float r = static_cast<float>(static_cast<uint32_t>(g())) / 4294967296.0f;
    return r >= 1.0f ? std::nextafter(1.0f, 0.0f) : r;
}

// A double in [0, 1): two draws, the second the high part.
template <class G>
double uniformUnitDouble(G& g) {
    double sum = static_cast<double>(static_cast<uint32_t>(g()));
    sum += static_cast<double>(static_cast<uint32_t>(g())) * 4294967296.0;
    double r = sum / 18446744073709551616.0;
    return r >= 1.0 ? std::nextafter(1.0, 0.0) : r;
}

// A double in [lo, hi).
template <class G>
double uniformReal(G& g, double lo, double hi) {
    return uniformUnitDouble(g) * (hi - lo) + lo;
}

}  // namespace stopline
