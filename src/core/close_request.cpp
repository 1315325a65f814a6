#include "core/close_request.h"

namespace talvero {

CloseRequestGate::Decision CloseRequestGate::request() {
  if (!subscribed_) return Decision::CloseNow;
  if (asking_) return Decision::Ignore;  // repeated clicks while the page decides
  asking_ = true;
  return Decision::AskPage;
}

bool CloseRequestGate::answered(bool prevented) {
  asking_ = false;
  return !prevented;
}

}  // namespace talvero
