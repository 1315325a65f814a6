// The close-request protocol between the window and the page: the page may hold the window
// open, but a page that does not answer, or whose process died, never traps the user.
#pragma once

namespace talvero {

class CloseRequestGate {
 public:
  enum class Decision { CloseNow, AskPage, Ignore };

  void set_subscribed(bool subscribed) { subscribed_ = subscribed; }
  bool subscribed() const { return subscribed_; }

  // The user asked to close the window.
  Decision request();
  // The page answered; true when the window is to be destroyed.
  bool answered(bool prevented);
  // The page did not answer in time or could not be asked; the window is destroyed.
  void unanswered() { asking_ = false; }
  // A new document or a new web process: its subscription is gone.
  void page_reset() { subscribed_ = false; }

 private:
  bool subscribed_ = false;
  bool asking_ = false;
};

}  // namespace talvero
