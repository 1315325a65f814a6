// Every fixed Chinese text this server sends. The client's dictionaries
// (web/i18n/dictionaries/*.json) must hold each one; the dictionary test walks this list.
#pragma once

#include <array>
#include <string_view>

namespace talvero::text {

// The list is a macro that applies another macro, X, to each name and text, so one entry here
// feeds both the constants and kAll below. Entries carry no comma or semicolon, because the macro
// passed in brings its own. Each line but the last must end in a backslash, and a // comment
// inside would swallow the entries after it. Limits in the texts are plain literals: the 7–15 of
// kBadPhone, the 4–12 of kBadPin and the 40 of kBadDisplayName repeat bounds checked in
// core/validate.cpp, so change both together.
#define TALVERO_SERVER_TEXTS(X)                                          \
  X(kSignInFirst, "请先登录（本地测试账号）")                            \
  X(kBadCredentials, "手机号或本地口令不正确")                           \
  X(kPhoneTaken, "该手机号已有本地账号，请直接登录")                     \
  X(kBadPhone, "手机号应为 7–15 位数字")                                 \
  X(kBadPin, "请设置 4–12 位数字本地口令")                               \
  X(kBadDisplayName, "称呼最多 40 个字，且不能含控制字符")               \
  X(kLoginLocked, "登录失败次数过多，请 15 分钟后再试")                  \
  X(kAccountNotFound, "账号不存在")                                      \
  X(kBadJson, "请求内容不是有效的 JSON 对象")                            \
  X(kJsonTooDeep, "请求内容嵌套层级过深")                                \
  X(kControlCharacters, "文字不能含控制字符")                            \
  X(kUnknownRoute, "接口不存在")                                         \
  X(kBodyTooLarge, "请求内容过大")                                       \
  X(kInternalError, "服务器内部错误，请稍后重试")                        \
  X(kRequestFailed, "请求失败")                                          \
  X(kBadLimit, "每页数量应为 1–50")                                      \
  X(kBadCursor, "分页游标无效，请从第一页重新读取")                      \
  X(kBadStatusFilter, "筛选状态无效")                                    \
  X(kBadQuery, "搜索内容最多 160 个字")                                  \
  X(kPatternNotFound, "花色不存在")                                      \
  X(kPictureNotFound, "图片不存在")                                      \
  X(kOriginalNotFound, "原文件不存在")                                   \
  X(kBadAudience, "图库受众只能是 public")                               \
  X(kCartTooManyLines, "购物车最多 100 款")                              \
  X(kCartUnknownPattern, "购物车里有不存在的花色")                       \
  X(kCartDuplicateLine, "同一花色在购物车里只能出现一次")                \
  X(kCartBadSampleSize, "样块规格应为 1–32 个字")                        \
  X(kCartBadQuantity, "样块数量应为 1–10 的整数")                        \
  X(kCartIdsMismatch, "productIds 与购物车条目不一致")                   \
  X(kCartEmpty, "购物车是空的，先加入花色")                              \
  X(kContactNameRequired, "请填写联系人")                                \
  X(kContactPhoneInvalid, "联系电话至少需要 7 位数字")                   \
  X(kContactTooLong, "联系信息过长，请精简后再提交")                     \
  X(kOrderNotFound, "订单不存在")                                        \
  X(kNotificationNotFound, "通知不存在")                                 \
  X(kConversationNotFound, "会话不存在")                                 \
  X(kBadConversationTitle, "会话标题应为 1–60 个字")                     \
  X(kMessageEmpty, "消息内容不能为空")                                   \
  X(kMessageTooLong, "消息最多 4000 个字")                               \
  X(kBadClientMessageId, "clientMessageId 应为 1–64 个字符")             \
  X(kBadCard, "消息卡片格式不正确")                                      \
  X(kFileNotFound, "文件不存在")                                         \
  X(kAttachmentType, "附件仅支持 PNG、JPEG、WebP 图片和 PDF 文件")       \
  X(kAttachmentMismatch, "附件内容与声明的类型不符")                     \
  X(kAttachmentBase64, "附件内容不是有效的 Base64")                      \
  X(kAttachmentEmpty, "附件内容为空")                                    \
  X(kImageTooLarge, "图片附件不能超过 6 MB")                             \
  X(kPdfTooLarge, "PDF 附件不能超过 12 MB")                              \
  X(kBadAttachmentName, "附件名称应为 1–200 个字，且不含路径符号")       \
  X(kSystemAuthor, "系统")                                               \
  X(kConversationCreated, "会话已创建，等待业务员接待。")                \
  X(kDefaultConversationTitle, "客户咨询")                               \
  X(kDefaultStaffName, "客服")                                           \
  X(kQuoteNotFound, "报价不存在")                                        \
  X(kQuoteNotDecidable, "这份报价当前不能确认或拒绝")                    \
  X(kBadDecision, "decision 只能是 accepted 或 rejected")                \
  X(kActorCustomer, "客户")                                              \
  X(kActorService, "客服")                                               \
  X(kOrderPlacedNote, "客户从购物车下单，等待客服确认排产")              \
  X(kQuoteOrderNote, "客户确认报价，订单已建立，等待排产")               \
  X(kLogisticsNote, "客服已录入物流信息")                                \
  X(kQuoteDraftNote, "本地测试询价草稿")                                 \
  X(kQuoteStaffNote, "员工本地处理")                                     \
  X(kQuoteCustomerNote, "客户本地确认")                                  \
  X(kQuoteSentTitle, "你的询价已有报价")                                 \
  X(kQuoteSentBody, "客服已发出报价，请在「我的 · 询价」中查看并确认。") \
  X(kReplyTitle, "客服回复了你的会话")                                   \
  X(kReplyBody, "请在「客服」页查看最新回复。")                          \
  X(kLogisticsBody, "物流单号可在「我的 · 订单」中查看。")               \
  X(kStageBody, "可在「我的 · 订单」中查看生产进度。")                   \
  X(kDefaultQuoteMessage, "想了解这几款花色的板材报价和交期。")          \
  X(kDemoCarrierSf, "顺丰速运")                                          \
  X(kDemoCarrierDeppon, "德邦物流")

// Visual search.
#define TALVERO_SEARCH_TEXTS(X)                                                      \
  X(kSearchPhotoType, "图片类型只能是 image/jpeg、image/png 或 image/webp")          \
  X(kSearchPhotoBase64, "图片内容不是有效的 Base64")                                 \
  X(kSearchPhotoEmpty, "图片内容为空")                                               \
  X(kSearchPhotoMismatch, "图片内容与声明的类型不符")                                \
  X(kSearchPhotoTooLarge, "图片不能超过 6 MiB")                                      \
  X(kSearchPhotoUndecodable, "图片无法解码，请换一张图片")                           \
  X(kSearchPhotoTooManyPixels, "图片像素过多，请换一张不超过 5000 万像素的图片")     \
  X(kSearchBadMode, "识别模式只能是 auto、whole 或 manual")                          \
  X(kSearchBadRegions, "框选区域应为 1–6 个，每个都在图片之内，边长不小于图片的 2%") \
  X(kSearchBusy, "识别请求过于频繁，请等上一次识别完成后再试")                       \
  X(kSearchNotReady, "识别索引尚未就绪，请稍后重试")                                 \
  X(kSearchTimeout, "识别超时，请换一张近照或手动框选后重试")

// Turns an entry into a constant: X(kBadJson, ...) becomes inline constexpr std::string_view
// kBadJson with its text, and the semicolon here separates it from the next. inline lets many
// source files include this header and share one definition. The views point at string literals,
// which live as long as the program, so they can be passed around without copying; fail() makes
// its own copy for the Failure. Their size() counts bytes, not characters: kActorCustomer has 2
// characters and, in UTF-8, 6 bytes. Use utf8_length where characters matter.
#define TALVERO_DECLARE_TEXT(name, value) inline constexpr std::string_view name = value;
// Both lists land in the same namespace, so a name may appear only once across the two. They are
// expanded again for kAll, where an entry leaves just its text and a comma; the array's size
// follows from the number of entries, and its elements are deduced as const char*, not
// string_view. A further list has to be added to both expansions: with only this one its constants
// would work, but a walk over kAll would miss its texts. Two names may share a text, as
// kDefaultStaffName and kActorService do, so kAll can hold duplicates.
TALVERO_SERVER_TEXTS(TALVERO_DECLARE_TEXT)
TALVERO_SEARCH_TEXTS(TALVERO_DECLARE_TEXT)
#undef TALVERO_DECLARE_TEXT

#define TALVERO_LIST_TEXT(name, value) value,
inline constexpr std::array kAll = {TALVERO_SERVER_TEXTS(TALVERO_LIST_TEXT)
                                        TALVERO_SEARCH_TEXTS(TALVERO_LIST_TEXT)};
#undef TALVERO_LIST_TEXT

}  // namespace talvero::text
