#include "export/export.h"

namespace exports {

void MakeScl() {}

}  // namespace exports
