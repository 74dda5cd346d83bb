// The 40 process slots that hold the grain algorithms' stream state.
#include "DspNew/StretchEngine.h"

#include <cmath>
#include <cstring>

namespace stretch {

namespace {
constexpr const char* kTooFew = "19 Prozesse reichen nicht";
// Halves round up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t Nearest(double v) {
    return static_cast<int32_t>(std::floor(v + 0.5));
}
} // namespace

void OpenSlot(TimeStretchEngine* e, SlotTable* t, int32_t index, const ProcessSlot& tpl) {
    if (!t)
        return;
    if (index < 0 || index >= kProcessSlots) {
        Diagnose(e, kTooFew);
        return;
    }
    ProcessSlot& s = t->slots[index];
    if (s.active)
        Diagnose(e, kTooFew);
    // The copy overwrites the whole slot, so the index, the new id and the cleared progress fields
    // have to follow it. The counter is raised before it is read: the first slot opened after
    // ResetSlots gets id 1.
    s = tpl;
    s.index = index;
    s.active = 1;
    s.slotId = ++t->idCounter;
    s.grainCount = 0;
    s.lastLag = s.shift = 0;
    s.lastDone = s.endDone = s.endReached = s.done = s.finished = 0;
}

int32_t FindFreeSlot(TimeStretchEngine* e, SlotTable* t) {
    if (!t)
        return -999;
    for (int32_t i = 0; i < kProcessSlots; ++i)
        if (!t->slots[i].active) {
            // The slots before this one are all active, so opening it fills the table; it is still
            // handed out.
            if (i == kProcessSlots - 1)
                Diagnose(e, kTooFew);
            return i;
        }
    return -999;
}

void ResetSlots(SlotTable* t, const ProcessSlot& tpl) {
    if (!t)
        return;
    ProcessSlot empty = tpl;
    empty.end = empty.start;
    empty.active = 0;
    for (ProcessSlot& s : t->slots)
        s = empty;
    t->idCounter = 0;
    // Taken from the template and not from the emptied copy, so a kUnset end stays open for
    // SetSlotEnds to fill in.
    t->beatEnd = tpl.end;
}

void ClearSlotMemory(SlotTable* t) {
    if (t)
        for (ProcessSlot& s : t->slots)
            s = ProcessSlot{};
}

int32_t MaxWritePos(const SlotTable* t) {
    int32_t m = 0;
    for (const ProcessSlot& s : t->slots)
        m = s.writePos > m ? s.writePos : m;
    return m;
}

int32_t MaxOpenReadPos(const SlotTable* t) {
    int32_t m = 0;
    for (const ProcessSlot& s : t->slots)
        if (!s.done && s.readPos > m)
            m = s.readPos;
    return m;
}

void SetSlotEnds(SlotTable* t, int32_t position, double factor) {
    // Written as a negated comparison so that a NaN factor is refused together with zero and
    // negative ones.
    if (!t || !(factor > 0))
        return;
    for (ProcessSlot& s : t->slots)
        if (s.active && s.end == kUnset) {
            s.end = position;
            s.loopOffset = Nearest(position / factor);
        }
    if (t->beatEnd == kUnset)
        t->beatEnd = Nearest(position * factor);
}

void SetLoopSlots(SlotTable* t, int32_t loopStart, int32_t loopEnd, double factor, int32_t outputPos) {
    if (!t)
        return;
    for (ProcessSlot& s : t->slots)
        if (s.positionMode == 1) {
            s.start = loopStart;
            s.end = loopEnd;
            const int32_t offset = Nearest(loopStart * factor);
            // An offset within one frame of the output position counts as rounding and snaps to
            // it: loopStart 1000 at factor 1.5 gives 1500, so outputPos 1501 is used, while
            // outputPos 1503 leaves 1500.
            s.loopOffset = std::abs(offset - outputPos) <= 1 ? outputPos : offset;
        }
}

void FinishBeatSlots(SlotTable* t) {
    for (ProcessSlot& s : t->slots)
        if (s.kind == 4 && s.active && (s.readPos >= s.end || s.lastDone))
            s.active = 0;
}

int32_t AnyFinished(const SlotTable* t) {
    for (const ProcessSlot& s : t->slots)
        if (s.finished)
            return 1;
    return 0;
}

void ResetSlotFlags(SlotTable* t, bool newPass) {
    // A new pass clears the end marks and requests a restart but leaves finished alone; the other
    // call clears just finished.
    for (ProcessSlot& s : t->slots)
        if (newPass) {
            s.lastDone = s.endDone = 0;
            s.restartRequested = 1;
        } else {
            s.finished = 0;
        }
}

} // namespace stretch
