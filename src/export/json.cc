#include "export/json.h"

namespace exports {

void MakeJson() {}

}  // namespace exports
