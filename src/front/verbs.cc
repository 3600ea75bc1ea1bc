#include "front/verbs.h"

#include <cstring>

#include "check/check.h"
#include "diag/messages.h"
#include "export/export.h"
#include "export/json.h"
#include "image/convert.h"
#include "image/mount.h"
#include "views/views.h"
#include "writer/writer.h"

namespace front {

const Verb Verbs[] = {
    {"trd", Target::kFile, true, image::MakeTrd},
    {"cat", Target::kNone, true, views::MakeCat},
    {"png", Target::kDirectory, true, views::MakePng},
    {"hob", Target::kDirectory, true, exports::MakeHobeta},
    {"tap", Target::kFile, true, exports::MakeTape},
    {"scl", Target::kFile, true, exports::MakeScl},
    {"json", Target::kNone, true, exports::MakeJson},
    {"check", Target::kNone, true, check::MakeCheck},
    // Making and changing images: the image is the one named with -F, which
    // they open (and lock) themselves.
    {"new", Target::kNone, false, writer::MakeNew},
    {"put", Target::kNone, false, writer::MakePut},
    {"rm", Target::kNone, false, writer::MakeRm},
    {"ren", Target::kNone, false, writer::MakeRen},
    {"label", Target::kNone, false, writer::MakeLabel},
    {"pack", Target::kNone, false, writer::MakePack},
    {"boot", Target::kNone, false, writer::MakeBoot},
};
const int kVerbCount = sizeof Verbs / sizeof Verbs[0];

int8_t FindVerb(const char* word) {
  for (int i = 0; i < kVerbCount; ++i)
    if (std::strcmp(Verbs[i].word, word) == 0) return static_cast<int8_t>(kFirstVerb + i);
  return -1;
}

const Verb* VerbOf(int8_t OSCmd) {
  if (OSCmd < kFirstVerb || OSCmd >= kFirstVerb + kVerbCount) return nullptr;
  return &Verbs[OSCmd - kFirstVerb];
}

void RunVerb(int8_t OSCmd) {
  const Verb* verb = VerbOf(OSCmd);
  if (!verb) return;
  diag::Trace("RunVerb", "(char*)word=%s\n", verb->word);
  diag::CommandStatus = 0;
  // trd and check read every sector, and json holds check's findings; the
  // others read the catalogue and the files the file list selects.
  const bool whole = verb->run == image::MakeTrd || verb->run == check::MakeCheck || verb->run == exports::MakeJson;
  if (verb->mounts) image::MountDisk(whole ? image::Reach::kWhole : image::Reach::kFiles);
  verb->run();
  if (verb->mounts) image::UnMountDisk();
}

}  // namespace front
