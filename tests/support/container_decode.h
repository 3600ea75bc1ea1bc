// Runs one container reader directly on image bytes and captures what it
// decoded and what it said.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "diag/messages.h"
#include "disk_builder.h"
#include "image/containers/container.h"
#include "image/containers/formats.h"
#include "image/geometry.h"

namespace kit {

struct Decoded {
  bool taken = false;            // the probe accepted the bytes
  std::string kind;              // ContainerKind after decoding
  int cylinders = 0;
  int sides = 0;
  Bytes disk;                    // the logical sectors of the stored geometry
  std::vector<uint8_t> states;   // one SectorState a logical sector
  std::string said;              // the reader's own message lines
};

// The reader's lines of a stderr capture: those naming operation op.
inline std::string LinesOf(const std::string& err, const std::string& op) {
  std::string out;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(at, end - at);
    if (line.find(") " + op + ": ") != std::string::npos) out += line;
    at = end;
  }
  return out;
}

// The reports of damaged sectors and tracks as the decoded disk gives them.
inline std::string MissingLine(const std::string& op, int cylinder, int side, int r) {
  return "(ERROR) " + op + ": Track " + std::to_string(cylinder) + " side " + std::to_string(side) + " sector " +
         std::to_string(r) + " of 'disk.img' is missing; read as zeros\n";
}
inline std::string BadCrcLine(const std::string& op, int cylinder, int side, int r) {
  return "(ERROR) " + op + ": Track " + std::to_string(cylinder) + " side " + std::to_string(side) + " sector " +
         std::to_string(r) + " of 'disk.img' failed its data CRC; read as stored\n";
}
// Sectors from..to of one track reported missing: one line for the track
// (issue 17; it was a line for each sector).
inline std::string MissingLines(const std::string& op, int cylinder, int side, int from, int to) {
  if (from == to) return MissingLine(op, cylinder, side, from);
  return "(ERROR) " + op + ": Track " + std::to_string(cylinder) + " side " + std::to_string(side) +
         " of 'disk.img': sectors " + std::to_string(from) + "-" + std::to_string(to) +
         " are missing, read as zeros\n";
}
// One track's line when it holds more than one kind of damage (issue 17; it
// was a line for each sector): the missing run, then the failed sector.
inline std::string MissingAndBadLine(const std::string& op, int cylinder, int side, int from, int to, int bad) {
  return "(ERROR) " + op + ": Track " + std::to_string(cylinder) + " side " + std::to_string(side) +
         " of 'disk.img': sectors " + std::to_string(from) + "-" + std::to_string(to) +
         " are missing, read as zeros; sector " + std::to_string(bad) + " failed its data CRC, read as stored\n";
}
// A sector that failed its CRC and that the reader says more of.
inline std::string BadAndNotedLine(const std::string& op, int cylinder, int side, int r, const std::string& note) {
  return "(ERROR) " + op + ": Track " + std::to_string(cylinder) + " side " + std::to_string(side) +
         " of 'disk.img': sector " + std::to_string(r) + " failed its data CRC, read as stored; sector " +
         std::to_string(r) + ": " + note + "\n";
}
// A track whose every sector is of another size: none has a place.
inline std::string MissingAndIgnoredLine(const std::string& op, int cylinder, int side) {
  return "(ERROR) " + op + ": Track " + std::to_string(cylinder) + " side " + std::to_string(side) +
         " of 'disk.img': sectors 1-16 are missing, read as zeros; sectors of another size or number ignored\n";
}
// The closing line of an image with more than one damaged track.
inline std::string DamagedTracksLine(const std::string& op, int tracks, int missing, int bad) {
  return "(ERROR) " + op + ": " + std::to_string(tracks) + " tracks of 'disk.img' damaged: " + std::to_string(missing) +
         " sectors missing, " + std::to_string(bad) + " failed their data CRC\n";
}
inline std::string IgnoredLine(const std::string& op, int cylinder, int side) {
  return "(WARN ) " + op + ": Track " + std::to_string(cylinder) + " side " + std::to_string(side) +
         " of 'disk.img' holds sectors of another size or number; ignored\n";
}

inline const image::ContainerFormat& FormatNamed(const std::string& kind) {
  for (int i = 0; i < image::kFormatCount; ++i)
    if (kind == image::Formats[i].kind) return image::Formats[i];
  throw std::runtime_error("no format " + kind);
}

// Probes with the named reader and, when it accepts, decodes; op names the
// reader in its messages.
// With quiet set the messages go nowhere (faster when a test decodes thousands
// of images and looks only at the sectors).
inline Decoded DecodeAs(const std::string& format, const std::string& op, const Bytes& image,
                        const char* name = "disk.img", bool quiet = false) {
  const image::ContainerFormat& f = FormatNamed(format);
  Decoded d;
  const int8_t level = config::O_DbgLvl;
  image::BetaDump = name;  // the mounted file's name, as the damage reports give it
  if (quiet) config::O_DbgLvl = diag::kFatal;
  else testing::internal::CaptureStderr();
  try {
    d.taken = f.probe(image.data(), image.size(), name);
    if (d.taken) f.decode(image.data(), image.size(), name);
  } catch (...) {
    config::O_DbgLvl = level;
    if (!quiet) testing::internal::GetCapturedStderr();
    throw;
  }
  config::O_DbgLvl = level;
  if (!quiet) d.said = LinesOf(testing::internal::GetCapturedStderr(), op);
  if (!d.taken) return d;
  d.kind = image::ContainerKind ? image::ContainerKind : "";
  d.cylinders = image::StoredCylinders;
  d.sides = image::StoredSides;
  const std::size_t sectors = static_cast<std::size_t>(d.cylinders) * d.sides * kSectorsPerTrack;
  d.disk.assign(image::Disk.begin(), image::Disk.begin() + static_cast<long>(sectors * kSectorSize));
  d.states.assign(image::SectorStates.begin(), image::SectorStates.begin() + static_cast<long>(sectors));
  return d;
}

}  // namespace kit
