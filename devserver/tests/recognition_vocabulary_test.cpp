// The vocabulary's keypoint lists against the catalogue they are trained for: a search scans
// every code in the lists it probes, so their number has to grow with the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "recognition/index_impl.h"
#include "recognition/summary.h"

namespace talvero::recognition {
namespace {

// A picture's worth of RootSIFT-like keypoints: non-negative, unit length, unrelated.
std::string random_description(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0, 1);
  detail::Description d;
  d.size = {480, 480};
  d.descriptors.create(detail::kPictureKeypoints, 128, CV_32F);
  for (int i = 0; i < d.descriptors.rows; ++i) {
    for (int k = 0; k < 128; ++k) d.descriptors.at<float>(i, k) = unit(rng) * unit(rng);
    cv::Mat row = d.descriptors.row(i);
    row /= cv::norm(row);
    d.points.emplace_back(float(i % 480), float(i / 480));
  }
  return detail::serialize(d);
}

TEST(VocabularyTest, ListsGrowWithTheCatalogueTheyAreTrainedFor) {
  std::mt19937 rng(3);
  std::vector<std::string> sample;
  for (int i = 0; i < 50; ++i) sample.push_back(random_description(rng));

  // 20,000 sampled keypoints: as many lists as they place at 64 each for a small catalogue,
  // and one per 2,048 of its keypoints for a large one.
  auto small = Vocabulary::train(sample, sample.size());
  auto large = Vocabulary::train(sample, 6000);
  ASSERT_TRUE(small && large);
  EXPECT_EQ(small->impl().keypoints->nlist, 312u);
  EXPECT_EQ(large->impl().keypoints->nlist, 1171u);
  // Trained again once the catalogue merits twice the lists, not before.
  EXPECT_TRUE(small->fits(2000));
  EXPECT_FALSE(small->fits(3200));
  EXPECT_TRUE(large->fits(6000));
  EXPECT_FALSE(large->fits(12000));
  EXPECT_EQ(Vocabulary::training_sample(1000), 400u);
  EXPECT_EQ(Vocabulary::training_sample(100000), 1310u);

  // List numbers beyond the small vocabulary's survive the summary, and a picture's keypoints
  // vote for it first.
  std::vector<IndexEntry> entries;
  uint16_t highest = 0;
  for (size_t i = 0; i < 20; ++i) {
    entries.push_back({"p" + std::to_string(i), large->summarize(sample[i])});
    auto summary = detail::decode_summary(entries.back().summary);
    ASSERT_TRUE(summary);
    highest = std::max(highest, *std::max_element(summary->lists.begin(), summary->lists.end()));
  }
  EXPECT_GE(highest, 1024);
  EXPECT_LT(highest, 1171);
  CatalogueIndex index(large, entries.size(), each_of(entries), nullptr);
  for (size_t i : {size_t{0}, size_t{7}, size_t{19}}) {
    auto votes = index.impl().votes(detail::deserialize(sample[i])->descriptors);
    ASSERT_FALSE(votes.empty());
    EXPECT_EQ(votes.front().first, i);
  }
}

}  // namespace
}  // namespace talvero::recognition
