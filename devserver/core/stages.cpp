/*
 * Keeps the fixed stage table and looks entries up in it. The span and pointers it hands out refer
 * to static storage, so they stay valid, and a failed lookup gives nullptr. order_title puts an
 * order id into a title.
 */
#include "core/stages.h"

#include <array>

namespace talvero {
namespace {

constexpr std::array<Stage, 8> kStages{{
    {"to_schedule", "待排产", "客户从购物车下单，等待客服确认排产",
     "订单 {order} 已提交，等待排产"},
    {"scheduled", "已排产", "客服已确认规格与报价，订单已排产", "订单 {order} 已排产"},
    {"to_produce", "待生产", "排产完成，等待生产", "订单 {order} 等待生产"},
    {"in_production", "生产中", "订单已开始生产", "订单 {order} 开始生产"},
    {"qc", "质检", "生产完成，正在质检", "订单 {order} 进入质检"},
    {"to_ship", "待发货", "质检通过，等待发货", "订单 {order} 等待发货"},
    {"shipped", "已发货", "订单已发货", "订单 {order} 已发货"},
    {"received", "已签收", "客户已签收", "订单 {order} 已签收"},
}};

}  // namespace

std::span<const Stage> stages() {
  return kStages;
}

const Stage* stage_by_code(std::string_view code) {
  for (const auto& s : kStages)
    if (s.code == code) return &s;
  return nullptr;
}

const Stage* find_stage(std::string_view any) {
  for (size_t i = 0; i < kStages.size(); ++i) {
    const auto& s = kStages[i];
    // Positions follow table order: "3" finds to_produce, "03" finds nothing.
    if (s.code == any || s.label == any || any == std::to_string(i + 1)) return &s;
  }
  return nullptr;
}

std::string order_title(std::string_view title_template, std::string_view order_id) {
  std::string out(title_template);
  auto at = out.find("{order}");
  // 7 is the length of "{order}"; a template without it comes back unchanged.
  if (at != std::string::npos) out.replace(at, 7, order_id);
  return out;
}

}  // namespace talvero
