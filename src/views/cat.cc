#include "views/views.h"

namespace views {

void MakeCat() {}

}  // namespace views
