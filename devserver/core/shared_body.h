// An answer's bytes made once and sent to many requests, with the forms derived from them (the
// compressed ones of the wire) each made at most once, by the first request that needs it.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace talvero {

class SharedBody {
 public:
  explicit SharedBody(std::string bytes) : bytes_(std::move(bytes)) {}
  SharedBody(const SharedBody&) = delete;
  SharedBody& operator=(const SharedBody&) = delete;

  const std::string& bytes() const { return bytes_; }

  // The form called `name`, made from the bytes by `make` when first asked for. Requests that
  // ask meanwhile wait for it rather than make it again.
  const std::string& form(std::string_view name,
                          const std::function<std::string(std::string_view)>& make) const {
    std::lock_guard lock(m_);
    auto it = forms_.find(name);
    if (it == forms_.end()) it = forms_.emplace(std::string(name), make(bytes_)).first;
    return it->second;  // map nodes stay put as other forms are added
  }

 private:
  const std::string bytes_;
  mutable std::mutex m_;
  mutable std::map<std::string, std::string, std::less<>> forms_;
};

}  // namespace talvero
