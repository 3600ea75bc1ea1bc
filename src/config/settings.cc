/*
 * Defines the option settings with their defaults: debug level 2, AnaDisk dumps, conversion method
 * 1, array letter 'A', data type 3 (analyse) and the prompt "$ ". It also defines the program's
 * own flags, all 0 except _CAL_, which starts at 1.
 */
#include "config/settings.h"

namespace config {

// ---- Settings set by options ---------------------------------------------
int8_t O_DbgLvl = 2;
int8_t O_InterLeave = 0;
int8_t O_MediaType = 1;
std::array<char, kDumpNameSize> O_BetaDump = {};
int8_t O_ConverType = 1;
int8_t O_DataChar = 'A';
int8_t O_DataType = 3;
uint8_t O_odTrk = 0;
std::array<char, kPromptSize> O_Prompt = {'$', ' '};
uint8_t _LNG_ = 0;
uint8_t _SEF_ = 0;
uint8_t _FSL_ = 0;
uint8_t _FDC_ = 0;
uint8_t _SMS_ = 0;
uint8_t _ASC_ = 0;

// ---- Flags the program keeps for itself ------------------------------------
uint8_t _FIL_ = 0;
uint8_t _MTG_ = 0;
uint8_t _FFL_ = 0;
uint8_t _TF2_ = 0;
uint8_t _CAL_ = 1;
uint8_t _BFO_ = 0;
uint8_t _FPC_ = 0;

}  // namespace config
