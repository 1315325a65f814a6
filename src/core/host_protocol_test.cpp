// The pieces of the host's protocol with the page: close requests, the bridge, dropped files.
#include <gtest/gtest.h>

#include <cmath>

#include "core/bridge_protocol.h"
#include "core/close_request.h"
#include "core/dropped_files.h"
#include "core/grant.h"
#include "core/unread_notice.h"

namespace talvero {
namespace {

using Decision = CloseRequestGate::Decision;

TEST(CloseRequest, WithoutSubscriberTheWindowClosesAtOnce) {
  CloseRequestGate gate;
  EXPECT_EQ(gate.request(), Decision::CloseNow);
}

// Walks one subscription through both answers. The gate asks the page once per pending request,
// and either answer ends that request.
TEST(CloseRequest, PreventingKeepsTheWindowUntilUnsubscribed) {
  CloseRequestGate gate;
  gate.set_subscribed(true);
  EXPECT_EQ(gate.request(), Decision::AskPage);
  EXPECT_EQ(gate.request(), Decision::Ignore);  // a second click while the page decides
  EXPECT_FALSE(gate.answered(/*prevented=*/true));
  // The prevented answer cleared the pending flag but kept the subscription, so this click asks
  // the page afresh instead of being ignored.
  EXPECT_EQ(gate.request(), Decision::AskPage);
  EXPECT_TRUE(gate.answered(/*prevented=*/false));
  gate.set_subscribed(false);
  EXPECT_EQ(gate.request(), Decision::CloseNow);
}

TEST(CloseRequest, AnUnansweredOrResetPageNeverTrapsTheUser) {
  CloseRequestGate gate;
  gate.set_subscribed(true);
  EXPECT_EQ(gate.request(), Decision::AskPage);
  // Clears only the pending question. The page is still subscribed, which is why the next request
  // is AskPage rather than CloseNow.
  gate.unanswered();
  EXPECT_EQ(gate.request(), Decision::AskPage);  // asked again, not ignored forever
  gate.page_reset();
  // The request made just before is still pending here; the window closes because request() looks
  // at the subscription before the pending flag.
  EXPECT_EQ(gate.request(), Decision::CloseNow);
}

TEST(Bridge, CommandsAndTheGrantTheyNeed) {
  EXPECT_EQ(parse_bridge_command("window.subscribeClose"), BridgeCommand::SubscribeClose);
  EXPECT_EQ(parse_bridge_command("window.unsubscribeClose"), BridgeCommand::UnsubscribeClose);
  EXPECT_EQ(parse_bridge_command("window.destroy"), BridgeCommand::DestroyWindow);
  EXPECT_EQ(parse_bridge_command("drops.take"), BridgeCommand::TakeDroppedFiles);
  EXPECT_EQ(parse_bridge_command("notify.unread"), BridgeCommand::NotifyUnread);
  // An unknown name gives no command at all, so it never reaches the capability lookup.
  EXPECT_EQ(parse_bridge_command("window.create"), std::nullopt);
  EXPECT_EQ(parse_bridge_command(""), std::nullopt);

  const auto& grant = main_window_grant();
  // The list is written by hand: a new BridgeCommand has to be added here to be covered. The same
  // capability is tried under both labels, so the refusal for "other" comes from the label alone.
  for (auto command : {BridgeCommand::SubscribeClose, BridgeCommand::UnsubscribeClose,
                       BridgeCommand::DestroyWindow, BridgeCommand::TakeDroppedFiles,
                       BridgeCommand::NotifyUnread}) {
    EXPECT_TRUE(grant.allows("main", required_capability(command)));
    EXPECT_FALSE(grant.allows("other", required_capability(command)));
  }
}

TEST(UnreadNotice, CarriesTheCountInTheLanguageAndNothingElse) {
  auto zh = unread_notice(3, "zh");
  ASSERT_TRUE(zh);
  EXPECT_EQ(zh->summary, "客服有新消息");
  EXPECT_EQ(zh->body, "3 条未读");
  auto en = unread_notice(1, "en");
  ASSERT_TRUE(en);
  EXPECT_EQ(en->summary, "New message from service");
  EXPECT_EQ(en->body, "1 unread message");
  // English needs a separate plural form: 1 gives "message", 2 gives "messages".
  EXPECT_EQ(unread_notice(2, "en")->body, "2 unread messages");
  // One value for each way to fail: zero, negative, fractional, above the bound, not a number and
  // infinite. NaN compares false with everything, so a check that only rejects count < 1 or count
  // > bound would let it through.
  for (double bad : {0.0, -1.0, 2.5, 100000.0, std::nan(""), double{INFINITY}}) {
    EXPECT_FALSE(unread_notice(bad, "zh")) << bad;
  }
}

TEST(Bridge, OnlyThePrivateOriginMayTalkToTheHost) {
  EXPECT_TRUE(is_private_origin_document("talvero://localhost/"));
  EXPECT_TRUE(is_private_origin_document("talvero://localhost/settings"));
  for (const char* uri : {"talvero://localhost", "talvero://localhost.evil/", "talvero://evil/",
                          "https://localhost/", "about:blank", ""}) {
    EXPECT_FALSE(is_private_origin_document(uri)) << uri;
  }
}

TEST(DroppedFiles, OnlyTakenFilesOfTheUsersDropsAreReadable) {
  DroppedFiles drops;
  DroppedFile photo{DroppedFiles::new_id(), "/home/u/photo.jpg", "photo.jpg", 10, "image/jpeg"};
  drops.offer({photo});
  // The page addresses a file by prefix and id; the path on disk is no part of the request.
  auto path = std::string(kDroppedFilesPath) + photo.id;
  EXPECT_EQ(drops.lookup(path), std::nullopt);  // offered, not yet taken by the page
  auto taken = drops.take();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(drops.lookup(path)->path, "/home/u/photo.jpg");
  EXPECT_TRUE(drops.take().empty());  // a drop is handed over once
  EXPECT_EQ(drops.lookup(std::string(kDroppedFilesPath) + "guess"), std::nullopt);
  EXPECT_EQ(drops.lookup("/index.html"), std::nullopt);
  EXPECT_NE(DroppedFiles::new_id(), DroppedFiles::new_id());
}

TEST(DroppedFiles, ANewDropReplacesAnUntakenOne) {
  DroppedFiles drops;
  // Fields in order: id, path, name, size, type.
  drops.offer({{"a", "/a", "a", 1, ""}});
  drops.offer({{"b", "/b", "b", 1, ""}});
  auto taken = drops.take();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].id, "b");
}

}  // namespace
}  // namespace talvero
