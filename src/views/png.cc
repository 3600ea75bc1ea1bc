#include "views/views.h"

namespace views {

void MakePng() {}

}  // namespace views
