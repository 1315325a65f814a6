#include <cmath>
#include <memory>
#include <mutex>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "recognition/features.h"

extern "C" const char talvero_surface_model[];
extern "C" const char talvero_surface_model_end[];

namespace talvero::recognition::detail {
namespace {

constexpr int kInputSide = 112;

// Networks are lent out one per forward pass, since passes of one network do not run
// concurrently, and kept for the next: each region is searched on a new thread, and loading the
// network costs more than a pass.
class Networks {
 public:
  std::unique_ptr<cv::dnn::Net> take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        auto net = std::move(idle_.back());
        idle_.pop_back();
        return net;
      }
    }
    auto net = std::make_unique<cv::dnn::Net>(cv::dnn::readNetFromONNX(
        talvero_surface_model, size_t(talvero_surface_model_end - talvero_surface_model)));
    net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
  }

  void give_back(std::unique_ptr<cv::dnn::Net> net) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(net));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<cv::dnn::Net>> idle_;
};

Networks& networks() {
  static Networks all;
  return all;
}

}  // namespace

Surface surface_of(const cv::Mat& bgr) {
  Surface out{};
  if (bgr.empty()) return out;
  cv::Mat input;
  cv::resize(bgr, input, cv::Size(kInputSide, kInputSide), 0, 0, cv::INTER_AREA);
  // As the network was trained: BGR, 0..1 less one half.
  cv::Mat blob = cv::dnn::blobFromImage(input, 1 / 255.0, cv::Size(), cv::Scalar::all(127.5));
  auto net = networks().take();
  net->setInput(blob);
  cv::Mat e = net->forward();
  networks().give_back(std::move(net));
  double n = cv::norm(e);
  if (!(n > 0) || e.total() != out.size()) return out;
  for (size_t k = 0; k < out.size(); ++k) out[k] = float(e.ptr<float>()[k] / n);
  return out;
}

}  // namespace talvero::recognition::detail
