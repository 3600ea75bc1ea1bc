// The catalogue of the mounted image as one JSON document.
#pragma once

namespace exports {

void MakeJson();

}  // namespace exports
