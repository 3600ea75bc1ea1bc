// Rules shared by every new form that takes files off the disk (cat, png,
// hob, tap, scl, json, check): how much of the file in hand is its content,
// whether it was read whole, and how host files are named and created.
//
// Typical use inside an exports::ForEachFile visit:
//   if (!exports::ReadWhole("MakeX")) ...;            // damaged: still written, status 6
//   std::size_t n = exports::ExactLength("MakeX");    // bytes of File.data to carry
//   std::FILE* f = exports::OpenTarget(base, "MakeX"); // base from HostName / HobetaName
//   ... write ...
//   exports::CloseTarget(f, "MakeX");                  // one message per file written
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogue/entry.h"
#include "config/sources.h"

namespace exports {

constexpr int kMsgErasedLeftOut = 88;  // catalogue name, host name

// ---- Exact length -----------------------------------------------------------
constexpr std::size_t kBasicTrailer = 4;  // 80h AAh and the autostart line behind a program

// Bytes of File that are its content: the catalogue's length (BASIC: program
// and variables, the start word; any other type: the length word). Where that
// length does not fit the sectors allocated (longer than they hold, or whole
// sectors allocated beyond it, as behind a loader or in a part of a multi-part
// file stored with length 0), every allocated byte is kept and one warning
// says so. Never more than File.allocated.
std::size_t ExactLength(const char* operation);
// True when File was read whole. Otherwise reports it once (sectors beyond the
// image, or sectors that failed their check), fills what could not be read
// with zeros and raises the exit status to diag::kStatusIncomplete.
bool ReadWhole(const char* operation);
// The autostart line stored behind a BASIC program of File, or
// kNoAutostart when the trailer is missing or out of the sectors read.
constexpr uint16_t kNoAutostart = 0x8000;
uint16_t AutostartLine();

// ---- Host names ---------------------------------------------------------------
constexpr std::size_t kHostNameSize = 2 * catalogue::kShownNameSize;  // base names, terminator included
constexpr std::size_t kTargetSize = config::kTgtDirSize + kHostNameSize;
extern std::array<char, kTargetSize> Target;  // the host file last opened by OpenTarget

// Replaces in place every byte a host name cannot safely hold (separators,
// control bytes, bytes above 7Eh and the characters DOS forbids) with '_'.
void MakeSafe(char* name);
// File's name.ext as TR-DOS shows it, made safe ("noname" for an empty name;
// a leading '.' or '-' becomes '_'). Returns the length of the name part.
std::size_t HostName(char* out);
// File's Hobeta name: the name made safe, ".$" and the type letter. Returns
// the length of the name part.
std::size_t HobetaName(char* out);
// Opens a new file for TgtDir + base, never replacing a file: when the name is
// taken (a dangling link too) the last character of its name part (the first
// nameLen characters of base) becomes '0'..'9' in turn, as cp does, and when all ten are taken too the file keeps a unique name
// "vemoXXXXXX". The bytes go to a temporary file beside the target, which
// takes the name only when closed complete (CloseTarget). Null (message, exit
// status diag::kStatusIncomplete) when nothing could be created.
// suffix, when given, follows base and stays as it is (png keeps ".png").
std::FILE* OpenTarget(const char* base, std::size_t nameLen, const char* operation, const char* suffix = "");
// The single target file of tap, scl and the like (TgtFile): an existing one
// is refused with a fatal message before anything is written; null (message,
// exit status raised) when it cannot be created.
void RefuseExistingTarget(const char* operation);
std::FILE* OpenTargetFile(const char* operation);
// Closes a file opened above and removes it: it never takes its name.
void AbandonTarget(std::FILE* file);
// Writes count bytes to a file opened above; after a failed write (one
// message) nothing more is written to it and false is returned.
bool WriteTarget(std::FILE* file, const uint8_t* bytes, std::size_t count, const char* operation);
// The selection came out empty: one error, exit status
// diag::kStatusIncomplete. With names or patterns given it names them all
// ("No BetaDisk file matches 'x*'"), without any it says that no file was
// selected; target, when not null, is the host file or directory left
// unwritten. Every command word that takes names calls this when it found
// none to work on (json and check only when names were given).
void NothingSelected(const char* target, const char* operation);
// Flushes and closes a file opened above and gives it its name. On success: the message that names
// what was written (what: a catalogue name, or a count of files), true. On a
// failed write: an error message, exit status raised, the file removed, false.
bool CloseTarget(std::FILE* file, const char* what, const char* operation);
// Checks that the text written to standard output reached it (flush and
// close included); otherwise one error message and the exit status
// diag::kStatusIncomplete. False when it failed.
bool StandardOutputWritten(const char* operation);
// Counts for the message of a target file that takes several catalogue files.
bool CloseTargetFile(std::FILE* file, unsigned files, const char* operation);

}  // namespace exports
