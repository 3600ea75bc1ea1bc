#include "export/export.h"

namespace exports {

void MakeTape() {}

}  // namespace exports
