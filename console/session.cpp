#include "console/session.h"

#include <algorithm>

#include "common/settings/language_table.h"

namespace sn::console {

const std::string& Session::Text(int index) const {
  static const std::vector<std::string> kBuiltIn = [] {
    std::vector<std::string> texts;
    for (std::string_view t : BuiltInRussianTexts()) texts.emplace_back(t);
    return texts;
  }();
  static const std::string kEmpty;
  const auto& texts = currentTexts.size() == kLanguageTextCount ? currentTexts : kBuiltIn;
  return index >= 0 && index < static_cast<int>(texts.size()) ? texts[index] : kEmpty;
}

void Session::WipePassword() {
  // volatile keeps the compiler from dropping stores to a string about to be cleared.
  volatile char* p = loginPassword.data();
  for (size_t i = 0; i < loginPassword.size(); ++i) p[i] = 0;
  loginPassword.clear();
  loginPassword.shrink_to_fit();
}

}  // namespace sn::console
