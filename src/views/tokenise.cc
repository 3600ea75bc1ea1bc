#include "views/tokenise.h"

namespace views {

bool LooksLikeBasicText(const uint8_t*, std::size_t) { return false; }

bool TokeniseBasic(const uint8_t*, std::size_t, BasicText&, std::string& error) {
  error = "BASIC text is not read yet";
  return false;
}

}  // namespace views
