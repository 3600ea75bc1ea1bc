// Today's file forms written from the catalogue: Hobeta files, one tape image, an SCL archive.
#pragma once

namespace exports {

void MakeHobeta();
void MakeTape();
void MakeScl();

}  // namespace exports
