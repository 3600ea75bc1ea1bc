// Views of a file's content: its text form and, for screens, a picture.
#pragma once

namespace views {

void MakeCat();
void MakePng();

}  // namespace views
