#include "image/formats.h"

namespace image {

// Strong checks first; Hobeta, whose header is the weakest evidence, last.
const ContainerFormat Formats[] = {
    {"SCL", ProbeScl, DecodeScl},
    {"UDI", ProbeUdi, DecodeUdi},
    {"FDI", ProbeFdi, DecodeFdi},
    {"TD0", ProbeTd0, DecodeTd0},
    {"DSK", ProbeDsk, DecodeDsk},
    {"Hobeta", ProbeHobeta, DecodeHobeta},
};
const int kFormatCount = sizeof Formats / sizeof Formats[0];

}  // namespace image
