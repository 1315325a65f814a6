// The surface network's vectors, made on many threads at once as a search's regions make them:
// each region's vector must be its own, whatever the other regions' passes do meanwhile.
#include <gtest/gtest.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "recognition/features.h"

namespace talvero::recognition::detail {
namespace {

// Surfaces that the network tells apart: blurred noise of different colours and scales.
std::vector<cv::Mat> surfaces(size_t n) {
  std::vector<cv::Mat> out;
  for (size_t i = 0; i < n; ++i) {
    cv::Mat m(160, 160, CV_8UC3);
    cv::setRNGSeed(int(i) + 1);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar(60 + 40 * (i % 5), 255 - 30 * (i % 7), 200));
    int k = 1 + 2 * int(i % 4);
    cv::GaussianBlur(m, m, cv::Size(k, k), 0);
    out.push_back(m);
  }
  return out;
}

TEST(SurfaceNetwork, EachPassKeepsItsOwnVectorWhileOthersRun) {
  auto inputs = surfaces(12);
  std::vector<Surface> alone;
  for (auto& m : inputs) alone.push_back(surface_of(m));
  for (size_t i = 1; i < alone.size(); ++i) ASSERT_NE(alone[i], alone[0]) << "inputs too alike";

  // Twice as many threads as the pool lends networks (one per core), so that they share them.
  const size_t threads_n = 2 * size_t(std::max(2, cv::getNumberOfCPUs()));
  constexpr size_t kRounds = 2;
  std::vector<std::vector<Surface>> seen(threads_n);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < threads_n; ++t)
    threads.emplace_back([&, t] {
      for (size_t r = 0; r < kRounds; ++r)
        for (size_t i = 0; i < inputs.size(); ++i)
          seen[t].push_back(surface_of(inputs[(i + t) % inputs.size()]));
    });
  for (auto& t : threads) t.join();

  size_t wrong = 0;
  for (size_t t = 0; t < threads_n; ++t)
    for (size_t j = 0; j < seen[t].size(); ++j) {
      const Surface& expected = alone[(j % inputs.size() + t) % inputs.size()];
      float cosine = 0;
      for (size_t k = 0; k < expected.size(); ++k) cosine += expected[k] * seen[t][j][k];
      wrong += cosine < 0.9999f;
    }
  EXPECT_EQ(wrong, 0u) << "of " << threads_n * kRounds * inputs.size() << " passes";
}

}  // namespace
}  // namespace talvero::recognition::detail
