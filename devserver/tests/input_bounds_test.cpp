// What the server keeps as sent stays bounded: JSON nesting depth, and no control characters
// in free texts.
#include "core/json_fields.h"
#include "core/texts.h"
#include "core/validate.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

// An array within an array, depth times, around a single 1; nested(2) is [[1]].
std::string nested(size_t depth) {
  return std::string(depth, '[') + "1" + std::string(depth, ']');
}

TEST(JsonDepth, NestingCountsBracketsOutsideStringsOnly) {
  struct Case {
    std::string json;
    bool within;
  };
  // The first two cases fix the limit at 64 levels. An enclosing object counts as one, so
  // nested(63) inside it still fits and nested(64) does not. The 500 brackets inside a string add
  // nothing.
  for (const auto& [json, within] : std::vector<Case>{
           {nested(64), true},
           {nested(65), false},
           {R"({"a":")" + std::string(500, '[') + R"("})", true},
           // An escaped quote keeps the string open: its brackets do not count.
           {R"({"a":"\"[[[[", "b":)" + nested(63) + "}", true},
           // An escaped backslash does not escape the quote after it.
           {R"({"a":"\\", "b":)" + nested(64) + "}", false},
       })
    EXPECT_EQ(nesting_within(json, kMaxJsonDepth), within) << json.substr(0, 80);
}

TEST(JsonDepth, ParsingRefusesABodyNestedTooDeep) {
  // The object is level 1 and the arrays make 64, exactly the limit; the next line goes one over.
  EXPECT_TRUE(parse_object(R"({"x":)" + nested(63) + "}"));
  auto deep = parse_object(R"({"x":)" + nested(64) + "}");
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.failure().status, 400);
  EXPECT_EQ(deep.failure().message, text::kJsonTooDeep);
}

TEST(FreeText, KeepsLineFeedsAndTabsAndRefusesOtherControls) {
  struct Case {
    std::string in;
    // Empty when the text is refused.
    std::optional<std::string> out;
  };
  // A carriage return is accepted only before a line feed, and the pair becomes one line feed. The
  // NUL case gives its length because a plain literal would end at the NUL.
  for (const auto& [in, out] : std::vector<Case>{
           {"第一行\r\n第二行\tB", "第一行\n第二行\tB"},
           {"plain", "plain"},
           {std::string("a\0b", 3), std::nullopt},
           {"\x1b[2Jcleared", std::nullopt},
           {"bell\a", std::nullopt},
           {"lone\rreturn", std::nullopt},
           {"del\x7f", std::nullopt},
       })
    EXPECT_EQ(free_text(in), out) << in;
}

// Signs up a customer and picks a pattern as the fixture is built, so a test starts with a token
// and an id for valid cart lines. The helpers return valid parts, and each test spoils just one of
// them.
class InputBounds : public ServerTest {
 protected:
  std::string token_ = sign_up("13866660000");
  std::string pattern_ = first_pattern_id();

  Json line() const { return {{"productId", pattern_}, {"sampleSize", "A4"}, {"quantity", 1}}; }
  Json contact() const {
    return {{"name", "张三"}, {"phone", "13800001111"}, {"address", "上海"}, {"note", ""}};
  }
  // A body whose cart line carries `extra` as written (raw JSON text).
  std::string with_extra(const std::string& extra, bool order) const {
    std::string l = line().dump();
    // Drops the closing brace of the dumped line, appends the member and closes it again. Working
    // on text lets `extra` be nested far too deep without building it as a Json value.
    l = l.substr(0, l.size() - 1) + R"(,"extra":)" + extra + "}";
    if (order) return R"({"items":[)" + l + R"(],"contact":)" + contact().dump() + "}";
    return R"({"productIds":[")" + pattern_ + R"("],"items":[)" + l + "]}";
  }
};

TEST_F(InputBounds, ADeeplyNestedCartLineIsRefusedAndTheServerStaysUp) {
  // Runs both routes that take cart lines, since each reads its own body.
  for (bool order : {false, true}) {
    auto r = http_.post_raw(order ? "/orders" : "/sample-carts", with_extra(nested(60'000), order),
                            token_);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json()["message"], "请求内容嵌套层级过深");
  }
  // An answer here shows that the 60,000 levels did not exhaust the stack and end the process.
  EXPECT_EQ(http_.get("/health").status, 200);
  // Within the limit the extra member is kept as sent.
  ASSERT_EQ(http_.post_raw("/sample-carts", with_extra(nested(60), false), token_).status, 200);
  auto cart = http_.get("/sample-carts/current", token_).json();
  // The body object, the items array and the line object take three levels, so 60 more make 63 and
  // stay under the limit. The comparison shows that the member came back whole.
  EXPECT_EQ(cart["item"]["items"][0]["extra"], Json::parse(nested(60)));
}

TEST_F(InputBounds, ControlCharactersInMessagesCardsAndContactsAreRefused) {
  std::string conv =
      http_.post("/conversations", Json{{"title", "问"}}, token_).json()["item"]["id"];
  std::string messages = "/conversations/" + conv + "/messages";
  Json card{{"type", "surface"}, {"id", pattern_}, {"title", "花色\a"}};
  // The third body has a clean text and a bell in the card's title, so the card must be checked
  // apart from the message.
  for (const Json& body : {Json{{"text", std::string("a\0b", 3)}, {"clientMessageId", "c1"}},
                           Json{{"text", "\x1b[2J"}, {"clientMessageId", "c2"}},
                           Json{{"text", "看看"}, {"clientMessageId", "c3"}, {"card", card}}}) {
    // Dumping writes these characters as JSON escapes, so the body itself holds no raw control
    // bytes. They appear only after parsing, and the check has to look at the decoded text.
    auto r = http_.post(messages, body, token_);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(r.json()["message"], "文字不能含控制字符");
  }
  Json bad_contact = contact();
  // Appended as a char, because a NUL inside a literal would be cut off.
  bad_contact["address"] = std::string("上海") + '\0';
  auto refused = http_.post("/orders", Json{{"items", {line()}}, {"contact", bad_contact}}, token_);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.json()["message"], "文字不能含控制字符");

  // CR LF is stored as LF.
  auto posted = http_.post(messages, Json{{"text", "一\r\n二"}, {"clientMessageId", "c4"}}, token_);
  // Stops here on failure, since the next line reads members that an error answer lacks.
  ASSERT_EQ(posted.status, 201) << posted.body;
  EXPECT_EQ(posted.json()["item"]["text"], "一\n二");
  Json note_contact = contact();
  note_contact["note"] = "上午\r\n送货";
  auto placed = http_.post("/orders", Json{{"items", {line()}}, {"contact", note_contact}}, token_);
  ASSERT_EQ(placed.status, 201) << placed.body;
  EXPECT_EQ(placed.json()["item"]["contact"]["note"], "上午\n送货");
}

}  // namespace
}  // namespace talvero::test
