#include "check/check.h"

namespace check {

void MakeCheck() {}

}  // namespace check
