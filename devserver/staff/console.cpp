/*
 * Runs one staff command against an App. run_command looks the first word up in the table from
 * commands(), checks the number of arguments and the option names, and hands the remaining words
 * to that command's handler. A handler with options splits them off with parse, one that takes a
 * phone resolves it to a customer, and the work then goes through the services in app.parts(), the
 * seed functions or a store on app.db(). Results go to `out`, refusals and progress to `err`, and
 * the handler's return value is the exit code: 0 done, 1 failed, 2 wrong usage.
 */
#include "staff/console.h"

#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "app/app_parts.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/stages.h"
#include "core/texts.h"
#include "core/validate.h"
#include "seed/big_account.h"
#include "seed/catalog_growth.h"
#include "seed/demo_history.h"
#include "service/attachment_check.h"
#include "store/accounts_store.h"
#include "store/catalog_store.h"
#include "store/orders_store.h"

namespace talvero::staff {
namespace {

// A file's bytes, or nullopt (said on `err`) when it is missing, a folder or unreadable.
std::optional<std::string> read_or_say(const std::string& path, std::ostream& err) {
  auto bytes = read_file(path);
  if (!bytes) err << "cannot read " << path << "\n";
  return bytes;
}

// One row of the command table. The synopsis is more than help text: run_command also searches it
// to decide which options the command accepts.
struct Command {
  std::string synopsis;
  // Counted over the words after the command name, before options are split off, so an option and
  // its value count as two. create_quote and write_notification count their positional arguments
  // again for this reason.
  size_t min_args;
  std::function<int(App&, const std::vector<std::string>&, std::ostream&, std::ostream&)> run;
};

int list_customers(App& app, const std::vector<std::string>&, std::ostream& out, std::ostream&) {
  store::AccountsStore accounts(app.db());
  auto all = accounts.all();
  for (auto& c : all)
    out << c.phone << "\t" << c.public_id << "\t" << c.display_name << "\t" << c.company << "\t"
        << c.email << "\n";
  out << all.size() << " customers\n";
  return 0;
}

int revoke_tokens(App& app, const std::vector<std::string>& a, std::ostream& out,
                  std::ostream& err) {
  // An empty result is reported as an unknown phone. A count, even zero, is a success.
  auto ended = app.parts().auth.revoke_all(a[0]);
  if (!ended) {
    err << "no customer with phone " << a[0] << "\n";
    return 1;
  }
  out << "revoked " << *ended << " sessions of " << a[0] << "\n";
  return 0;
}

// Shared by hide-pattern and show-pattern, which differ only in the flag. Setting a flag the
// pattern already has still succeeds, because the store reports whether a row matched, not whether
// its value changed.
int set_hidden(App& app, const std::string& pattern, bool hidden, std::ostream& out,
               std::ostream& err) {
  store::CatalogStore catalog(app.db());
  if (!app.db().write([&] { return catalog.set_hidden(pattern, hidden); })) {
    err << "no pattern with id or slug " << pattern << "\n";
    return 1;
  }
  out << (hidden ? "hid pattern " : "showed pattern ") << pattern << "\n";
  return 0;
}

// "--key value" options after the positional arguments.
struct Parsed {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

// Splits the words into positional arguments and options. For example, {"138", "hi", "--file",
// "a.png"} gives the positionals "138" and "hi" and the option file = "a.png". An option given
// twice keeps its last value.
Parsed parse(const std::vector<std::string>& args) {
  Parsed p;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option takes the next word as its value, whatever that word looks like, and the extra ++i
    // keeps the value out of the positionals. A "--" word at the very end has no value to take and
    // stays positional.
    if (args[i].starts_with("--") && i + 1 < args.size())
      p.options[args[i].substr(2)] = args[i + 1], ++i;
    else
      p.positional.push_back(args[i]);
  }
  return p;
}

// Looks a customer up by the key that phone_key makes of the typed number. A number that yields no
// key and a number nobody registered give the same message, already printed when nullopt comes
// back, so callers just return 1.
std::optional<store::Customer> customer_of(App& app, const std::string& phone, std::ostream& err) {
  auto key = phone_key(phone);
  auto customer = key ? store::AccountsStore(app.db()).by_phone(*key) : std::nullopt;
  if (!customer) err << "no customer with phone " << phone << "\n";
  return customer;
}

// Prints a failed Result and turns it into an exit code. Since success is 0, `if (report(r, err))
// return 1;` reads as "stop if it was refused", and the value may be used only after that check.
template <class T>
int report(const Result<T>& r, std::ostream& err) {
  if (r) return 0;
  err << "refused (" << r.failure().status << "): " << r.failure().message << "\n";
  return 1;
}

int reply(App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  auto p = parse(a);
  auto customer = customer_of(app, p.positional.at(0), err);
  if (!customer) return 1;
  // The text may be left out, for instance when only a file is sent. The empty string is passed
  // on, and staff_reply decides whether to take it.
  std::string text = p.positional.size() > 1 ? p.positional[1] : "";
  std::optional<service::Attachment> file;
  if (p.options.count("file")) {
    auto read = read_or_say(p.options["file"], err);
    if (!read) return 1;
    std::string data = std::move(*read);
    // Only the last part of the path goes with the attachment, so the folders of the staff machine
    // do not reach the conversation.
    std::string name = std::filesystem::path(p.options["file"]).filename().string();
    // The type comes from the bytes, not from the file's extension. An empty type means the
    // content was not recognised, and the command stops before anything is posted.
    file = service::Attachment{name, std::string(service::sniff_mime(data)), data};
    if (file->mime.empty()) {
      err << "only PNG, JPEG, WebP and PDF files can be attached\n";
      return 1;
    }
  }
  auto& conversations = app.parts().conversations;
  auto posted = conversations.staff_reply(*customer, text, file, now_ms());
  if (report(posted, err)) return 1;
  out << "replied in " << posted->conversation["id"].get<std::string>() << " as "
      << posted->message["id"].get<std::string>() << "; unread "
      << conversations.unread(customer->id) << "\n";
  return 0;
}

int list_orders(App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  auto customer = customer_of(app, a[0], err);
  if (!customer) return 1;
  // One page is listed, while the closing line prints the page's total, so that number can be
  // larger than the count of lines above it.
  auto page = store::OrdersStore(app.db()).page(customer->id, "all", {50, std::nullopt});
  for (auto& o : page.items) {
    // A stage code without a known stage is printed as it is stored, so the order still appears in
    // the list.
    const Stage* stage = stage_by_code(o.stage);
    out << o.public_id << "\t" << (stage ? stage->label : o.stage) << "\t" << iso_time(o.created_at)
        << "\n";
  }
  out << page.total << " orders\n";
  return 0;
}

// The stage is resolved before the order is touched: an unknown stage is a usage error (2), while
// a move that the orders service refuses is a failure (1).
int move_stage(App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  const Stage* stage = find_stage(a[1]);
  if (!stage) {
    err << "unknown stage " << a[1] << " (use 1-8, a code or the Chinese label)\n";
    return 2;
  }
  auto moved = app.parts().orders.move_to_stage(a[0], *stage);
  if (report(moved, err)) return 1;
  out << "order " << a[0] << " now " << stage->label << " (" << stage->code << ")\n";
  return 0;
}

int set_logistics(App& app, const std::vector<std::string>& a, std::ostream& out,
                  std::ostream& err) {
  // The tracking number is optional. Left out, it is handed to the service as an empty string, and
  // the printed line says so.
  std::string tracking = a.size() > 2 ? a[2] : "";
  auto set = app.parts().orders.set_logistics(a[0], a[1], tracking);
  if (report(set, err)) return 1;
  out << "order " << a[0] << " ships with " << a[1] << " "
      << (tracking.empty() ? "(no tracking number)" : tracking) << "\n";
  return 0;
}

int set_profile(App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  auto p = parse(a);
  auto customer = customer_of(app, p.positional.at(0), err);
  if (!customer) return 1;
  // The store writes company and e-mail together, so an option that was not given must carry over
  // the customer's current value or it would be wiped. An option given as an empty string does
  // clear its field.
  std::string company = p.options.count("company") ? p.options["company"] : customer->company;
  std::string email = p.options.count("email") ? p.options["email"] : customer->email;
  store::AccountsStore accounts(app.db());
  app.db().write([&] { accounts.set_profile(customer->id, company, email); });
  out << "customer " << customer->phone << " company \"" << company << "\" e-mail \"" << email
      << "\"\n";
  return 0;
}

int create_quote(App& app, const std::vector<std::string>& a, std::ostream& out,
                 std::ostream& err) {
  auto p = parse(a);
  // The table's minimum also counts option words: `quote 138 --message hi` passes it with three,
  // yet has one positional. Without this second check, reading positional[1] would run past the
  // end.
  if (p.positional.size() < 2) return 2;
  auto customer = customer_of(app, p.positional[0], err);
  if (!customer) return 1;
  // Everything after the phone and the status is a pattern id; with none, the quote is created
  // with an empty product list.
  std::vector<std::string> products(p.positional.begin() + 2, p.positional.end());
  std::string message =
      p.options.count("message") ? p.options["message"] : std::string(text::kDefaultQuoteMessage);
  auto quote = app.parts().quotes.create(*customer, p.positional[1], products, message, now_ms());
  if (report(quote, err)) return 1;
  out << "quote " << (*quote)["id"].get<std::string>() << " for " << customer->phone << " is "
      << p.positional[1];
  // The order id is printed only when the created quote carries one.
  if (quote->contains("orderId")) out << " with order " << (*quote)["orderId"].get<std::string>();
  out << "\n";
  return 0;
}

int write_notification(App& app, const std::vector<std::string>& a, std::ostream& out,
                       std::ostream& err) {
  auto p = parse(a);
  if (p.positional.size() < 3) return 2;
  auto customer = customer_of(app, p.positional[0], err);
  if (!customer) return 1;
  // Stays empty without --order, which keeps "no order" apart from an order id that is an empty
  // string.
  std::optional<std::string> order;
  if (p.options.count("order")) order = p.options["order"];
  app.parts().notifications.write(customer->id, p.positional[1], p.positional[2], order);
  out << "notified " << customer->phone << ": " << p.positional[1] << "\n";
  return 0;
}

// The customer a seeding command fills: created with --pin when absent, given a company and an
// e-mail when it has none (orders and quotes show them).
std::optional<store::Customer> seeded_customer(App& app, const std::vector<std::string>& a,
                                               std::ostream& err) {
  auto p = parse(a);
  auto key = phone_key(p.positional.at(0));
  store::AccountsStore accounts(app.db());
  // Registration runs only for a usable number that has no account yet and comes with --pin. For
  // an existing customer the PIN is ignored, so seeding does not change how they sign in. An
  // unusable number falls through to customer_of, which reports it.
  if (key && !accounts.by_phone(*key) && p.options.count("pin")) {
    auto token = app.parts().auth.register_customer(p.positional[0], p.options["pin"], "");
    if (report(token, err)) return std::nullopt;
  }
  auto customer = customer_of(app, p.positional[0], err);
  if (!customer) {
    err << "register the account first, or pass --pin to create it\n";
    return std::nullopt;
  }
  if (customer->company.empty()) {
    app.db().write([&] {
      accounts.set_profile(customer->id, "Talvero Demo Interiors Ltd.", "buyer@demo.example");
    });
    // Read again because the copy in hand still has the empty company, and the seeding functions
    // are given this object.
    customer = accounts.by_phone(customer->phone);
  }
  return customer;
}

// seeded_customer has already said what went wrong when it returns nothing, so the command just
// stops before any history is made.
int demo(App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  auto customer = seeded_customer(app, a, err);
  if (!customer) return 1;
  auto s = seed::fill_demo_history(app, *customer);
  out << "demo history for " << customer->phone << ": " << s.orders << " orders, " << s.quotes
      << " quotes, " << s.messages << " messages, " << s.favorites << " favorites, " << s.views
      << " views\n";
  return 0;
}

int big_account(App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  auto customer = seeded_customer(app, a, err);
  if (!customer) return 1;
  auto s = seed::fill_big_account(app, *customer);
  out << "big account " << customer->phone << ": " << s.orders << " orders, " << s.notifications
      << " notifications, " << s.quotes << " quotes\n";
  return 0;
}

int grow(App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  size_t n = 0;
  auto [end, ec] = std::from_chars(a[0].data(), a[0].data() + a[0].size(), n);
  // The whole word must be a number from 1 to 1000000. "12x" parses as 12 but leaves `end` before
  // the last character, "-5" fails because size_t takes no sign, and a number too large for size_t
  // sets `ec`.
  if (ec != std::errc() || end != a[0].data() + a[0].size() || n == 0 || n > 1'000'000) {
    err << "grow-catalog takes a count from 1 to 1000000\n";
    return 2;
  }
  // Progress goes to `err`, so `out` carries just the final line and can be piped or compared.
  seed::grow_catalog(app.db(), app.blobs(), n, [&](size_t made, size_t total) {
    err << "made the pictures of " << made << " of " << total << " patterns\n";
  });
  out << "added " << n << " generated patterns; the catalogue holds "
      << store::CatalogStore(app.db()).pattern_count() << "\n";
  return 0;
}

// Brings the visual search index up to date, saying how far it is: describing pictures new to it
// takes about 30 ms each, an hour for a catalogue grown by 100,000, and a vocabulary trained
// again has every picture summarised anew.
size_t refresh_index(App& app, std::ostream& err) {
  using Step = service::RecognitionService::Step;
  // The refresh runs on this thread, so the callback may hold `err` by reference. Summarising can
  // cover pictures that are already indexed, which is why that step does not say "new". std::endl
  // flushes each line so that a long step shows its progress as it goes.
  return app.parts().recognition.refresh([&](Step step, size_t done, size_t total) {
    const char* verb = step == Step::kDescribing  ? "described "
                       : step == Step::kEmbedding ? "embedded "
                                                  : "indexed ";
    err << verb << done << " of " << total
        << (step == Step::kSummarising ? " pictures" : " new pictures") << " for visual search"
        << std::endl;
  });
}

int import(App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  auto p = parse(a);
  // A path that does not exist is not a directory either, so a missing folder and a plain file get
  // the same usage message.
  if (p.positional.size() != 1 || !std::filesystem::is_directory(p.positional[0])) {
    err << "import-patterns takes a folder of PNG, JPEG or WebP pictures\n";
    return 2;
  }
  // Without --series, operator[] creates the entry and passes an empty string, leaving the choice
  // of series to import_patterns.
  auto done = seed::import_patterns(app.db(), app.blobs(), p.positional[0], p.options["series"]);
  size_t added = 0;
  // An empty id marks a file that was not imported. Its reason goes to `err`, so `out` lists only
  // files that became patterns. Skipped files do not change the exit code.
  for (auto& o : done) {
    if (o.id.empty())
      err << o.file << ": skipped, " << o.note << "\n";
    else
      out << o.file << "\t" << o.id << "\n", ++added;
  }
  // The count covers the whole index, not just this import: adding 3 patterns to a catalogue with
  // 1200 indexed records can print "imported 3 patterns; 1203 records indexed".
  size_t indexed = refresh_index(app, err);
  out << "imported " << added << (added == 1 ? " pattern; " : " patterns; ") << indexed
      << (indexed == 1 ? " record" : " records") << " indexed for visual search\n";
  return 0;
}

int search(App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  auto p = parse(a);
  std::string mode = p.options.count("mode") ? p.options["mode"] : "auto";
  // The mode is checked here because the conversion below treats anything other than "auto" as
  // whole.
  if (p.positional.size() != 1 || (mode != "auto" && mode != "whole")) {
    err << "search takes a photo and --mode auto or whole\n";
    return 2;
  }
  auto read = read_or_say(p.positional[0], err);
  if (!read) return 1;
  std::string bytes = std::move(*read);
  service::SearchInput input{std::string(service::sniff_mime(bytes)),
                             bytes,
                             mode == "auto" ? recognition::Mode::kAuto : recognition::Mode::kWhole,
                             {}};
  // Done before searching so that the answer reflects the current catalogue. Otherwise the search
  // could be answered from an older index, or have to wait for the first one.
  refresh_index(app, err);
  // "staff" is the key of the per-client queue, so searches from this command count together and
  // apart from those under other keys.
  auto answer = app.parts().recognition.search(std::move(input), "staff");
  if (report(answer, err)) return 1;
  for (size_t i = 0; i < answer->regions.size(); ++i) {
    auto& r = answer->regions[i];
    out << "region " << i + 1 << " [" << r.box.x << ", " << r.box.y << ", " << r.box.width << ", "
        << r.box.height << "]\n";
    // `variants` includes the candidate's own record, so the number shown is one less: a picture
    // shared by four records prints "+3 variants".
    for (auto& c : r.candidates)
      out << "  " << c.similarity << "\t" << c.ref.code << "\t" << c.ref.series << "\t" << c.ref.id
          << (c.variants.size() > 1 ? "\t+" + std::to_string(c.variants.size() - 1) + " variants"
                                    : "")
          << "\n";
  }
  out << answer->regions.size() << (answer->regions.size() == 1 ? " region in " : " regions in ")
      << answer->elapsed_ms << " ms\n";
  return 0;
}

// The table is built on the first call and shared after that. An option must appear in the
// synopsis as "[--name VALUE]", with the bracket before it and a space after the name, or
// run_command rejects it. The minimum must cover the words a handler reads by index without
// checking.
const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> kCommands{
      {"customers", {"customers", 0, list_customers}},
      {"revoke-tokens", {"revoke-tokens <phone>", 1, revoke_tokens}},
      {"hide-pattern",
       {"hide-pattern <pattern id or slug>", 1,
        [](App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
          return set_hidden(app, a[0], true, out, err);
        }}},
      {"show-pattern",
       {"show-pattern <pattern id or slug>", 1,
        [](App& app, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
          return set_hidden(app, a[0], false, out, err);
        }}},
      {"orders", {"orders <phone>", 1, list_orders}},
      {"reply", {"reply <phone> <text> [--file PATH]", 1, reply}},
      {"stage", {"stage <order id> <stage: 1-8, code or label>", 2, move_stage}},
      {"logistics", {"logistics <order id> <carrier> [tracking number]", 2, set_logistics}},
      {"profile", {"profile <phone> [--company NAME] [--email ADDRESS]", 1, set_profile}},
      {"quote",
       {"quote <phone> <draft|in_review|quoted|accepted|rejected|cancelled> [pattern ids] "
        "[--message TEXT]",
        2, create_quote}},
      {"notify", {"notify <phone> <title> <body> [--order ORDER_ID]", 3, write_notification}},
      {"demo", {"demo <phone> [--pin PIN]", 1, demo}},
      {"big-account", {"big-account <phone> [--pin PIN]", 1, big_account}},
      {"grow-catalog", {"grow-catalog <count>", 1, grow}},
      {"import-patterns", {"import-patterns <folder> [--series KEY]", 1, import}},
      {"search", {"search <photo> [--mode auto|whole]", 1, search}},
  };
  return kCommands;
}

}  // namespace

// The commands are listed in alphabetical order, because that is how the map iterates, not in the
// order of the table.
std::string usage() {
  std::string text = "usage: talvero-core-dev staff [--data-dir DIR] <command> [args]\ncommands:\n";
  for (auto& [name, c] : commands()) text += "  " + c.synopsis + "\n";
  return text;
}

int run_command(App& app, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err) {
  // With no arguments the lookup yields end(), and the test below stops there. That matters
  // because args.size() - 1 would wrap round to a huge number for an empty list.
  auto it = args.empty() ? commands().end() : commands().find(args[0]);
  if (it == commands().end() || args.size() - 1 < it->second.min_args) {
    err << usage();
    return 2;
  }
  // The command name is dropped, so a[0] in a handler is the first real argument.
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // A mistyped option would otherwise be dropped: an import under the default series, say.
  for (auto& [key, value] : parse(rest).options)
    if (it->second.synopsis.find("[--" + key + " ") == std::string::npos) {
      // The name is searched for with "[--" before it and a space after it, so a shortened --fil
      // does not pass for --file.
      err << "unknown option --" << key << "\nusage: " << it->second.synopsis << "\n";
      return 2;
    }
  return it->second.run(app, rest, out, err);
}

}  // namespace talvero::staff
