/*
 * Encodes HDMV navigation commands as 12-byte blocks and assembles them into a disc's movie
 * objects and the two commands behind each menu button. A symbolic command list passes through
 * AppendObject, which writes a header and then encodes each command from fixed head bytes and two
 * big-endian operands. The builders share one object order: first play is 0, the top menu 1, menus
 * start at 2 and titles follow the menus. The programs communicate through registers: a title or
 * button stores where to go or what to select, and a later program reads it.
 */
#include "bluray/HdmvCommands.h"
#include "support/HdBytes.h"

#include "bluray/BdProject.h"

#include <cstring>

namespace {

struct KindLayout {
    uint8_t head[4];
    bool known;
};

// Register and immediate forms of a jump differ only in the second head byte: 0x80 for
// kHdmvJumpObject, 0x00 for kHdmvJumpObjectReg. A kind missing here comes back with known false,
// so a new kind needs a case here and, unless its only operand is a, one in Operands.
KindLayout LayoutOf(uint32_t kind) {
    switch (kind) {
    case kHdmvNop:
        return {{0x00, 0x00, 0x00, 0x00}, true};
    case kHdmvJumpTitle1:
    case kHdmvJumpTitle:
        return {{0x21, 0x81, 0x00, 0x00}, true};
    case kHdmvGoto:
        return {{0x20, 0x81, 0x00, 0x00}, true};
    case kHdmvCallObject:
        return {{0x21, 0x82, 0x00, 0x00}, true};
    case kHdmvJumpObject:
        return {{0x21, 0x80, 0x00, 0x00}, true};
    case kHdmvBreak:
        return {{0x00, 0x02, 0x00, 0x00}, true};
    case kHdmvJumpObjectReg:
        return {{0x21, 0x00, 0x00, 0x00}, true};
    case kHdmvJumpTitleReg:
        return {{0x21, 0x01, 0x00, 0x00}, true};
    case kHdmvMoveImm:
        return {{0x50, 0x40, 0x00, 0x01}, true};
    case kHdmvPlayPl:
        return {{0x22, 0x80, 0x00, 0x00}, true};
    case kHdmvPlayPlMarkReg1:
        return {{0x42, 0x82, 0x00, 0x00}, true};
    case kHdmvResume:
        return {{0x01, 0x04, 0x00, 0x00}, true};
    case kHdmvSetButtonPage:
        return {{0x51, 0xC0, 0x00, 0x03}, true};
    case kHdmvLinkPlayItem:
        return {{0x22, 0x84, 0x00, 0x00}, true};
    case kHdmvPlayPlMark:
        return {{0x42, 0xC2, 0x00, 0x00}, true};
    case kHdmvMovePsr:
    case kHdmvMoveReg:
        return {{0x50, 0x00, 0x00, 0x01}, true};
    case kHdmvCompareEq:
        return {{0x48, 0x40, 0x02, 0x00}, true};
    case kHdmvSetAudio:
        return {{0x51, 0xC0, 0x00, 0x01}, true};
    case kHdmvSetAudioReg:
        return {{0x51, 0x40, 0x00, 0x01}, true};
    case kHdmvCompareLt:
        return {{0x48, 0x40, 0x07, 0x00}, true};
    case kHdmvSubImm:
        return {{0x50, 0x40, 0x00, 0x04}, true};
    default:
        return {{0, 0, 0, 0}, false};
    }
}

// By default a becomes the first operand and the second is 0, so b is dropped unless the kind has
// its own case.
void Operands(uint32_t kind, uint32_t a, uint32_t b, uint32_t* op1, uint32_t* op2) {
    *op1 = a;
    *op2 = 0;
    switch (kind) {
    case kHdmvNop:
    case kHdmvBreak:
    case kHdmvResume:
        *op1 = 0;
        break;
    case kHdmvMoveImm:
    case kHdmvPlayPlMark:
    case kHdmvCompareEq:
    case kHdmvMoveReg:
    case kHdmvCompareLt:
    case kHdmvSubImm:
        *op2 = b;
        break;
    case kHdmvPlayPlMarkReg1:
        *op2 = kHdmvRegChapter;
        break;
    case kHdmvSetButtonPage:
        *op1 = a | 0x80000000u;
        break;
    // This kind shares its head bytes with kHdmvMoveReg; only the top bit of the second operand
    // tells the two apart.
    case kHdmvMovePsr:
        *op1 = a & 0xFFFu;
        *op2 = (b & 0x7Fu) | 0x80000000u;
        break;
    // The number goes into the upper half with its top bit set: a = 4 gives 0x80040000.
    case kHdmvSetAudio:
    case kHdmvSetAudioReg:
        *op1 = (a | 0x8000u) << 16;
        break;
    default:
        break;
    }
}

// Movie-object header: resume-intention flag and the command count.
HdResult AppendObjectHeader(HdMemBlock* buffer, bool resume, uint32_t commands) {
    const uint8_t header[4] = {static_cast<uint8_t>(resume ? 0x80 : 0x00), 0x00,
                               static_cast<uint8_t>(commands >> 8), static_cast<uint8_t>(commands)};
    return HdMemAppend(buffer, header, sizeof header);
}

struct Cmd {
    uint32_t kind, a, b;
};

// The header states the count before any command is written, so count must match the array. The
// loop stops at the first failure and leaves what was already appended.
HdResult AppendObject(HdMemBlock* buffer, bool resume, const Cmd* commands, uint32_t count) {
    HdResult result = AppendObjectHeader(buffer, resume, count);
    for (uint32_t i = 0; i < count && result == HD_OK; ++i)
        result = AppendNavCommand(buffer, commands[i].kind, commands[i].a, commands[i].b);
    return result;
}

// First play, the top menu and the menus ask this; title objects pass true on every disc type.
bool NavigationResume(const BdProjectContext* project) {
    return project->discType == kBdDiscAvchd;
}

} // namespace

HdResult EncodeNavCommand(uint32_t kind, uint32_t a, uint32_t b, uint8_t out[kHdmvCommandSize]) {
    if (!out)
        return HD_E_INVALIDARG;
    std::memset(out, 0, kHdmvCommandSize);
    const KindLayout layout = LayoutOf(kind);
    if (!layout.known)
        return kBdErrUnknownCommand;
    std::memcpy(out, layout.head, 4);
    uint32_t op1 = 0, op2 = 0;
    Operands(kind, a, b, &op1, &op2);
    HdWriteBe32(out + 4, op1);
    HdWriteBe32(out + 8, op2);
    return HD_OK;
}

// Encoding goes through a local array, so an unknown kind adds nothing to the buffer.
HdResult AppendNavCommand(HdMemBlock* buffer, uint32_t kind, uint32_t a, uint32_t b) {
    uint8_t bytes[kHdmvCommandSize];
    const HdResult result = EncodeNavCommand(kind, a, b, bytes);
    if (result != HD_OK)
        return result;
    return HdMemAppend(buffer, bytes, sizeof bytes);
}

HdResult BuildFirstPlayObject(HdMemBlock* buffer, const BdProjectContext* project, uint32_t /*menuCount*/) {
    if (!project)
        return HD_E_INVALIDARG;
    Cmd commands[4];
    uint32_t n = 0;
    // firstPlayClip counts from 1, with 0 for none, while playlists count from 0: clip 1 is
    // playlist 0.
    if (project->firstPlayClip != 0)
        commands[n++] = {kHdmvPlayPl, project->firstPlayClip - 1, 0};
    // With the continue register at 0, the jump to title 0 makes the top menu open the first menu,
    // or title 1 on a disc without menus.
    commands[n++] = {kHdmvMoveImm, kHdmvRegContinue, 0};
    commands[n++] = {kHdmvMoveImm, kHdmvRegAudio, 1};
    commands[n++] = {kHdmvJumpTitle, 0, 0};
    return AppendObject(buffer, NavigationResume(project), commands, n);
}

HdResult BuildTopMenuObject(HdMemBlock* buffer, const BdProjectContext* project, uint32_t menuCount) {
    if (!project)
        return HD_E_INVALIDARG;
    const bool resume = NavigationResume(project);
    if (menuCount == 0) {
        const Cmd commands[] = {{kHdmvMoveImm, kHdmvRegChapter, 0},
                                {kHdmvMoveImm, kHdmvRegFromButton, 0},
                                {kHdmvJumpTitle, 1, 0}};
        return AppendObject(buffer, resume, commands, 3);
    }
    // A compare lets the next command run only when it holds. Continue 0 therefore goes to object
    // 2, the first menu. Any other value is copied to the scratch register and cleared, so it is
    // used once, then read as an object number: below menuCount + 2 it is jumped to directly,
    // otherwise subtracting menuCount + 1 gives a title number. With 2 menus, 5 leads to title 2.
    const Cmd commands[] = {
        {kHdmvMoveImm, kHdmvRegChapter, 0},
        {kHdmvMoveImm, kHdmvRegFromButton, 0},
        {kHdmvCompareEq, kHdmvRegContinue, 0},
        {kHdmvJumpObject, 2, 0},
        {kHdmvMoveReg, kHdmvRegScratch, kHdmvRegContinue},
        {kHdmvMoveImm, kHdmvRegContinue, 0},
        {kHdmvCompareLt, kHdmvRegScratch, menuCount + 2},
        {kHdmvJumpObjectReg, kHdmvRegScratch, 0},
        {kHdmvSubImm, kHdmvRegScratch, menuCount + 1},
        {kHdmvJumpTitleReg, kHdmvRegScratch, 0},
    };
    return AppendObject(buffer, resume, commands, 10);
}

HdResult BuildMenuObject(HdMemBlock* buffer, const BdProjectContext* project, uint32_t menuIndex,
                         uint32_t /*menuCount*/) {
    if (!project || menuIndex >= project->MenuCount())
        return HD_E_INVALIDARG;
    // Menu playlists are numbered after those of the clips: with 3 clips, menu 0 is playlist 3.
    const uint32_t playlist = project->ClipCount() + menuIndex;
    const bool counted = project->menus[menuIndex]->menuMode == kBdMenuAnimatedCount;
    // Goto targets count from 0 within this list. When no button led here the compare holds and
    // command 1 goes straight to the play at 4. After a menu button it is skipped, so commands 2
    // and 3 set the button page and clear the register. Command 5 returns to 4, which loops the
    // menu.
    Cmd commands[7] = {
        {kHdmvCompareEq, kHdmvRegFromButton, 0},
        {kHdmvGoto, 4, 0},
        {kHdmvSetButtonPage, 0, 0},
        {kHdmvMoveImm, kHdmvRegFromButton, 0},
        {kHdmvPlayPl, playlist, 0},
        {kHdmvGoto, 4, 0},
        {kHdmvGoto, 5, 0},
    };
    // This kind plays from mark 0 once and then repeats from mark 1. Command 6 returns to 5, so it
    // is emitted only here.
    if (counted) {
        commands[4] = {kHdmvPlayPlMark, playlist, 0};
        commands[5] = {kHdmvPlayPlMark, playlist, 1};
    }
    return AppendObject(buffer, NavigationResume(project), commands, counted ? 7 : 6);
}

HdResult BuildTitleObject(HdMemBlock* buffer, const BdProjectContext* project, uint32_t clipNumber,
                          uint32_t menuCount) {
    const uint32_t clips = project ? project->ClipCount() : 0;
    if (!project || clipNumber == 0 || clipNumber > clips)
        return HD_E_INVALIDARG;
    const uint32_t n = clipNumber;
    if (menuCount == 0) {
        const Cmd commands[] = {{kHdmvPlayPl, n - 1, 0},
                                {kHdmvNop, 0, 0},
                                {kHdmvNop, 0, 0},
                                {kHdmvJumpTitle, n < clips ? n + 1 : 1, 0}};
        return AppendObject(buffer, true, commands, 4);
    }
    const BdRecord* clip = project->clips[n - 1];
    const uint32_t m = menuCount;
    // next is an object number for the top menu to act on, where title n is object m + n + 1. With
    // 2 menus and 3 clips, title 3 with kDescEndNext gives 4, which is title 1. A value of 0 leads
    // to the first menu.
    uint32_t next = 0;
    Cmd last = {kHdmvJumpTitle, 0, 0};
    switch (clip->endAction) {
    case kDescEndNone:
        last = {kHdmvBreak, 0, 0};
        break;
    case kDescEndRoot:
        // postParameter 1 gives object 2, the first menu.
        next = clip->postParameter + 1;
        break;
    case kDescEndLoop:
        next = m + n + 1;
        break;
    case kDescEndNext:
        next = n < clips ? m + n + 2 : m + 2;
        break;
    case kDescEndPrevious:
        next = n > 1 ? m + n : m + 2;
        break;
    case kDescEndFirst:
        next = m + 2;
        break;
    case kDescEndLast:
        next = m + clips + 1;
        break;
    default:
        break;
    }
    // The continue register must be set before the jump to title 0, because the top menu decides
    // by it.
    const Cmd commands[] = {
        {kHdmvSetAudioReg, kHdmvRegAudio, 0},
        {kHdmvPlayPlMarkReg1, n - 1, 0},
        {kHdmvMoveImm, kHdmvRegContinue, next},
        last,
    };
    return AppendObject(buffer, true, commands, 4);
}

// Object numbers inside the programs depend on menuCount, so every builder must get the same
// value; it may be lower than the project's own menu count. On failure *objectCount is left alone,
// though earlier objects may already be in the buffer.
HdResult BuildMovieObjects(HdMemBlock* buffer, const BdProjectContext* project, uint32_t menuCount,
                           uint32_t* objectCount) {
    if (!project || menuCount > project->MenuCount())
        return HD_E_INVALIDARG;
    HdResult result = BuildFirstPlayObject(buffer, project, menuCount);
    if (result == HD_OK)
        result = BuildTopMenuObject(buffer, project, menuCount);
    for (uint32_t m = 0; m < menuCount && result == HD_OK; ++m)
        result = BuildMenuObject(buffer, project, m, menuCount);
    for (uint32_t n = 1; n <= project->ClipCount() && result == HD_OK; ++n)
        result = BuildTitleObject(buffer, project, n, menuCount);
    if (result == HD_OK && objectCount)
        *objectCount = menuCount + project->ClipCount() + 2;
    return result;
}

// The result is two commands for every action, filled up with kHdmvNop, because BuildComposition
// declares a count of 2 for each button.
HdResult EncodeButtonCommands(const BdButtonRecord& button, uint8_t out[2 * kHdmvCommandSize]) {
    if (!out)
        return HD_E_INVALIDARG;
    Cmd first = {kHdmvNop, 0, 0}, second = {kHdmvNop, 0, 0};
    switch (button.action) {
    case kBdActionMenu:
        first = {kHdmvMoveImm, kHdmvRegFromButton, 1};
        // Menus count from 1 here, so param1 = 1 is object 2. The register set just before makes
        // that menu object select its button page.
        second = {kHdmvJumpObject, button.param1 + 1, 0};
        break;
    case kBdActionMovie:
        // With param2 at 0 the chapter register is left alone; the top menu sets it to 0. A param2
        // of 3 stores mark 2.
        if (button.param2 != 0)
            first = {kHdmvMoveImm, kHdmvRegChapter, button.param2 - 1};
        second = {kHdmvJumpTitle, button.param1, 0};
        break;
    case kBdActionSetAudio:
        first = {kHdmvMoveImm, kHdmvRegAudio, button.param1};
        second = {kHdmvJumpObject, 2, 0};
        break;
    default:
        break;
    }
    HdResult result = EncodeNavCommand(first.kind, first.a, first.b, out);
    if (result == HD_OK)
        result = EncodeNavCommand(second.kind, second.a, second.b, out + kHdmvCommandSize);
    return result;
}
