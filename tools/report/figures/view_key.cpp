// A view's names in the page and in a served address.
#include "figures/view_key.h"

namespace vantrelo::report {

std::string ViewKey::name() const {
  return playlist_ ? std::to_string(*playlist_) : "all";
}

std::optional<std::string> ViewKey::query() const {
  if (!playlist_) return std::nullopt;
  return std::string(kQueryName) + "=" + std::to_string(*playlist_);
}

}  // namespace vantrelo::report
