// Numbers of the writer's messages in the message table.
#pragma once

namespace writer {

constexpr int kMsgCannotMount = 10;  // image (the classic table's "Unable to mount")
constexpr int kMsgNotChangeable = 150;  // image, what it is
constexpr int kMsgAdded = 151;          // file, sectors, host file, image
constexpr int kMsgExists = 152;         // file, image
constexpr int kMsgNoRoom = 153;         // file, sectors, image, free
constexpr int kMsgCatalogueFull = 154;  // file, image
constexpr int kMsgTooLong = 155;        // file, sectors
constexpr int kMsgNotTaken = 156;       // host file, why
constexpr int kMsgErased = 157;         // file, image
constexpr int kMsgNoMatch = 158;        // image, pattern
constexpr int kMsgRenamed = 159;        // old, new, image
constexpr int kMsgLabelled = 160;       // image, label
constexpr int kMsgPacked = 161;         // image, erased entries removed, free sectors
constexpr int kMsgMade = 162;           // what, image
constexpr int kMsgDamaged = 163;        // image, damage findings
constexpr int kMsgWaiting = 164;        // image
constexpr int kMsgLocked = 165;         // image
constexpr int kMsgUnchanged = 166;      // image
constexpr int kMsgWriteFailed = 167;    // image, why
constexpr int kMsgBadWord = 168;        // word, why
constexpr int kMsgBootAdded = 169;      // boot file, program, image
constexpr int kMsgNoProgram = 170;      // image, detail
constexpr int kMsgNoLabel = 171;        // image
constexpr int kMsgNameTaken = 172;      // new name, image, old name
constexpr int kMsgCreateFailed = 173;   // image, why
constexpr int kMsgAmbiguous = 174;      // word, count, image
constexpr int kMsgNeedWords = 175;      // command, what

}  // namespace writer
