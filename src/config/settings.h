// The global settings (set through option letters) and the program's flags.
#pragma once
#include <array>
#include <cstdint>

namespace config {

constexpr std::size_t kDumpNameSize = 64;  // O_BetaDump, terminator included
constexpr std::size_t kPromptSize = 16;    // O_Prompt, terminator included

// ---- Settings set by options ---------------------------------------------
extern int8_t O_DbgLvl;      // message threshold (-D); 2 = INFO
extern int8_t O_InterLeave;  // interleave minus one, 0..7 (-i)
extern int8_t O_MediaType;   // 0 raw dump, 1 AnaDisk dump (-M)
extern std::array<char, kDumpNameSize> O_BetaDump;  // dump file to mount (-F)
extern int8_t O_ConverType;  // cp conversion method 0..4 (-C)
extern int8_t O_DataChar;    // variable letter of the next array (-d)
extern int8_t O_DataType;    // 1 numeric, 2 character, 3 analyse (-#, -$)
extern uint8_t O_odTrk;      // track that od dumps (-t)
extern std::array<char, kPromptSize> O_Prompt;  // shell prompt (-p)
extern uint8_t _LNG_;  // long listing (-l)
extern uint8_t _SEF_;  // take erased files too (-u)
extern uint8_t _FSL_;  // force sector file size on length errors (-s)
extern uint8_t _FDC_;  // same variable letter for all arrays (-f)
extern uint8_t _SMS_;  // random seek instead of sequential reading (-S)
extern uint8_t _ASC_;  // od in ASCII (-c)

// ---- Flags the program keeps for itself ------------------------------------
extern uint8_t _FIL_;  // interleave fixed by -i: no detection
extern uint8_t _MTG_;  // -M given by some source: no guessing of the dump kind
extern uint8_t _FFL_;  // FileList came from a list file and must be released
extern uint8_t _TF2_;  // tape-image method in force for the current cp
extern uint8_t _CAL_;  // 1 until the shell starts
extern uint8_t _BFO_;  // the dump file is open
extern uint8_t _FPC_;  // the shell's PendCall must be released

}  // namespace config
