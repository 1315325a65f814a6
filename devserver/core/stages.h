// The eight production stages of an order, in order, with their timeline notes and the
// titles of the notifications written when an order enters them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talvero {

struct Stage {
  std::string_view code;   // the order's `status`
  std::string_view label;  // `stageLabel`
  std::string_view note;   // timeline note when staff move an order here
  std::string_view title;  // notification title; "{order}" stands for the order id
};

std::span<const Stage> stages();
const Stage* stage_by_code(std::string_view code);
// Accepts a code, a Chinese label or a position 1-8.
const Stage* find_stage(std::string_view any);

// The client strips order ids from titles before translating them, so a title names its order
// between spaces and the dictionary holds the title without it.
std::string order_title(std::string_view title_template, std::string_view order_id);
inline constexpr std::string_view kLogisticsTitle = "订单 {order} 物流信息已更新";

}  // namespace talvero
