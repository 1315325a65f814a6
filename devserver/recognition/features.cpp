#include "recognition/features.h"
#include "recognition/photo.h"

#include "recognition/engine.h"

#include <cmath>
#include <cstring>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

namespace talvero::recognition::detail {
namespace {

// RootSIFT components stay below about 0.6; stored as bytes at this scale.
constexpr float kQuant = 400.f;
// The share of the described side that SIFT is given (see describe_with). A scene searched for
// whole pictures at any scale needs less: its 1,500 keypoints at full detail are the longest
// serial step of an auto search.
constexpr double kSiftShare = 0.75;
constexpr double kSceneSiftShare = 0.5;

const std::array<float, 256>& linear_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = std::pow(i / 255.f, 2.2f);
    return t;
  }();
  return table;
}

cv::Mat small_copy(const cv::Mat& bgr, int side) {
  int long_side = std::max(bgr.cols, bgr.rows);
  if (long_side <= side) return bgr;
  return scaled(bgr, double(side) / long_side);
}

template <class T>
void put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
bool take(std::string_view& in, T& v) {
  if (in.size() < sizeof v) return false;
  std::memcpy(&v, in.data(), sizeof v);
  in.remove_prefix(sizeof v);
  return true;
}

// Dark or faint surfaces (black walnut, light concrete) keep their grain under SIFT's fixed
// contrast threshold; the gain is bounded so plain surfaces do not turn noise into keypoints.
void stretch_contrast(cv::Mat& gray) {
  int hist[256] = {};
  for (int y = 0; y < gray.rows; ++y)
    for (const uchar* p = gray.ptr(y); p != gray.ptr(y) + gray.cols; ++p) ++hist[*p];
  size_t total = gray.total(), seen = 0;
  int lo = 0, hi = 255;
  for (int v = 0; v < 256; ++v)
    if ((seen += hist[v]) >= total / 100) {
      lo = v;
      break;
    }
  seen = 0;
  for (int v = 255; v >= 0; --v)
    if ((seen += hist[v]) >= total / 100) {
      hi = v;
      break;
    }
  double gain = std::min(4.0, 255.0 / std::max(1, hi - lo));
  if (gain > 1.05) gray.convertTo(gray, CV_8U, gain, -lo * gain);
}

// Uniform patterns by their count of brighter neighbours (0..8), all others in bin 9.
const std::array<uint8_t, 256>& pattern_bins() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int code = 0; code < 256; ++code) {
      int transitions = 0;
      for (int b = 0; b < 8; ++b) transitions += ((code >> b) & 1) != ((code >> ((b + 1) % 8)) & 1);
      t[code] = transitions <= 2 ? uint8_t(__builtin_popcount(code)) : 9;
    }
    return t;
  }();
  return table;
}

// Sensor noise flips the comparisons of a flat neighbourhood; a small margin keeps them still.
constexpr int kPatternMargin = 2;

void add_patterns(const cv::Mat& gray, float* bins) {
  const auto& table = pattern_bins();
  double counts[10] = {};
  const int dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
  for (int y = 1; y + 1 < gray.rows; ++y)
    for (int x = 1; x + 1 < gray.cols; ++x) {
      int c = gray.at<uchar>(y, x) + kPatternMargin, code = 0;
      for (int k = 0; k < 8; ++k) code |= (gray.at<uchar>(y + dy[k], x + dx[k]) >= c) << k;
      counts[table[code]] += 1;
    }
  double total = 0;
  for (double v : counts) total += v;
  for (int k = 0; k < 10; ++k)
    bins[k] = total > 0 ? float(std::sqrt(counts[k] / total / kGrainScales)) : 0.f;
}

Description describe_with(const cv::Mat& bgr, int max_keypoints, int side, bool surface,
                          double sift_share) {
  Description d;
  int long_side = std::max(bgr.cols, bgr.rows);
  double f = double(side) / long_side;
  if (f < 1 || f > 1.05) f = std::min(f, 2.0);
  cv::Mat work;
  if (std::abs(f - 1) < 0.05)
    work = bgr;
  else
    work = scaled(bgr, f);
  d.size = work.size();
  cv::Mat gray;
  cv::cvtColor(work, gray, cv::COLOR_BGR2GRAY);
  if (surface) {
    d.colour = colour_of(work);
    d.grain = grain_of(gray);
    d.surface = surface_of(work);
  }
  stretch_contrast(gray);
  // OpenCV's SIFT enlarges its input twice before its first octave, which then costs most of
  // its time and holds detail finer than a photo's blur, noise and JPEG keep. It is given the
  // image at a share of its side (three quarters: that octave is 1.5 times the described
  // image), and its keypoints are placed back on the described image.
  cv::Mat smaller = small_copy(gray, int(std::max(gray.cols, gray.rows) * sift_share + 0.5));
  auto sift = cv::SIFT::create(max_keypoints, 3, 0.02, 10, 1.6);
  std::vector<cv::KeyPoint> keypoints;
  cv::Mat desc;
  sift->detectAndCompute(smaller, cv::noArray(), keypoints, desc);
  const float sx = float(gray.cols) / float(smaller.cols);
  const float sy = float(gray.rows) / float(smaller.rows);
  // SIFT may return a few more than asked for (one point, several orientations).
  int n = std::min<int>(static_cast<int>(keypoints.size()), max_keypoints);
  d.points.reserve(n);
  d.descriptors.create(n, 128, CV_32F);
  for (int i = 0; i < n; ++i) {
    // Pixel centres: (x + 0.5) scales with the image.
    d.points.emplace_back((keypoints[i].pt.x + 0.5f) * sx - 0.5f,
                          (keypoints[i].pt.y + 0.5f) * sy - 0.5f);
    cv::Mat row = d.descriptors.row(i);
    desc.row(i).copyTo(row);
    // RootSIFT: Hellinger kernel on L1-normalised histograms.
    double l1 = cv::norm(row, cv::NORM_L1);
    if (l1 > 0) row /= l1;
    cv::sqrt(row, row);
  }
  return d;
}

}  // namespace

Grain grain_of(const cv::Mat& gray) {
  Grain g{};
  cv::Mat level;
  cv::GaussianBlur(gray, level, cv::Size(3, 3), 0.8);
  for (int s = 0; s < kGrainScales; ++s) {
    if (std::min(level.cols, level.rows) < 8) break;
    add_patterns(level, g.data() + 10 * s);
    cv::pyrDown(level, level);
  }
  return g;
}

float grain_distance(const Grain& a, const Grain& b) {
  float dot = 0;
  for (int k = 0; k < kGrainBins; ++k) dot += a[k] * b[k];
  return 2 - 2 * dot;
}

Colour colour_of(const cv::Mat& bgr) {
  cv::Mat small = small_copy(bgr, 96);
  const auto& lin = linear_table();
  double sum[3] = {0, 0, 0};
  std::vector<std::array<float, 3>> usable;
  usable.reserve(small.total());
  for (int y = 0; y < small.rows; ++y)
    for (int x = 0; x < small.cols; ++x) {
      auto p = small.at<cv::Vec3b>(y, x);
      // Blown-out glare and black shadow say nothing about the surface's colour.
      if (std::max({p[0], p[1], p[2]}) >= 250 || std::max({p[0], p[1], p[2]}) < 6) continue;
      usable.push_back({lin[p[2]], lin[p[1]], lin[p[0]]});
    }
  if (usable.size() * 10 < small.total())
    for (int y = 0; y < small.rows; ++y)
      for (int x = 0; x < small.cols; ++x) {
        auto p = small.at<cv::Vec3b>(y, x);
        usable.push_back({lin[p[2]], lin[p[1]], lin[p[0]]});
      }
  Colour c;
  if (usable.empty()) return c;
  for (auto& u : usable)
    for (int k = 0; k < 3; ++k) sum[k] += u[k];
  for (int k = 0; k < 3; ++k) c.log_rgb[k] = std::log(float(sum[k] / usable.size()) + 0.01f);
  double m[3] = {0, 0, 0}, m2[3] = {0, 0, 0};
  for (auto& u : usable) {
    float e = 0.01f;
    float v[3] = {std::log((u[0] + e) / (u[1] + e)), std::log((u[2] + e) / (u[1] + e)),
                  std::log(0.2126f * u[0] + 0.7152f * u[1] + 0.0722f * u[2] + e)};
    for (int k = 0; k < 3; ++k) m[k] += v[k], m2[k] += v[k] * v[k];
  }
  for (int k = 0; k < 3; ++k) {
    double mean = m[k] / usable.size();
    c.spread[k] = float(std::sqrt(std::max(0.0, m2[k] / usable.size() - mean * mean)));
  }
  return c;
}

std::array<float, 3> colour_cast(const cv::Mat& bgr) {
  cv::Mat small = small_copy(bgr, 128);
  const auto& lin = linear_table();
  double acc[3] = {0, 0, 0};
  size_t n = 0;
  for (int y = 0; y < small.rows; ++y)
    for (int x = 0; x < small.cols; ++x) {
      auto p = small.at<cv::Vec3b>(y, x);
      if (std::max({p[0], p[1], p[2]}) >= 250) continue;
      for (int k = 0; k < 3; ++k) acc[k] += std::pow(double(lin[p[2 - k]]), 4.0);
      ++n;
    }
  std::array<float, 3> out{};
  if (n == 0) return out;
  float logs[3];
  for (int k = 0; k < 3; ++k) logs[k] = float(std::log(std::pow(acc[k] / n, 0.25) + 1e-4));
  float mean = (logs[0] + logs[1] + logs[2]) / 3;
  for (int k = 0; k < 3; ++k) out[k] = logs[k] - mean;
  return out;
}

Description describe(const cv::Mat& bgr, int max_keypoints, int side) {
  return describe_with(bgr, max_keypoints, side, true, kSiftShare);
}

Description describe_keypoints(const cv::Mat& bgr, int max_keypoints, int side) {
  return describe_with(bgr, max_keypoints, side, false, kSceneSiftShare);
}

std::string serialize(const Description& d) {
  std::string out(kDescriptionTag);
  int32_t w = d.size.width, h = d.size.height, n = static_cast<int32_t>(d.points.size());
  put(out, w), put(out, h), put(out, n);
  for (float v : d.colour.log_rgb) put(out, v);
  for (float v : d.colour.spread) put(out, v);
  for (float v : d.grain) put(out, v);
  for (float v : d.surface) put(out, v);
  for (auto& p : d.points) put(out, p.x), put(out, p.y);
  for (int i = 0; i < n; ++i) {
    const float* row = d.descriptors.ptr<float>(i);
    for (int k = 0; k < 128; ++k)
      out.push_back(static_cast<char>(static_cast<uint8_t>(std::min(255.f, row[k] * kQuant))));
  }
  return out;
}

std::optional<Description> deserialize(std::string_view in) {
  if (!in.starts_with(kDescriptionTag)) return std::nullopt;
  in.remove_prefix(kDescriptionTag.size());
  Description d;
  int32_t w = 0, h = 0, n = 0;
  if (!take(in, w) || !take(in, h) || !take(in, n) || n < 0) return std::nullopt;
  d.size = {w, h};
  for (auto& v : d.colour.log_rgb)
    if (!take(in, v)) return std::nullopt;
  for (auto& v : d.colour.spread)
    if (!take(in, v)) return std::nullopt;
  for (auto& v : d.grain)
    if (!take(in, v)) return std::nullopt;
  for (auto& v : d.surface)
    if (!take(in, v)) return std::nullopt;
  if (in.size() != size_t(n) * (8 + 128)) return std::nullopt;
  d.points.resize(n);
  for (auto& p : d.points) take(in, p.x), take(in, p.y);
  d.descriptors.create(n, 128, CV_32F);
  for (int i = 0; i < n; ++i) {
    float* row = d.descriptors.ptr<float>(i);
    for (int k = 0; k < 128; ++k) row[k] = static_cast<uint8_t>(in[size_t(i) * 128 + k]) / kQuant;
    cv::Mat r = d.descriptors.row(i);
    double norm = cv::norm(r);
    if (norm > 0) r /= norm;
  }
  return d;
}

}  // namespace talvero::recognition::detail
