#pragma once
#include <string>

namespace stopline::ads {

// Calls a public operation of the ad manager's single instance, by its name. Advertising returns
// nothing to the game; when no manager exists (or advertising is off) the call does nothing.
bool managerExists();
void call(const std::string& operation);
void call(const std::string& operation, int arg);

}  // namespace stopline::ads
