#pragma once
// `stopline --image-stats A.png [B.png]`: describes a screenshot (size, distinct colours, brightness) or
// compares two, for the screenshot tests, without depending on other image tools.
#include <ostream>
#include <string>
#include <vector>

namespace stopline::desktop {

// `region` (x, y, width, height from the top left), when given, limits both to that rectangle.
int imageStats(const std::vector<std::string>& files, std::ostream& out, const std::vector<int>& region = {});

// `stopline --clip-stats`: generates every clip of the asset lists under `assetsDir` and prints, per clip,
// its length, peak and loudness, so that a recipe that yields silence or garbage shows. Exit status 1
// when a clip is silent (other than a "silence" recipe) or not finite.
int clipStats(const std::string& assetsDir, std::ostream& out);

}  // namespace stopline::desktop
