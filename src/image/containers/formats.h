// The container formats VEMO recognises by content, in the order they are tried.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/containers/container.h"

namespace image {

extern const ContainerFormat Formats[];  // tried in this order at mount
extern const int kFormatCount;

// Whether a file that begins with these bytes (at most kHeadBytes) and has
// this name can be a container at all: the signatures of the table's formats
// and the Hobeta checksum or name. Saves reading every raw dump whole.
constexpr std::size_t kHeadBytes = 17;
bool MaybeContainer(const uint8_t* head, std::size_t size, const char* name);

bool ProbeScl(const uint8_t* data, std::size_t size, const char* name);
void DecodeScl(const uint8_t* data, std::size_t size, const char* name);
bool ProbeUdi(const uint8_t* data, std::size_t size, const char* name);
void DecodeUdi(const uint8_t* data, std::size_t size, const char* name);
bool ProbeFdi(const uint8_t* data, std::size_t size, const char* name);
void DecodeFdi(const uint8_t* data, std::size_t size, const char* name);
bool ProbeTd0(const uint8_t* data, std::size_t size, const char* name);
void DecodeTd0(const uint8_t* data, std::size_t size, const char* name);
bool ProbeDsk(const uint8_t* data, std::size_t size, const char* name);
void DecodeDsk(const uint8_t* data, std::size_t size, const char* name);
bool ProbeHobeta(const uint8_t* data, std::size_t size, const char* name);
void DecodeHobeta(const uint8_t* data, std::size_t size, const char* name);

}  // namespace image
