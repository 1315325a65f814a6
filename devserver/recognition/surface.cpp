#include <algorithm>
#include <cmath>
#include <condition_variable>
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
// network (5 MB) costs more than a pass. There are at most as many as the cores: a search's
// regions all start with their pass, and more networks would only hold more memory.
class Networks {
 public:
  class Lease {
   public:
    Lease(Networks& pool, std::unique_ptr<cv::dnn::Net> net) : pool_(pool), net_(std::move(net)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.give_back(std::move(net_)); }
    cv::dnn::Net* operator->() { return net_.get(); }

   private:
    Networks& pool_;
    std::unique_ptr<cv::dnn::Net> net_;
  };

  Lease take() {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [&] { return !idle_.empty() || made_ < limit_; });
    if (!idle_.empty()) {
      auto net = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(net));
    }
    ++made_;
    lock.unlock();
    try {
      return Lease(*this, load());
    } catch (...) {
      lock.lock();
      --made_;
      returned_.notify_one();
      throw;
    }
  }

 private:
  static std::unique_ptr<cv::dnn::Net> load() {
    auto net = std::make_unique<cv::dnn::Net>(cv::dnn::readNetFromONNX(
        talvero_surface_model, size_t(talvero_surface_model_end - talvero_surface_model)));
    net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
  }

  void give_back(std::unique_ptr<cv::dnn::Net> net) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(net));
    returned_.notify_one();
  }

  const int limit_ = std::max(2, cv::getNumberOfCPUs());
  std::mutex mutex_;
  std::condition_variable returned_;
  int made_ = 0;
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
  cv::Mat e;
  {
    auto net = networks().take();
    net->setInput(blob);
    // forward() hands back the network's own output buffer, which the next pass of this
    // network overwrites: the vector is copied out before the network is lent again.
    e = net->forward().clone();
  }
  double n = cv::norm(e);
  if (!(n > 0) || e.total() != out.size()) return out;
  for (size_t k = 0; k < out.size(); ++k) out[k] = float(e.ptr<float>()[k] / n);
  return out;
}

}  // namespace talvero::recognition::detail
