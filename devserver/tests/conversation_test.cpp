/*
 * Tests customer conversations end to end: messages, cursor paging, attachments, unread counts and
 * isolation between customers. The fixture signs up one customer and opens one conversation, and
 * its helpers post to that conversation, while staff replies go through the console command on the
 * same running app. Each message carries a client id that makes a retry harmless, so a test that
 * wants a new message must supply a new id.
 */
#include <set>
#include <sstream>

#include "core/base64.h"
#include "staff/console.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

// The leading signature is followed by filler, so the upload check accepts these on their first
// bytes although no real image or document follows.
const std::string kPng = "\x89PNG\r\n\x1a\n" + std::string(64, 'p');
const std::string kPdf = "%PDF-1.4\n" + std::string(64, 'd');

class Conversations : public ServerTest {
 protected:
  // token_ must stay declared before conv_, whose initializer passes it to open().
  std::string token_ = sign_up("13877770000");
  std::string conv_ = open(token_);

  std::string open(const std::string& token) {
    auto r = http_.post("/conversations?response=summary", Json{{"title", "客户咨询"}}, token);
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json()["item"]["id"];
  }
  // An empty token stands for the fixture's customer, so this helper cannot post anonymously;
  // tests without a token call http_ directly.
  HttpResult say(const std::string& text, const std::string& client_id,
                 const std::string& token = "") {
    return http_.post("/conversations/" + conv_ + "/messages?response=summary",
                      Json{{"text", text}, {"clientMessageId", client_id}},
                      token.empty() ? token_ : token);
  }
  // Calling this twice with the default client_id repeats the same upload and returns the first
  // message.
  HttpResult attach(const std::string& mime, const std::string& bytes,
                    const std::string& name = "a.png", const std::string& client_id = "f1") {
    return http_.post("/conversations/" + conv_ + "/attachments?response=summary",
                      Json{{"name", name},
                           {"mime", mime},
                           {"dataBase64", base64_encode(bytes)},
                           {"text", ""},
                           {"clientMessageId", client_id}},
                      token_);
  }
  // query is appended after an existing parameter and so has to begin with "&".
  Json read(const std::string& query) {
    return http_.get("/conversations/" + conv_ + "/messages?limit=50" + query, token_).json();
  }
  // Addresses the customer by phone, so the number must match the one behind token_. The returned
  // text is the command's output, which reports the unread count.
  std::string staff_reply(const std::string& text) {
    std::ostringstream out, err;
    staff::run_command(server_.app(), {"reply", "13877770000", text}, out, err);
    return out.str();
  }
};

TEST_F(Conversations, ANewConversationStartsWithTheSystemMessage) {
  auto page = read("");
  ASSERT_EQ(page["item"]["id"], conv_);
  // The system message takes index 0 in every new conversation, so totals elsewhere are one higher
  // than the number of messages posted.
  auto first = page["item"]["messages"][0];
  EXPECT_EQ(first["text"], "会话已创建，等待业务员接待。");
  EXPECT_EQ(first["authorName"], "系统");
  EXPECT_EQ(first["authorType"], "system");
  EXPECT_TRUE(page["page"]["beforeCursor"].is_null());
  EXPECT_EQ(page["page"]["hasMoreAfter"], false);
  auto list = http_.get("/conversations?limit=1&status=all", token_).json();
  EXPECT_EQ(list["items"][0]["id"], conv_);
}

TEST_F(Conversations, ARepeatedClientMessageIdStoresOneMessage) {
  auto a = say("你好", "uuid-1");
  auto b = say("你好（重试）", "uuid-1");
  EXPECT_EQ(a.status, 201);
  // The retry gets 200 instead of 201 along with the id of the stored message, and its different
  // text is dropped.
  EXPECT_EQ(b.status, 200);
  EXPECT_EQ(a.json()["item"]["id"], b.json()["item"]["id"]);
  auto page = read("");
  EXPECT_EQ(page["page"]["total"], 2);
  EXPECT_EQ(page["item"]["messages"][1]["text"], "你好");
}

TEST_F(Conversations, PagingBackAndForthWhileMessagesArriveSkipsNothing) {
  // With the system message there are 121 messages, read as pages of 50, 50 and 21.
  for (int i = 0; i < 120; ++i) say("m" + std::to_string(i), "c" + std::to_string(i));
  // Newest page, then older pages down to the first message.
  auto newest = read("");
  std::vector<std::string> texts;
  for (const auto& m : newest["item"]["messages"]) texts.push_back(m["text"]);
  // Taken before any late message is posted, so reading forward from here must find all of them.
  std::string after = newest["page"]["afterCursor"];
  Json before = newest["page"]["beforeCursor"];
  while (!before.is_null()) {
    auto older = read("&before=" + before.get<std::string>());
    std::vector<std::string> chunk;
    for (const auto& m : older["item"]["messages"]) chunk.push_back(m["text"]);
    // Messages within a page run oldest first, so each older page goes in front as a block.
    texts.insert(texts.begin(), chunk.begin(), chunk.end());
    before = older["page"]["beforeCursor"];
    // Posts while paging backwards to show that new arrivals do not shift older pages, as they
    // would with offsets. The sizes at this point are 100 and 121, which gives the two posts
    // distinct ids, late100 and late121.
    say("late" + std::to_string(texts.size()), "late" + std::to_string(texts.size()));
  }
  ASSERT_EQ(texts.size(), 121u);
  EXPECT_EQ(texts[1], "m0");
  EXPECT_EQ(texts.back(), "m119");
  // Forward from the first newest page: every late message once, in order.
  std::vector<std::string> late;
  // The cursor advances even on the last page, so it can be kept for polling; the read after the
  // loop uses it and finds nothing new.
  for (;;) {
    auto next = read("&after=" + after);
    for (const auto& m : next["item"]["messages"]) late.push_back(m["text"]);
    after = next["page"]["afterCursor"];
    if (!next["page"]["hasMoreAfter"].get<bool>()) break;
  }
  EXPECT_EQ(late.size(), 2u);  // one posted after each of the two older reads
  EXPECT_EQ(std::set<std::string>(late.begin(), late.end()).size(), late.size());
  EXPECT_EQ(read("&after=" + after)["item"]["messages"].size(), 0u);
  // The two directions cannot be combined, and a cursor that does not decode (%21 is "!") is
  // refused and not treated as a missing one.
  EXPECT_EQ(http_.get("/conversations/" + conv_ + "/messages?before=x&after=y", token_).status,
            400);
  EXPECT_EQ(http_.get("/conversations/" + conv_ + "/messages?after=%21", token_).status, 400);
}

TEST_F(Conversations, AttachmentsAreCheckedAndServedToTheirCustomerOnly) {
  auto ok = attach("image/png", kPng);
  ASSERT_EQ(ok.status, 201) << ok.body;
  EXPECT_EQ(ok.json()["item"]["id"], conv_);
  // Repeats the upload with the same client id and must get the first message back.
  EXPECT_EQ(attach("image/png", kPng).json()["item"]["messageId"], ok.json()["item"]["messageId"]);
  auto message = read("")["item"]["messages"].back();
  std::string file_id = message["attachments"][0]["id"];
  auto file = http_.get("/files/" + file_id, token_).json();
  EXPECT_EQ(file["name"], "a.png");
  EXPECT_EQ(base64_decode(file["dataBase64"].get<std::string>()), kPng);

  struct Case {
    std::string mime, bytes, name;
    int status;
    std::string message;
  };
  // Sizes sit close to the limits. The JPEG has 3 signature bytes plus 6 MiB less 2, one byte too
  // many. The PDF has 73 bytes plus 12 MiB, so it is 73 over. Swapped contents show that the
  // declared type is compared with the bytes.
  for (auto& c : std::vector<Case>{
           {"image/gif", "GIF89a", "a.gif", 400, "附件仅支持 PNG、JPEG、WebP 图片和 PDF 文件"},
           {"image/png", kPdf, "a.png", 400, "附件内容与声明的类型不符"},
           {"application/pdf", kPng, "a.pdf", 400, "附件内容与声明的类型不符"},
           {"image/jpeg", "\xFF\xD8\xFF" + std::string((6 << 20) - 2, 'j'), "a.jpg", 413,
            "图片附件不能超过 6 MB"},
           {"application/pdf", kPdf + std::string(12 << 20, 'd'), "a.pdf", 413,
            "PDF 附件不能超过 12 MB"},
           {"image/png", kPng, "../a.png", 400, "附件名称应为 1–200 个字，且不含路径符号"}}) {
    // Uses ids other than the f1 of the accepted upload, so no row can be answered as a repeat of
    // it.
    auto r = attach(c.mime, c.bytes, c.name, "other-" + c.name + c.mime);
    EXPECT_EQ(r.status, c.status) << c.mime << " " << c.name;
    EXPECT_EQ(r.json()["message"], c.message);
  }
  // 73 bytes plus 12 MiB less 100 is 27 bytes under the PDF limit and must be accepted.
  EXPECT_EQ(
      attach("application/pdf", kPdf + std::string((12 << 20) - 100, 'd'), "big.pdf", "big").status,
      201);
  auto bad64 = http_.post("/conversations/" + conv_ + "/attachments",
                          Json{{"name", "a.png"},
                               {"mime", "image/png"},
                               {"dataBase64", "@@@@"},
                               {"clientMessageId", "b64"}},
                          token_);
  EXPECT_EQ(bad64.json()["message"], "附件内容不是有效的 Base64");

  std::string other = sign_up("13877771111");
  // Another customer gets 404, the same status as for something that does not exist, so the answer
  // does not confirm the file.
  EXPECT_EQ(http_.get("/files/" + file_id, other).status, 404);
}

TEST_F(Conversations, AnotherCustomerIsRefusedEverywhere) {
  std::string other = sign_up("13877772222");
  std::string base = "/conversations/" + conv_;
  EXPECT_EQ(http_.get(base + "/messages", other).status, 404);
  // The body is valid, so the 404 comes from ownership of the conversation and not from the
  // message.
  EXPECT_EQ(say("x", "x1", other).status, 404);
  EXPECT_EQ(http_.post_raw(base + "/seen", "{}", other).status, 404);
  EXPECT_EQ(http_.get("/conversations", other).json()["page"]["total"], 0);
  EXPECT_EQ(http_.get(base + "/messages").status, 401);
}

TEST_F(Conversations, StaffRepliesCountAsUnreadUntilSeen) {
  EXPECT_NE(staff_reply("您好，已收到。").find("unread 1"), std::string::npos);
  staff_reply("样品今天寄出。");
  EXPECT_EQ(http_.get("/conversations/unread", token_).json()["count"], 2);
  EXPECT_EQ(read("")["item"]["unreadForCustomer"], true);
  EXPECT_EQ(
      http_.post_raw("/conversations/" + conv_ + "/seen?response=summary", "{}", token_).status,
      200);
  EXPECT_EQ(http_.get("/conversations/unread", token_).json()["count"], 0);
  EXPECT_EQ(read("")["item"]["unreadForCustomer"], false);
  // Notifications are counted separately: marking the conversation as seen clears its unread count
  // but leaves both of these.
  EXPECT_EQ(http_.get("/me/notifications", token_).json()["unread"], 2);
}

TEST_F(Conversations, MessageRefusals) {
  // Text made up only of spaces counts as empty.
  EXPECT_EQ(say("   ", "e1").json()["message"], "消息内容不能为空");
  EXPECT_EQ(say("x", "").json()["message"], "clientMessageId 应为 1–64 个字符");
  EXPECT_EQ(say(std::string(4001, 'x'), "e2").json()["message"], "消息最多 4000 个字");
  // The card names a type but has none of the data for it, and the request is refused although its
  // text is valid.
  auto card = http_.post(
      "/conversations/" + conv_ + "/messages",
      Json{{"text", "x"}, {"clientMessageId", "e3"}, {"card", {{"type", "order"}}}}, token_);
  EXPECT_EQ(card.json()["message"], "消息卡片格式不正确");
  EXPECT_EQ(http_.post("/conversations", Json{{"title", ""}}, token_).status, 400);
}

}  // namespace
}  // namespace talvero::test
