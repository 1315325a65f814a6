#include "render_room.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace talvero::bench {
namespace {

// World x runs right along the wall, y down it and z into it; the sheets lie at z = 0 and the
// camera is at negative z. A polygon lies on a plane of one depth and holds world x and y.
using Polygon = std::vector<cv::Point2f>;

double uniform(std::mt19937& rng, double a, double b) {
  return std::uniform_real_distribution<double>(a, b)(rng);
}

bool chance(std::mt19937& rng, double p) {
  return uniform(rng, 0, 1) < p;
}

double srgb_decode(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double srgb_encode(double v) {
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

cv::Vec3f decode(cv::Vec3d srgb) {
  return cv::Vec3f(float(srgb_decode(srgb[0])), float(srgb_decode(srgb[1])),
                   float(srgb_decode(srgb[2])));
}

// Pictures are sRGB; light adds up in linear values.
cv::Mat linear(const cv::Mat& bgr) {
  cv::Mat table(1, 256, CV_32F), out;
  for (int i = 0; i < 256; ++i) table.at<float>(i) = float(srgb_decode(i / 255.0));
  cv::LUT(bgr, table, out);
  return out;
}

cv::Rect2d bounds(const Polygon& polygon) {
  cv::Point2d low(polygon[0]), high(polygon[0]);
  for (auto& p : polygon)
    low = {std::min(low.x, double(p.x)), std::min(low.y, double(p.y))},
    high = {std::max(high.x, double(p.x)), std::max(high.y, double(p.y))};
  return {low, high};
}

// Bilinear, the picture repeating without end.
cv::Vec3f tiled(const cv::Mat& t, double x, double y) {
  x -= std::floor(x / t.cols) * t.cols;
  y -= std::floor(y / t.rows) * t.rows;
  int x0 = std::min(int(x), t.cols - 1), y0 = std::min(int(y), t.rows - 1);
  int x1 = (x0 + 1) % t.cols, y1 = (y0 + 1) % t.rows;
  float fx = float(x - x0), fy = float(y - y0);
  cv::Vec3f top = t.at<cv::Vec3f>(y0, x0) * (1 - fx) + t.at<cv::Vec3f>(y0, x1) * fx;
  cv::Vec3f bottom = t.at<cv::Vec3f>(y1, x0) * (1 - fx) + t.at<cv::Vec3f>(y1, x1) * fx;
  return top * (1 - fy) + bottom * fy;
}

// A pinhole looking along its axis at `target`, `distance` away.
struct Camera {
  cv::Size size;
  cv::Matx33d k, r;
  cv::Vec3d target;
  double distance = 1;

  cv::Vec3d centre() const { return target - r.t() * cv::Vec3d(0, 0, distance); }
  cv::Point2d project(const cv::Vec3d& p) const {
    cv::Vec3d c = k * (r * (p - target) + cv::Vec3d(0, 0, distance));
    return {c[0] / c[2], c[1] / c[2]};
  }
  // What the frame, grown by `margin` of its size on each side, sees of the plane z = depth.
  Polygon footprint(double depth, double margin) const {
    cv::Matx33d back = r.t() * k.inv();
    cv::Vec3d c = centre();
    double mx = margin * size.width, my = margin * size.height;
    Polygon out;
    for (auto [x, y] : {std::pair{-mx, -my},
                        {size.width + mx, -my},
                        {size.width + mx, size.height + my},
                        {-mx, size.height + my}}) {
      cv::Vec3d d = back * cv::Vec3d(x, y, 1);
      cv::Vec3d p = c + d * ((depth - c[2]) / d[2]);
      out.emplace_back(float(p[0]), float(p[1]));
    }
    return out;
  }
  // From a picture's pixels to the photo's: pixel (i, j) lies at origin + i u + j v.
  cv::Matx33d homography(const cv::Vec3d& origin, const cv::Vec3d& u, const cv::Vec3d& v) const {
    cv::Vec3d a = r * u, b = r * v, c = r * (origin - target) + cv::Vec3d(0, 0, distance);
    return k * cv::Matx33d(a[0], b[0], c[0], a[1], b[1], c[1], a[2], b[2], c[2]);
  }
};

// A phone's main camera or its 2x one, tilted up to `max_tilt` degrees from facing the wall
// and turned anywhere about its axis. Its tilt keeps the horizon out of the frame.
Camera aim(cv::Size size, double max_tilt, std::mt19937& rng) {
  Camera c;
  c.size = size;
  double f = size.width * (chance(rng, 0.7) ? uniform(rng, 0.72, 0.85) : uniform(rng, 1.4, 1.6));
  c.k = cv::Matx33d(f, 0, size.width / 2.0, 0, f, size.height / 2.0, 0, 0, 1);
  double tilt = uniform(rng, 0, max_tilt) * CV_PI / 180, axis = uniform(rng, 0, CV_PI);
  cv::Matx33d tilted, rolled;
  cv::Rodrigues(cv::Vec3d(std::cos(axis), std::sin(axis), 0) * tilt, tilted);
  cv::Rodrigues(cv::Vec3d(0, 0, uniform(rng, 0, 2 * CV_PI)), rolled);
  c.r = rolled * tilted;
  return c;
}

// A picture lying at z = 0.
struct Sheet {
  cv::Vec3d origin, u, v;  // pixel (i, j) lies at origin + i u + j v
  cv::Size pixels;
  double rim = 0;  // the width of its frame, or of its edge where no frame holds it

  // Its corners, grown by `grow` on every side.
  Polygon outline(double grow = 0) const {
    cv::Vec3d du = u * (grow / cv::norm(u)), dv = v * (grow / cv::norm(v));
    cv::Vec3d w = u * pixels.width, h = v * pixels.height;
    Polygon out;
    for (cv::Vec3d p :
         {origin - du - dv, origin + w + du - dv, origin + w + h + du + dv, origin + h - du + dv})
      out.emplace_back(float(p[0]), float(p[1]));
    return out;
  }
  cv::Vec3d centre() const { return origin + (u * pixels.width + v * pixels.height) * 0.5; }
};

// `side` is the world length of the picture's longer side; `turn` its angle on the wall.
Sheet place(cv::Size pixels, cv::Point2d centre, double turn, double side) {
  double s = side / std::max(pixels.width, pixels.height);
  cv::Vec3d u(s * std::cos(turn), s * std::sin(turn), 0),
      v(-s * std::sin(turn), s * std::cos(turn), 0);
  return {cv::Vec3d(centre.x, centre.y, 0) - u * (pixels.width / 2.0) - v * (pixels.height / 2.0),
          u, v, pixels};
}

struct Room {
  double metre = 1;       // in world units
  cv::Mat wall, floor;    // linear albedo; a room without a wall picture has a painted wall
  double wall_scale = 1;  // picture pixels per world unit
  double floor_scale = 1;
  cv::Vec3f paint;
  cv::Mat mottle;  // the paint's unevenness, repeating
  double mottle_scale = 1;
  double wall_z = 0;  // the sheets stand off the wall, or are held in front of it
  double floor_y = std::numeric_limits<double>::infinity();  // none in view
  double skirting = 0;                                       // its height
  cv::Vec3f skirting_albedo;
  std::vector<cv::Rect2d> plates;  // sockets
  cv::Vec3d lamp;
  double ambient = 0.5;
  double direct = 1;         // scales the lamp so that the sheets get about 1 in all
  double gloss_width = 0.1;  // radians: how far a glossy sheet spreads the lamp's reflection
  cv::Vec3f illuminant;      // the light's colour, B G R

  // Light on a surface at p facing `normal`: the lamp's, falling off with distance, and the
  // room's own.
  double irradiance(const cv::Vec3d& p, const cv::Vec3d& normal) const {
    cv::Vec3d to = lamp - p;
    double d2 = to.dot(to);
    return ambient + direct * std::max(0.0, normal.dot(to)) / (d2 * std::sqrt(d2));
  }
  void light_up(const cv::Vec3d& at) {
    cv::Vec3d to = lamp - at;
    double d = cv::norm(to);
    direct = (1 - ambient) * d * d * d / std::max(-to[2], 0.05 * d);
  }
  cv::Vec3f wall_albedo(double x, double y) const {
    if (y > floor_y - skirting)  // its top catches the light
      return skirting_albedo * (y < floor_y - 0.85 * skirting ? 1.2f : 1.0f);
    for (auto& p : plates)
      if (p.contains({x, y})) {
        double side = p.height, dx = x - p.x, dy = y - p.y;
        bool rim = std::min({dx, dy, p.width - dx, p.height - dy}) < 0.06 * side;
        bool hole = false;
        for (double hx : {p.width / 2 - 0.2 * side, p.width / 2 + 0.2 * side})
          hole |= std::hypot(dx - hx, dy - side / 2) < 0.07 * side;
        return cv::Vec3f::all(hole ? 0.03f : rim ? 0.55f : 0.72f);
      }
    if (wall.empty())
      return paint * (1 + 0.05f * tiled(mottle, x * mottle_scale, y * mottle_scale)[0]);
    return tiled(wall, x * wall_scale, y * wall_scale);
  }
};

// Walls are painted or show a picture, floors show one. Units are set by `metre`.
Room furnish(const cv::Mat& wall, const cv::Mat& floor, double metre, std::mt19937& rng) {
  Room room;
  room.metre = metre;
  if (chance(rng, 0.5)) {
    room.wall = linear(wall);
    room.wall_scale = std::max(wall.cols, wall.rows) / (uniform(rng, 0.4, 1.5) * metre);
  } else {
    static const std::array<cv::Vec3d, 10> kPaints{{{235, 240, 242},
                                                    {215, 228, 235},
                                                    {205, 210, 210},
                                                    {190, 215, 225},
                                                    {225, 215, 200},
                                                    {200, 220, 205},
                                                    {160, 175, 170},
                                                    {95, 120, 195},
                                                    {100, 95, 90},
                                                    {180, 225, 240}}};
    cv::Vec3d p = kPaints[std::uniform_int_distribution<size_t>(0, kPaints.size() - 1)(rng)];
    for (int c = 0; c < 3; ++c) p[c] = std::clamp(p[c] * uniform(rng, 0.95, 1.05), 0.0, 255.0);
    room.paint = decode(p / 255);
    cv::Mat noise(64, 64, CV_32F);
    cv::RNG(rng()).fill(noise, cv::RNG::NORMAL, 0, 1);
    cv::GaussianBlur(noise, noise, cv::Size(), 2.5);
    cv::normalize(noise, noise, -1, 1, cv::NORM_MINMAX);
    cv::merge(std::vector<cv::Mat>(3, noise), room.mottle);
    room.mottle_scale = 64 / (uniform(rng, 0.3, 1.0) * metre);
  }
  room.floor = linear(floor);
  room.floor_scale = std::max(floor.cols, floor.rows) / (uniform(rng, 0.3, 1.2) * metre);
  room.skirting = uniform(rng, 0.05, 0.12) * metre;
  room.skirting_albedo = chance(rng, 0.6)
                             ? cv::Vec3f::all(float(uniform(rng, 0.5, 0.8)))
                             : decode(cv::Vec3d(40, 70, 110) / 255) * float(uniform(rng, 0.6, 1.4));
  room.ambient = uniform(rng, 0.25, 0.7);
  room.gloss_width = uniform(rng, 0.1, 0.4);
  // From a warm bulb to shade in daylight, a little green under fluorescent tubes; B G R.
  double warmth = uniform(rng, 0, 1);
  cv::Vec3d bulb(0.38, 0.72, 1.0), shade(1.08, 0.94, 0.87);
  for (int c = 0; c < 3; ++c)
    room.illuminant[c] =
        float(std::exp((1 - warmth) * std::log(bulb[c]) + warmth * std::log(shade[c])));
  room.illuminant[1] *= float(std::exp(uniform(rng, -0.04, 0.08)));
  room.illuminant /= room.illuminant[1];
  return room;
}

// Now and then a socket or two on a painted wall, clear of the sheets and above the skirting.
void fit_sockets(Room& room, const Camera& cam, const std::vector<Polygon>& sheets,
                 std::mt19937& rng) {
  cv::Rect2d view = bounds(cam.footprint(room.wall_z, 0));
  int count =
      chance(rng, 0.4) && room.wall.empty() ? std::uniform_int_distribution<int>(1, 2)(rng) : 0;
  for (int attempt = 0; attempt < 40 && int(room.plates.size()) < count; ++attempt) {
    double side = 0.08 * room.metre, width = side * (chance(rng, 0.5) ? 1 : 1.9);
    cv::Rect2d plate(uniform(rng, view.x, view.br().x), uniform(rng, view.y, view.br().y), width,
                     side);
    if (plate.br().y > room.floor_y - room.skirting - 0.1 * room.metre) continue;
    cv::Rect2d clear(plate.x - 0.05 * room.metre, plate.y - 0.05 * room.metre,
                     plate.width + 0.1 * room.metre, plate.height + 0.1 * room.metre);
    if (std::none_of(sheets.begin(), sheets.end(),
                     [&](const Polygon& s) { return (bounds(s) & clear).area() > 0; }))
      room.plates.push_back(plate);
  }
}

// A lamp above the sheets, or where a glossy sheet mirrors it into the camera at `glint`.
void hang_lamp(Room& room, const Camera& cam, double top, const cv::Vec3d* glint,
               std::mt19937& rng) {
  if (glint) {
    cv::Vec3d view = cv::normalize(*glint - cam.centre());
    room.lamp = *glint + cv::Vec3d(view[0], view[1], -view[2]) * (uniform(rng, 1, 3) * room.metre);
  } else {
    room.lamp =
        cv::Vec3d(uniform(rng, -1.5, 1.5) * room.metre, top - uniform(rng, 0.3, 2.0) * room.metre,
                  -uniform(rng, 0.8, 3.0) * room.metre);
  }
}

struct Lit {
  cv::Mat background;  // the wall's and floor's light, before the illuminant's colour
  cv::Mat light;       // what falls on the sheets' plane
  cv::Mat sheen;       // the lamp's reflection on a glossy sheet, 1 at its brightest
};

Lit shade(const Room& room, const Camera& cam) {
  Lit out{cv::Mat(cam.size, CV_32FC3), cv::Mat(cam.size, CV_32F), cv::Mat(cam.size, CV_32F)};
  cv::Matx33d back = cam.r.t() * cam.k.inv();
  cv::Vec3d c = cam.centre();
  const cv::Vec3d facing(0, 0, -1), up(0, -1, 0);
  double lobe = 2 / (room.gloss_width * room.gloss_width);
  cv::parallel_for_(cv::Range(0, cam.size.height), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      auto* background = out.background.ptr<cv::Vec3f>(y);
      auto* light = out.light.ptr<float>(y);
      auto* sheen = out.sheen.ptr<float>(y);
      for (int x = 0; x < cam.size.width; ++x) {
        cv::Vec3d d = back * cv::Vec3d(x, y, 1);
        cv::Vec3d p = c + d * (-c[2] / d[2]);
        light[x] = float(room.irradiance(p, facing));
        cv::Vec3d to = room.lamp - p, mirrored(d[0], d[1], -d[2]);
        sheen[x] =
            float(std::exp(-(1 - mirrored.dot(to) / (cv::norm(mirrored) * cv::norm(to))) * lobe));
        cv::Vec3d w = c + d * ((room.wall_z - c[2]) / d[2]);
        if (w[1] > room.floor_y) {
          cv::Vec3d f = c + d * ((room.floor_y - c[1]) / d[1]);
          background[x] = tiled(room.floor, f[0] * room.floor_scale, f[2] * room.floor_scale) *
                          float(room.irradiance(f, up));
        } else {
          background[x] = room.wall_albedo(w[0], w[1]) * float(room.irradiance(w, facing));
        }
      }
    }
  });
  return out;
}

// A polygon at z = depth as the photo sees it, cut to the frame and a margin.
std::vector<cv::Point2d> seen(const Camera& cam, const Polygon& polygon, double depth) {
  Polygon cut;
  cv::intersectConvexConvex(polygon, cam.footprint(depth, 0.1), cut);
  std::vector<cv::Point2d> out;
  for (auto& p : cut) out.push_back(cam.project({p.x, p.y, depth}));
  return out;
}

// How much of each pixel of `roi` the polygon covers, 0-255, smooth along its edges.
cv::Mat coverage(const std::vector<cv::Point2d>& polygon, cv::Size size, cv::Rect& roi) {
  std::vector<cv::Point> points;
  for (auto& p : polygon) points.emplace_back(int(std::lround(p.x * 8)), int(std::lround(p.y * 8)));
  roi = cv::Rect();
  if (points.size() < 3) return {};
  cv::Rect box = cv::boundingRect(points);
  roi = cv::Rect(box.x / 8 - 2, box.y / 8 - 2, box.width / 8 + 5, box.height / 8 + 5) &
        cv::Rect(0, 0, size.width, size.height);
  if (roi.empty()) return {};
  for (auto& p : points) p -= cv::Point(roi.x * 8, roi.y * 8);
  cv::Mat mask(roi.size(), CV_8U, cv::Scalar(0));
  cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255), cv::LINE_AA, 3);
  return mask;
}

// Covers the polygon with `albedo` in the light that falls on the sheets' plane.
void paint(cv::Mat& photo, const std::vector<cv::Point2d>& polygon, cv::Vec3f albedo,
           const Lit& lit) {
  cv::Rect roi;
  cv::Mat mask = coverage(polygon, photo.size(), roi);
  for (int y = 0; y < mask.rows; ++y)
    for (int x = 0; x < mask.cols; ++x) {
      float m = mask.at<uchar>(y, x) / 255.0f;
      if (m == 0) continue;
      auto& p = photo.at<cv::Vec3f>(roi.y + y, roi.x + x);
      p = p * (1 - m) + albedo * (lit.light.at<float>(roi.y + y, roi.x + x) * m);
    }
}

// The sheets' shadows on the wall, cast from the lamp and softened by its size.
void cast_shadows(cv::Mat& photo, const Room& room, const Camera& cam,
                  const std::vector<Polygon>& sheets, std::mt19937& rng) {
  cv::Mat mask(photo.size(), CV_8U, cv::Scalar(0));
  double pixels_per_unit = 0;
  for (auto& sheet : sheets) {
    Polygon shadow;
    double stretch = (room.wall_z - room.lamp[2]) / -room.lamp[2];
    for (auto& p : sheet)
      shadow.emplace_back(float(room.lamp[0] + (p.x - room.lamp[0]) * stretch),
                          float(room.lamp[1] + (p.y - room.lamp[1]) * stretch));
    cv::Rect roi;
    cv::Mat part = coverage(seen(cam, shadow, room.wall_z), photo.size(), roi);
    if (!part.empty()) {
      cv::Mat region = mask(roi);
      cv::max(region, part, region);
    }
    cv::Point2f mid = (sheet[0] + sheet[2]) * 0.5f;
    pixels_per_unit =
        std::max(pixels_per_unit, cv::norm(cam.project({mid.x + 0.01, mid.y, room.wall_z}) -
                                           cam.project({mid.x, mid.y, room.wall_z})) /
                                      0.01);
  }
  double lamp_size = uniform(rng, 0.05, 0.3) * room.metre;
  double penumbra = lamp_size * room.wall_z / -room.lamp[2] + 0.002 * room.metre;
  cv::Mat soft;
  mask.convertTo(soft, CV_32F, 1 / 255.0);
  cv::GaussianBlur(soft, soft, cv::Size(), std::max(0.8, penumbra * pixels_per_unit));
  float darkness = float((1 - room.ambient) * uniform(rng, 0.4, 0.8));
  for (int y = 0; y < photo.rows; ++y)
    for (int x = 0; x < photo.cols; ++x)
      photo.at<cv::Vec3f>(y, x) *= 1 - darkness * soft.at<float>(y, x);
}

// A frame round the sheet, or its bare edge: four sides, each lit as it faces the lamp.
void rim(cv::Mat& photo, const Sheet& sheet, const Room& room, const Camera& cam, const Lit& lit,
         cv::Vec3f albedo) {
  Polygon inner = sheet.outline(), outer = sheet.outline(sheet.rim);
  cv::Point2f centre = (inner[0] + inner[2]) * 0.5f;
  cv::Point2d to_lamp(room.lamp[0] - centre.x, room.lamp[1] - centre.y);
  to_lamp /= std::max(1e-9, cv::norm(to_lamp));
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    cv::Point2f middle = (outer[i] + outer[j] - inner[i] - inner[j]) * 0.5f;
    double facing =
        (middle.x * to_lamp.x + middle.y * to_lamp.y) / std::max(1e-9, cv::norm(middle));
    paint(photo, seen(cam, {inner[i], inner[j], outer[j], outer[i]}, 0),
          albedo * float(std::clamp(0.85 + 0.5 * facing, 0.35, 1.4)), lit);
  }
}

// Lays the picture on the photo as the camera sees it at z = 0, lit as its plane is.
void lay(cv::Mat& photo, const cv::Mat& picture, const Sheet& sheet, const Camera& cam,
         const Lit& lit, float gloss) {
  cv::Matx33d h = cam.homography(sheet.origin, sheet.u, sheet.v);
  // A camera sums the light over each of its pixels: a picture much finer than the photo is
  // shrunk first, or it would alias.
  Polygon outline = sheet.outline(), cut;
  double world = cv::intersectConvexConvex(outline, cam.footprint(0, 0), cut);
  std::vector<cv::Point2d> image;
  for (auto& p : cut) image.push_back(cam.project({p.x, p.y, 0}));
  double scale =
      world > 0 ? std::sqrt(cv::contourArea(std::vector<cv::Point2f>(image.begin(), image.end())) /
                            (world / sheet.u.dot(sheet.u)))
                : 1;
  cv::Mat source = linear(picture);
  if (scale < 0.7) {
    cv::resize(source, source, cv::Size(), scale * 1.3, scale * 1.3, cv::INTER_AREA);
    h = h * cv::Matx33d(double(picture.cols) / source.cols, 0, 0, 0,
                        double(picture.rows) / source.rows, 0, 0, 0, 1);
  }
  cv::Mat warped, mask;
  cv::warpPerspective(source, warped, h, photo.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  cv::warpPerspective(cv::Mat(source.size(), CV_32F, cv::Scalar(1)), mask, h, photo.size(),
                      cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  for (int y = 0; y < photo.rows; ++y)
    for (int x = 0; x < photo.cols; ++x) {
      float m = mask.at<float>(y, x);
      if (m <= 0) continue;
      auto& p = photo.at<cv::Vec3f>(y, x);
      cv::Vec3f v = warped.at<cv::Vec3f>(y, x) * lit.light.at<float>(y, x) +
                    cv::Vec3f::all(gloss * lit.sheen.at<float>(y, x));
      p = p * (1 - m) + v * m;
    }
}

// Where a point of the ideal image lands through the lens, and the lens's light fall-off.
struct Lens {
  cv::Point2d centre;
  double radius = 1;  // half the diagonal
  double barrel = 0;  // ideal radius ru = rd (1 + barrel rd^2) / (1 + barrel), in radii
  double falloff = 0;

  cv::Point2d distort(const cv::Point2d& p) const {
    cv::Point2d q = (p - centre) / radius;
    double ru = cv::norm(q), rd = ru;
    if (ru == 0) return p;
    for (int i = 0; i < 10; ++i) rd = ru * (1 + barrel) / (1 + barrel * rd * rd);
    return centre + q * (rd / ru * radius);
  }
  void apply(cv::Mat& image) const {
    cv::Mat mx(image.size(), CV_32F), my(image.size(), CV_32F), out;
    for (int y = 0; y < image.rows; ++y)
      for (int x = 0; x < image.cols; ++x) {
        cv::Point2d q = (cv::Point2d(x, y) - centre) / radius;
        double s = (1 + barrel * q.dot(q)) / (1 + barrel);
        mx.at<float>(y, x) = float(centre.x + q.x * s * radius);
        my.at<float>(y, x) = float(centre.y + q.y * s * radius);
      }
    cv::remap(image, out, mx, my, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    for (int y = 0; y < out.rows; ++y)
      for (int x = 0; x < out.cols; ++x) {
        cv::Point2d q = (cv::Point2d(x, y) - centre) / radius;
        double f = 1 + falloff * q.dot(q);
        out.at<cv::Vec3f>(y, x) *= float(1 / (f * f));
      }
    image = out;
  }
};

Lens lens_for(cv::Size size, std::mt19937& rng) {
  return {{size.width / 2.0, size.height / 2.0},
          std::hypot(size.width, size.height) / 2,
          uniform(rng, -0.01, 0.06),
          uniform(rng, 0.05, 0.35)};
}

// The panel of a sheet: the box round its part in the frame, through the lens.
Panel panel_of(const Sheet& sheet, const Camera& cam, const Lens& lens) {
  Polygon cut;
  cv::intersectConvexConvex(sheet.outline(), cam.footprint(0, 0), cut);
  std::vector<cv::Point2f> image;
  for (size_t i = 0; i < cut.size(); ++i)
    for (int k = 0; k < 16; ++k) {
      cv::Point2f p = cut[i] + (cut[(i + 1) % cut.size()] - cut[i]) * (k / 16.0f);
      image.push_back(cv::Point2f(lens.distort(cam.project({p.x, p.y, 0}))));
    }
  cv::Rect2d box = cv::boundingRect(image);
  box &= cv::Rect2d(0, 0, cam.size.width, cam.size.height);
  return {{box.x / cam.size.width, box.y / cam.size.height, box.width / cam.size.width,
           box.height / cam.size.height}};
}

// The phone: its lens, then exposure and the sensor's noise, white balance, tone and
// sharpening. `scene` is lit in white light; the illuminant's colour comes first.
cv::Mat develop(cv::Mat scene, const Lens& lens, cv::Vec3f illuminant, std::mt19937& rng) {
  double px = scene.cols / 1600.0;
  cv::multiply(scene, cv::Scalar(illuminant[0], illuminant[1], illuminant[2]), scene);
  lens.apply(scene);
  // Out of focus, or shaken.
  double blur = uniform(rng, 0, 1);
  if (blur < 0.55) {
    cv::Mat kernel;
    if (blur < 0.35) {
      int r = std::max(1, int(std::lround(uniform(rng, 0.8, 2.5) * px)));
      kernel = cv::Mat::zeros(2 * r + 1, 2 * r + 1, CV_32F);
      cv::circle(kernel, {r, r}, r, cv::Scalar(1), cv::FILLED, cv::LINE_AA);
    } else {
      double length = uniform(rng, 2, 8) * px, a = uniform(rng, 0, CV_PI);
      int r = int(std::ceil(length / 2));
      kernel = cv::Mat::zeros(2 * r + 1, 2 * r + 1, CV_32F);
      cv::Point2d d(std::cos(a) * length / 2, std::sin(a) * length / 2);
      cv::line(kernel, cv::Point2d(r, r) - d, cv::Point2d(r, r) + d, cv::Scalar(1), 1, cv::LINE_AA);
    }
    kernel /= cv::sum(kernel)[0];
    cv::filter2D(scene, scene, -1, kernel, {-1, -1}, 0, cv::BORDER_REFLECT);
  }
  // Centre-weighted metering, off by up to a stop or so.
  double metered = 0, weights = 0;
  for (int y = 0; y < scene.rows; y += 4)
    for (int x = 0; x < scene.cols; x += 4) {
      cv::Point2d q = (cv::Point2d(x, y) - lens.centre) / lens.radius;
      double w = std::exp(-2 * q.dot(q));
      auto& p = scene.at<cv::Vec3f>(y, x);
      metered += w * (0.0722 * p[0] + 0.7152 * p[1] + 0.2126 * p[2]);
      weights += w;
    }
  double error = std::clamp(std::normal_distribution<double>(0, 0.45)(rng), -1.2, 1.2);
  // As in render.cpp, every draw is made either way, so that only the light differs.
  bool known_light = std::getenv("TALVERO_EVAL_KNOWN_LIGHT") != nullptr;
  if (known_light) error = 0;
  float exposure = float(0.18 * std::exp2(error) / std::max(1e-6, metered / weights));
  // Shot noise grows with the signal, read noise does not; demosaicking spreads both over
  // neighbouring pixels. Then the sensor clips.
  float full_well = float(uniform(rng, 250, 3000)), read = float(uniform(rng, 0.0005, 0.003));
  cv::Mat noise(scene.size(), CV_32FC3);
  cv::RNG(rng()).fill(noise, cv::RNG::NORMAL, 0, 1);
  cv::GaussianBlur(noise, noise, cv::Size(), 0.7);
  noise *= 2.4;
  for (int y = 0; y < scene.rows; ++y)
    for (int x = 0; x < scene.cols; ++x) {
      auto& p = scene.at<cv::Vec3f>(y, x);
      auto& n = noise.at<cv::Vec3f>(y, x);
      for (int c = 0; c < 3; ++c) {
        float v = p[c] * exposure;
        p[c] = std::clamp(v + n[c] * std::sqrt(std::max(v, 0.0f) / full_well + read * read), 0.0f,
                          1.0f);
      }
    }
  // White balance takes out most of the light's colour, and some of the scene's own.
  cv::Scalar mean = cv::mean(scene);
  double keep_light = uniform(rng, 0.7, 1.0), grey_world = uniform(rng, 0, 0.3);
  cv::Vec3f gains;
  for (int c = 0; c < 3; ++c) {
    double own = (mean[c] / illuminant[c]) / (mean[1] / illuminant[1] + 1e-9);
    gains[c] =
        float(std::pow(1 / illuminant[c], keep_light) * std::pow(1 / (own + 1e-9), grey_world) *
              std::exp(std::normal_distribution<double>(0, 0.03)(rng)));
    if (known_light) gains[c] = 1 / illuminant[c];
  }
  gains /= gains[1];
  // Tone: a film-like curve blended with plain sRGB, then saturation and sharpening.
  auto filmic = [](double x) { return x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14); };
  double film = uniform(rng, 0, 1), saturation = uniform(rng, 0.9, 1.3);
  std::vector<float> tone(4097);
  for (int i = 0; i <= 4096; ++i) {
    double x = i / 4096.0;
    tone[i] = float((1 - film) * srgb_encode(x) + film * srgb_encode(filmic(2 * x) / filmic(2)));
  }
  for (int y = 0; y < scene.rows; ++y)
    for (int x = 0; x < scene.cols; ++x) {
      auto& p = scene.at<cv::Vec3f>(y, x);
      for (int c = 0; c < 3; ++c) p[c] = tone[int(std::clamp(p[c] * gains[c], 0.0f, 1.0f) * 4096)];
      float luma = 0.0722f * p[0] + 0.7152f * p[1] + 0.2126f * p[2];
      p = cv::Vec3f::all(luma) + (p - cv::Vec3f::all(luma)) * float(saturation);
    }
  cv::Mat soft;
  cv::GaussianBlur(scene, soft, cv::Size(), uniform(rng, 0.8, 1.5));
  double amount = uniform(rng, 0.2, 1.0);
  cv::addWeighted(scene, 1 + amount, soft, -amount, 0, scene);
  cv::Mat out;
  scene.convertTo(out, CV_8UC3, 255);
  return out;
}

cv::Vec3f frame_albedo(std::mt19937& rng) {
  static const std::array<cv::Vec3d, 4> kFrames{
      {{190, 185, 180}, {30, 30, 30}, {50, 90, 140}, {235, 235, 235}}};  // alu, black, wood, white
  return decode(kFrames[std::uniform_int_distribution<size_t>(0, 3)(rng)] / 255);
}

}  // namespace

Rendered room_photo(const cv::Mat& picture, const cv::Mat& wall, const cv::Mat& floor,
                    cv::Size size, std::mt19937& rng) {
  Lens lens = lens_for(size, rng);
  // The sheet's longer side is 1 world unit and 0.4-1 m.
  Room room = furnish(wall, floor, 1 / uniform(rng, 0.4, 1.0), rng);
  bool edge = chance(rng, 0.4), held = chance(rng, 0.35),
       framed = edge && !held && chance(rng, 0.5);
  Sheet sheet = place(picture.size(), {0, 0}, uniform(rng, -1, 1) * (held ? 0.35 : 0.03), 1);
  sheet.rim = (framed ? uniform(rng, 0.008, 0.025) : uniform(rng, 0.002, 0.004)) * room.metre;
  Polygon outline = sheet.outline();
  double area = cv::contourArea(outline);
  cv::Rect2d around = bounds(outline);
  Camera cam = aim(size, 40, rng);
  // 25-90 % of the sheet in view: all of the frame on it, or with its edge in the frame.
  for (bool framing = true; framing;) {
    double share = edge ? uniform(rng, 0.7, 2.5) : uniform(rng, 0.25, 0.9);
    cam.target = {0, 0, 0};
    cam.distance = 1;
    cam.distance = std::sqrt(share * area / cv::contourArea(cam.footprint(0, 0)));
    for (int attempt = 0; attempt < 100 && framing; ++attempt) {
      double grow = edge ? 0.3 : 0;
      cam.target = {uniform(rng, around.x - grow, around.br().x + grow),
                    uniform(rng, around.y - grow, around.br().y + grow), 0};
      Polygon view = cam.footprint(0, 0), both;
      double common = cv::intersectConvexConvex(outline, view, both);
      double of_sheet = common / area, of_frame = common / cv::contourArea(view);
      framing = edge ? !(of_sheet >= 0.25 && of_sheet <= 0.9 && of_frame >= 0.3 && of_frame < 0.98)
                     : of_frame < 0.999;
    }
  }
  room.wall_z = (held ? uniform(rng, 0.3, 1.0) : uniform(rng, 0.005, 0.02)) * room.metre;
  Polygon body = sheet.outline(sheet.rim);
  double bottom = 0;
  for (auto& p : body) bottom = std::max(bottom, double(p.y));
  room.floor_y = bottom + uniform(rng, 0.3, 1.2) * room.metre;
  if (cam.centre()[1] > room.floor_y - 0.3 * room.metre)
    room.floor_y = std::numeric_limits<double>::infinity();
  fit_sockets(room, cam, {body}, rng);
  // A glint somewhere on the part of the sheet in view.
  Polygon both;
  cv::intersectConvexConvex(outline, cam.footprint(0, -0.05), both);
  bool glare = chance(rng, 0.3) && both.size() >= 3;
  cv::Vec3d glint;
  if (glare) {
    cv::Point2f mid = std::accumulate(both.begin(), both.end(), cv::Point2f()) / float(both.size());
    cv::Point2f to = both[std::uniform_int_distribution<size_t>(0, both.size() - 1)(rng)] - mid;
    cv::Point2f at = mid + to * float(uniform(rng, 0, 0.8));
    glint = {at.x, at.y, 0};
  }
  hang_lamp(room, cam, around.y, glare ? &glint : nullptr, rng);
  room.light_up(sheet.centre());
  Lit lit = shade(room, cam);
  cv::Mat photo = lit.background.clone();
  cast_shadows(photo, room, cam, {body}, rng);
  if (edge) rim(photo, sheet, room, cam, lit, framed ? frame_albedo(rng) : decode({0.5, 0.5, 0.5}));
  lay(photo, picture, sheet, cam, lit,
      float(glare ? uniform(rng, 0.3, 1.5) : uniform(rng, 0, 0.1)));
  Rendered out;
  out.panels.push_back(panel_of(sheet, cam, lens));
  out.photo = develop(photo, lens, room.illuminant, rng);
  return out;
}

Rendered room_scene(const std::vector<cv::Mat>& sheets, const std::vector<cv::Mat>& others,
                    const cv::Mat& wall, const cv::Mat& floor, cv::Size size, std::mt19937& rng) {
  Lens lens = lens_for(size, rng);
  Camera cam = aim(size, 35, rng);
  Polygon view = cam.footprint(0, -0.03);
  double view_area = cv::contourArea(view);
  cv::Rect2d span = bounds(view);
  // A sheet is 0.3-0.8 m across.
  Room room = furnish(wall, floor, std::sqrt(0.1 * view_area) / uniform(rng, 0.3, 0.8), rng);
  std::vector<Sheet> hung;
  std::vector<const cv::Mat*> pictures;
  std::vector<cv::Rect2d> taken;
  auto hang = [&](const cv::Mat& picture, bool must) {
    double rim =
        (chance(rng, 0.4) ? uniform(rng, 0.008, 0.025) : uniform(rng, 0.002, 0.004)) * room.metre;
    double longer = std::max(picture.cols, picture.rows);
    for (double share = uniform(rng, 0.05, 0.16);; share *= 0.8) {
      double side = std::sqrt(share * view_area * longer * longer / (picture.cols * picture.rows));
      for (int attempt = 0; attempt < 60; ++attempt) {
        Sheet s = place(picture.size(),
                        {uniform(rng, span.x, span.br().x), uniform(rng, span.y, span.br().y)},
                        uniform(rng, -0.3, 0.3), side);
        s.rim = rim;
        Polygon body = s.outline(rim);
        if (std::any_of(body.begin(), body.end(), [&](const cv::Point2f& p) {
              return cv::pointPolygonTest(view, p, false) < 0;
            }))
          continue;
        std::vector<cv::Point2f> image;
        for (auto& p : body) image.push_back(cv::Point2f(cam.project({p.x, p.y, 0})));
        cv::Rect2d box = cv::boundingRect(image);
        double pad = 0.015 * size.width;
        box = {box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad};
        if (std::any_of(taken.begin(), taken.end(),
                        [&](const cv::Rect2d& t) { return (t & box).area() > 0; }))
          continue;
        hung.push_back(s);
        pictures.push_back(&picture);
        taken.push_back(box);
        return;
      }
      if (!must) return;
    }
  };
  for (auto& s : sheets) hang(s, true);
  for (auto& s : others) hang(s, false);
  std::vector<Polygon> bodies;
  double top = std::numeric_limits<double>::infinity(), bottom = -top;
  for (auto& s : hung) {
    bodies.push_back(s.outline(s.rim));
    for (auto& p : bodies.back())
      top = std::min(top, double(p.y)), bottom = std::max(bottom, double(p.y));
  }
  room.wall_z = uniform(rng, 0.005, 0.02) * room.metre;
  room.floor_y = bottom + uniform(rng, 0.1, 0.8) * room.metre;
  if (cam.centre()[1] > room.floor_y - 0.3 * room.metre)
    room.floor_y = std::numeric_limits<double>::infinity();
  fit_sockets(room, cam, bodies, rng);
  bool glare = chance(rng, 0.3);
  size_t glossy = std::uniform_int_distribution<size_t>(0, hung.size() - 1)(rng);
  cv::Vec3d glint = hung[glossy].centre();
  hang_lamp(room, cam, top, glare ? &glint : nullptr, rng);
  room.light_up(cam.target);
  Lit lit = shade(room, cam);
  cv::Mat photo = lit.background.clone();
  cast_shadows(photo, room, cam, bodies, rng);
  Rendered out;
  for (size_t i = 0; i < hung.size(); ++i) {
    bool framed = hung[i].rim > 0.005 * room.metre;
    rim(photo, hung[i], room, cam, lit, framed ? frame_albedo(rng) : decode({0.5, 0.5, 0.5}));
    float gloss = float(glare && i == glossy ? uniform(rng, 0.3, 1.5) : uniform(rng, 0, 0.1));
    lay(photo, *pictures[i], hung[i], cam, lit, gloss);
    if (i < sheets.size()) out.panels.push_back(panel_of(hung[i], cam, lens));
  }
  out.photo = develop(photo, lens, room.illuminant, rng);
  return out;
}

}  // namespace talvero::bench
