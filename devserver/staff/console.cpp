#include "staff/console.h"

#include <functional>
#include <map>

#include "app/app_parts.h"
#include "store/accounts_store.h"
#include "store/catalog_store.h"

namespace talvero::staff {
namespace {

struct Command {
  std::string synopsis;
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
  auto ended = app.parts().auth.revoke_all(a[0]);
  if (!ended) {
    err << "no customer with phone " << a[0] << "\n";
    return 1;
  }
  out << "revoked " << *ended << " sessions of " << a[0] << "\n";
  return 0;
}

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
  };
  return kCommands;
}

}  // namespace

std::string usage() {
  std::string text = "usage: talvero-core-dev staff [--data-dir DIR] <command> [args]\ncommands:\n";
  for (auto& [name, c] : commands()) text += "  " + c.synopsis + "\n";
  return text;
}

int run_command(App& app, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err) {
  auto it = args.empty() ? commands().end() : commands().find(args[0]);
  if (it == commands().end() || args.size() - 1 < it->second.min_args) {
    err << usage();
    return 2;
  }
  return it->second.run(app, std::vector<std::string>(args.begin() + 1, args.end()), out, err);
}

}  // namespace talvero::staff
