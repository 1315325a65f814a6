// Inside of the pretrained embedding: what a search and an index build ask of the network.
// libtorch stays in embedder.cpp, behind these plain types.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/engine.h"

namespace talvero::recognition::detail {

// The network's input side: pictures and regions are reduced to this square.
inline constexpr int kEmbeddingSide = 224;

// One unit-length embedding (1 x dims, CV_32F) per picture or region (8-bit BGR), computed in
// one batch. With `patches`, also each one's patch tokens (one unit-length row of dims / 2 per
// patch), which a catalogue picture's mean patch token is compared with part by part.
std::vector<cv::Mat> embed(const Embedder& embedder, const std::vector<cv::Mat>& bgr,
                           std::vector<cv::Mat>* patches = nullptr);
int embedding_dims(const Embedder& embedder);

// The views of a catalogue picture that are embedded: the whole picture and closer crops of it,
// as a photo shows all of a sheet or only part of it.
std::vector<cv::Mat> picture_views(const cv::Mat& bgr);
inline constexpr int kPictureViews = 3;

// Names the persisted form below; part of Embedder::model(), so a change makes them anew.
inline constexpr std::string_view kEmbeddingTag = "TRE1";

// A picture's views as Embedder::embed_picture persists them: kPictureViews x dims, CV_16F.
std::string encode_embedding(const std::vector<cv::Mat>& views);
// nullopt unless it holds kPictureViews views of `dims`.
std::optional<cv::Mat> decode_embedding(std::string_view bytes, int dims);

}  // namespace talvero::recognition::detail
