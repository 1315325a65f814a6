/*
 * Connects the page and the host in both directions. A message from the page must come from the
 * private origin, name a known command and be covered by the grant before the switch carries it
 * out, and it gets one reply, a value or an error. The other way round, a close request of the
 * window can become a question to the page, which ends with its answer, a time-out or
 * abandon_close_question. HostState holds what these callbacks share: the close gate, the timer id
 * and the cancellable of the open question.
 */
#include "platform/webkitgtk/bridge.h"

#include <string>

#include "core/bridge_protocol.h"
#include "core/identity.h"
#include "platform/webkitgtk/bridge_script.h"
#include "platform/webkitgtk/desktop_notifications.h"

namespace talvero::webkitgtk {

namespace {

// A page that does not answer within this time lets the window close.
constexpr guint kCloseAnswerSeconds = 3;

// Builds the array that answers drops.take. Each url joins the private origin, the dropped-files
// path and the file's id, so two files of the same name are told apart by id. The caller owns the
// returned value.
JSCValue* dropped_files_value(JSCContext* js, HostState& state) {
  auto* list = jsc_value_new_array(js, G_TYPE_NONE);
  guint index = 0;
  for (const auto& file : state.drops.take()) {
    auto* item = jsc_value_new_object(js, nullptr, nullptr);
    // The JavaScript object keeps the value alive by itself, so the reference from jsc_value_new_*
    // is released right after the property is set.
    auto set = [&](const char* key, JSCValue* value) {
      jsc_value_object_set_property(item, key, value);
      g_object_unref(value);
    };
    auto url = std::string(kPrivateOrigin) + std::string(kDroppedFilesPath) + file.id;
    set("name", jsc_value_new_string(js, file.name.c_str()));
    set("size", jsc_value_new_number(js, static_cast<double>(file.size)));
    set("type", jsc_value_new_string(js, file.type.c_str()));
    set("url", jsc_value_new_string(js, url.c_str()));
    jsc_value_object_set_property_at_index(list, index++, item);
    g_object_unref(item);
  }
  return list;
}

// The notice a "notify.unread" message asks for, or none when its arguments are unusable.
std::optional<UnreadNotice> requested_notice(JSCValue* message) {
  // A missing property comes back as an undefined value, not as null. The type check below rejects
  // it, and the reference still has to be released.
  auto* count = jsc_value_object_get_property(message, "count");
  auto* language = jsc_value_object_get_property(message, "language");
  std::optional<UnreadNotice> notice;
  if (jsc_value_is_number(count) && jsc_value_is_string(language)) {
    gchar* tag = jsc_value_to_string(language);
    // tag can be freed right after this call, since the notice holds strings of its own.
    notice = unread_notice(jsc_value_to_double(count), tag);
    g_free(tag);
  }
  g_object_unref(count);
  g_object_unref(language);
  return notice;
}

// Consumes value: callers pass a freshly made one and must not release it themselves.
void reply_with(WebKitScriptMessageReply* reply, JSCValue* value) {
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// TRUE on each path tells WebKit that the message is dealt with here. Refusals travel as error
// replies, which reject the promise the page got from postMessage.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto& state = *static_cast<HostState*>(data);
  // The address is read when the message arrives, so a view that has since moved to another
  // document is judged by the new one; without a view the message is refused.
  const char* uri = state.view != nullptr ? webkit_web_view_get_uri(state.view) : nullptr;
  if (uri == nullptr || !is_private_origin_document(uri)) {
    webkit_script_message_reply_return_error_message(reply, "not allowed from this origin");
    return TRUE;
  }
  // Stays empty when the message is not an object or its command is not a string, so both end in
  // the "unknown command" reply.
  std::optional<BridgeCommand> command;
  if (jsc_value_is_object(message)) {
    auto* name = jsc_value_object_get_property(message, "command");
    if (jsc_value_is_string(name)) {
      gchar* text = jsc_value_to_string(name);
      command = parse_bridge_command(text);
      g_free(text);
    }
    g_object_unref(name);
  }
  if (!command) {
    webkit_script_message_reply_return_error_message(reply, "unknown command");
    return TRUE;
  }
  // Standing before the switch, this check keeps a command without the needed capability from
  // having any effect.
  if (!state.config.grant->allows(state.config.window->label, required_capability(*command))) {
    webkit_script_message_reply_return_error_message(reply, "not granted");
    return TRUE;
  }
  // js is borrowed from the message and must not be unreferenced.
  auto* js = jsc_value_get_context(message);
  switch (*command) {
    case BridgeCommand::SubscribeClose:
      state.close_gate.set_subscribed(true);
      break;
    case BridgeCommand::UnsubscribeClose:
      state.close_gate.set_subscribed(false);
      break;
    case BridgeCommand::DestroyWindow:
      destroy_window_soon(state);
      break;
    case BridgeCommand::TakeDroppedFiles:
      reply_with(reply, dropped_files_value(js, state));
      // Returns at once, because the null reply after the switch would answer the same message
      // twice.
      return TRUE;
    case BridgeCommand::NotifyUnread: {
      auto notice = requested_notice(message);
      if (!notice) {
        webkit_script_message_reply_return_error_message(reply, "bad notice");
        return TRUE;
      }
      show_unread_notice(state, *notice);
      break;
    }
  }
  reply_with(reply, jsc_value_new_null(js));
  return TRUE;
}

// One question to the page; a question given up on (time-out, window gone) ignores its answer.
struct CloseQuestion {
  HostState* state;
  // A reference of its own: on_close_answer must still be able to see the cancellation after the
  // state has dropped its reference.
  GCancellable* cancellable;
};

// Forgets the open question without cancelling it. Without one this does nothing, as a zero timer
// id and a null cancellable are skipped.
void stop_asking(HostState& state) {
  if (state.close_timeout != 0) g_source_remove(state.close_timeout);
  state.close_timeout = 0;
  g_clear_object(&state.close_question);
}

// Also runs for a cancelled question, and is the place where the CloseQuestion is freed.
void on_close_answer(GObject* view, GAsyncResult* result, gpointer data) {
  auto* question = static_cast<CloseQuestion*>(data);
  GError* error = nullptr;
  auto* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error != nullptr) g_error_free(error);
  // Has to be read before the cancellable is released on the next lines.
  bool abandoned = g_cancellable_is_cancelled(question->cancellable);
  auto& state = *question->state;
  g_object_unref(question->cancellable);
  delete question;
  // A late answer frees its value and leaves the state alone, since stop_asking would drop
  // whatever question the state holds by then.
  if (abandoned) {
    if (value != nullptr) g_object_unref(value);
    return;
  }
  stop_asking(state);
  // Stays true when the script failed or returned no object, so a page that cannot answer does not
  // hold the window open.
  bool destroy = true;
  if (value != nullptr && jsc_value_is_object(value)) {
    auto* prevented = jsc_value_object_get_property(value, "prevented");
    destroy = state.close_gate.answered(jsc_value_to_boolean(prevented));
    g_object_unref(prevented);
  } else {
    state.close_gate.unanswered();
  }
  if (value != nullptr) g_object_unref(value);
  if (destroy) destroy_window_soon(state);
}

gboolean on_close_timeout(gpointer data) {
  auto& state = *static_cast<HostState*>(data);
  // Returning G_SOURCE_REMOVE ends this source. With the id cleared first, stop_asking does not
  // try to remove it as well.
  state.close_timeout = 0;
  abandon_close_question(state);
  state.close_gate.unanswered();
  destroy_window_soon(state);
  return G_SOURCE_REMOVE;
}

}  // namespace

void abandon_close_question(HostState& state) {
  // Cancelling comes first: it marks the question as given up for on_close_answer, and stop_asking
  // then clears the pointer needed to do it.
  if (state.close_question != nullptr) g_cancellable_cancel(state.close_question);
  stop_asking(state);
}

WebKitUserContentManager* create_bridge(HostState& state) {
  auto* manager = webkit_user_content_manager_new();
  // The name "talvero" must be the same here, in the signal detail below and in the script's
  // messageHandlers lookup, or messages do not arrive.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "talvero",
                                                                         nullptr);
  // The signal keeps a bare pointer to state, so state has to outlive the messages of this
  // manager.
  g_signal_connect(manager, "script-message-with-reply-received::talvero",
                   G_CALLBACK(on_bridge_message), &state);
  auto allowed = std::string(kPrivateOrigin) + "/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  auto* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  return manager;
}

gboolean on_close_requested(GtkWidget*, GdkEvent*, gpointer data) {
  auto& state = *static_cast<HostState*>(data);
  switch (state.close_gate.request()) {
    case CloseRequestGate::Decision::CloseNow:
      return FALSE;
    case CloseRequestGate::Decision::Ignore:
      return TRUE;
    case CloseRequestGate::Decision::AskPage:
      break;
  }
  // Reached only when the gate says to ask. The state and the question each hold a reference to
  // the cancellable, and each releases its own.
  state.close_question = g_cancellable_new();
  auto* question = new CloseQuestion{&state, G_CANCELLABLE(g_object_ref(state.close_question))};
  webkit_web_view_call_async_javascript_function(
      state.view, "return await window.__talveroCloseRequested();", -1, nullptr, nullptr, nullptr,
      question->cancellable, on_close_answer, question);
  // Answer and timer race: an answer within 3 seconds removes the timer, otherwise the timer
  // cancels the question and the window goes.
  state.close_timeout = g_timeout_add_seconds(kCloseAnswerSeconds, on_close_timeout, &state);
  return TRUE;
}

}  // namespace talvero::webkitgtk
