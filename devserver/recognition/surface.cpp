#include <cmath>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "recognition/features.h"

extern "C" const char talvero_surface_model[];
extern "C" const char talvero_surface_model_end[];

namespace talvero::recognition::detail {
namespace {

constexpr int kInputSide = 112;

// A network per thread: forward passes of one network do not run concurrently.
cv::dnn::Net& network() {
  thread_local cv::dnn::Net net = [] {
    auto n = cv::dnn::readNetFromONNX(talvero_surface_model,
                                      size_t(talvero_surface_model_end - talvero_surface_model));
    n.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    n.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return n;
  }();
  return net;
}

}  // namespace

Surface surface_of(const cv::Mat& bgr) {
  Surface out{};
  if (bgr.empty()) return out;
  cv::Mat input;
  cv::resize(bgr, input, cv::Size(kInputSide, kInputSide), 0, 0, cv::INTER_AREA);
  // As the network was trained: BGR, 0..1 less one half.
  cv::Mat blob = cv::dnn::blobFromImage(input, 1 / 255.0, cv::Size(), cv::Scalar::all(127.5));
  auto& net = network();
  net.setInput(blob);
  cv::Mat e = net.forward();
  double n = cv::norm(e);
  if (!(n > 0) || e.total() != out.size()) return out;
  for (size_t k = 0; k < out.size(); ++k) out[k] = float(e.ptr<float>()[k] / n);
  return out;
}

}  // namespace talvero::recognition::detail
