#include "export/export.h"

namespace exports {

void MakeHobeta() {}

}  // namespace exports
