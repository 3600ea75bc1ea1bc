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
// Sectors from..to of one track, each reported missing.
inline std::string MissingLines(const std::string& op, int cylinder, int side, int from, int to) {
  std::string s;
  for (int r = from; r <= to; ++r) s += MissingLine(op, cylinder, side, r);
  return s;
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
