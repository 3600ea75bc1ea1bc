// The command words added beside the seven classic ones: matched whole, run
// through the same options, file list and mounting as the classic commands.
#pragma once
#include <cstdint>

namespace front {

// What the last word of a command line names for a new command word.
enum class Target : uint8_t {
  kNone,       // no target word: every word after the options selects files
  kDirectory,  // an existing directory, kept in TgtDir as cp keeps it
  kFile,       // a host file to create, kept in TgtFile
};

struct Verb {
  const char* word;
  Target target;
  bool mounts;     // mount the dump before run, unmount after
  void (*run)();
};

constexpr int8_t kFirstVerb = 7;  // command index of the table's first entry
extern const Verb Verbs[];        // the new command words
extern const int kVerbCount;

// Command index of a new command word matched whole, or -1.
int8_t FindVerb(const char* word);
// The table entry of a command index, or null for the classic seven.
const Verb* VerbOf(int8_t OSCmd);
// Runs a new command; the dispatcher calls this for indices from kFirstVerb.
void RunVerb(int8_t OSCmd);

}  // namespace front
