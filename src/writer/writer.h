// The command words that make and change images: new, put, rm, ren, label,
// pack and boot. The image is the one named with -F; it changes whole or not
// at all (written beside, renamed over), under a lock against other changers.
//
// Settings are words of the form key=value among the command's words (the
// option letters are all taken, and a setting for one raw file belongs next to
// it): tracks=80|40, sides=2|1 and label=TEXT for new; name=NAME.T and
// start=N for the next host file of put (taken as raw bytes), pick=PATTERN
// for the next archive or disk of put (only the files it selects); replace=yes for
// put and boot (an existing name and type is erased first); force=yes changes
// an image that check finds damaged. A host file whose name looks like a
// setting is named with a directory: ./name=x.
#pragma once

namespace writer {

void MakeNew();
void MakePut();
void MakeRm();
void MakeRen();
void MakeLabel();
void MakePack();
void MakeBoot();

}  // namespace writer
