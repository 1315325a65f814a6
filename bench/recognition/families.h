// Texture collections ship several files cut from one photograph: the same surface recoloured,
// cropped, or with something painted over part of it. Such files belong together on one side of
// every split (catalogue or negative, dev or report), or a "negative" would show a catalogue
// surface; and two files that show the same surface in the same colour are one pattern.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace talvero::bench {

struct Families {
  std::vector<int> family;  // per picture: the first picture of its family
  std::vector<int> same;    // per picture: the first picture it cannot be told apart from
};

// Pictures are linked when a homography verifies between them; linked pictures whose shared
// part covers most of both and whose colours agree within what a camera changes are the same.
Families find_families(const std::vector<cv::Mat>& pictures);

}  // namespace talvero::bench
