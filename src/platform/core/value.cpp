/*
 * Reads a bool, int or float as a double; any other kind returns false and leaves `out` untouched.
 */
#include "platform/core/value.h"

namespace stopline {

bool Value::number(double& out) const {
    if (auto b = std::get_if<bool>(&v)) {
        out = *b ? 1 : 0;
        return true;
    }
    if (auto i = std::get_if<int>(&v)) {
        out = *i;
        return true;
    }
    if (auto f = std::get_if<float>(&v)) {
        out = *f;
        return true;
    }
    return false;
}

}  // namespace stopline
