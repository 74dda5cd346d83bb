// HDMV navigation commands: the 12-byte command encoder and the movie-object programs of a
// described disc (first play, the top-menu dispatcher, one object per menu and per title), with
// the two commands of each menu-button action.
#pragma once

#include "api/HdErrors.h"
#include "support/HdMem.h"

#include <cstdint>

struct BdProjectContext;
struct BdRecord;
struct BdButtonRecord;

inline constexpr HdResult kBdErrUnknownCommand = HdCode403(5);
inline constexpr uint32_t kHdmvCommandSize = 12;

enum HdmvCommandKind : uint32_t {
    kHdmvNop = 0,
    kHdmvJumpTitle1 = 1,
    kHdmvJumpTitle = 2,
    kHdmvGoto = 3,
    kHdmvCallObject = 4,
    kHdmvJumpObject = 5,
    kHdmvBreak = 6,
    kHdmvJumpObjectReg = 7,
    kHdmvJumpTitleReg = 8,
    kHdmvMoveImm = 16,
    kHdmvPlayPl = 17,
    kHdmvPlayPlMarkReg1 = 18,
    kHdmvResume = 19,
    kHdmvSetButtonPage = 20,
    kHdmvLinkPlayItem = 21,
    kHdmvPlayPlMark = 22,
    kHdmvMovePsr = 23,
    kHdmvCompareEq = 24,
    kHdmvMoveReg = 25,
    kHdmvSetAudio = 26,
    kHdmvSetAudioReg = 27,
    kHdmvCompareLt = 28,
    kHdmvSubImm = 29,
};

// General-purpose registers of the generated programs.
inline constexpr uint32_t kHdmvRegChapter = 1;
inline constexpr uint32_t kHdmvRegFromButton = 2;
inline constexpr uint32_t kHdmvRegContinue = 3;
inline constexpr uint32_t kHdmvRegAudio = 4;
inline constexpr uint32_t kHdmvRegScratch = 4095;

// out receives 12 bytes (zeroed first; left zero for an unknown kind).
HdResult EncodeNavCommand(uint32_t kind, uint32_t a, uint32_t b, uint8_t out[kHdmvCommandSize]);
HdResult AppendNavCommand(HdMemBlock* buffer, uint32_t kind, uint32_t a, uint32_t b);

// The movie-object programs. menuCount is the number of menus the disc carries (0 on AVCHD,
// whose menus are not written).
HdResult BuildFirstPlayObject(HdMemBlock* buffer, const BdProjectContext* project, uint32_t menuCount);
HdResult BuildTopMenuObject(HdMemBlock* buffer, const BdProjectContext* project, uint32_t menuCount);
// menuIndex 0-based.
HdResult BuildMenuObject(HdMemBlock* buffer, const BdProjectContext* project, uint32_t menuIndex,
                         uint32_t menuCount);
// clipNumber 1-based.
HdResult BuildTitleObject(HdMemBlock* buffer, const BdProjectContext* project, uint32_t clipNumber,
                          uint32_t menuCount);
// Every object in object order: first play, top menu, menus, titles. *objectCount (optional)
// receives menuCount + C + 2.
HdResult BuildMovieObjects(HdMemBlock* buffer, const BdProjectContext* project, uint32_t menuCount,
                           uint32_t* objectCount);

// The two commands of a button (2 × 12 bytes).
HdResult EncodeButtonCommands(const BdButtonRecord& button, uint8_t out[2 * kHdmvCommandSize]);
