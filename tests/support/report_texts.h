// Reports that several tests expect exactly.
#pragma once

namespace kit {

// di on a disk with media descriptor 16h (80 tracks, double sided).
constexpr char kDiReport16h[] =
    "\n"
    "PHYSICAL DISK INFORMATION                 LOGICAL DISK INFORMATION\n"
    "-------------------------                 ------------------------\n"
    "Format....  80 tracks, double sided       Media descriptor................  16h\n"
    "Heads..........................   2       Total sectors................... 2560\n"
    "Cylinders......................  80       Bytes per sector................  256\n"
    "Starting head..................   0       First sector of directory.......    0\n"
    "Starting cylinder..............   0       Number of sectors on directory..   16\n"
    "Starting sector................   1       Maximum number of dir. entries..  128\n"
    "Ending head....................   1       First sector of data area.......   16\n"
    "Ending cylinder................  79\n"
    "Ending sector..................  16\n";

}  // namespace kit
