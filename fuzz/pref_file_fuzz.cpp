// Any bytes as a preference file: parse gives values or an error, and what it gives writes back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/services/pref_store.h"

using namespace stopline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto values = PrefStore::parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!values) return 0;
    std::string again = PrefStore::serialize(*values);
    auto back = PrefStore::parse(again, &error);
    if (!back || *back != *values) {
        // NaN floats compare unequal to themselves: compare the files instead.
        if (!back || PrefStore::serialize(*back) != again) __builtin_trap();
    }
    return 0;
}
