// The life of the owner record and the fill record, the channel buffer set, the exchange-buffer
// length, and the small services of the cleaning panels and the tempo-pitch settings.
#pragma once

#include "AudioEffects/AudioEffectTypes.h"

class IAudioEffect;

TAEISpecificData* AEICloneSpecificData(const TAEISpecificData* source);
bool FreeSpecificData(TAEISpecificData*& record);
// Room for one owner copy that an effect keeps with its fill function and reuses from one start
// of local play to the next.
struct TOwnerCopySlot {
    TAEISpecificData record;
    alignas(8) BYTE data[128];
};
// The copy of source in slot (not owned: FreeSpecificData leaves it, the slot is the effect's);
// an owner too large for the slot or with a release function is cloned as AEICloneSpecificData
// does. Null for a null source or a size <= 0 (with that function's warning).
TAEISpecificData* CopySpecificDataInto(TOwnerCopySlot* slot, const TAEISpecificData* source);

void InitFillRecord(TAsynchFillRecord* record);
int32_t PrepareFillRecord(TAsynchFillRecord* record);
void ReleaseFillRecord(TAsynchFillRecord* record);
// Gives every marker item of the record's list back to the marker pool.
void ClearFillMarkers(TAsynchFillRecord* record);
// Appends a copy of the marker (an item of the pool when it has one); false when no item could
// be allocated.
bool AddFillMarker(TAsynchFillRecord* record, const TAEMarker& marker);
// Gives one marker item (taken off its list) back to the pool.
void FreeFillMarker(TFillMarkerItem* item);
// Makes the pool hold at least count free items (play start: the first requests take none).
void ReserveFillMarkers(int32_t count);
int32_t SpareFillMarkers();
int32_t DefaultFillBufferFrames();

void InitChannelBufferSet(TChannelBufferSet* set);
bool ClearChannelBufferSet(TChannelBufferSet* set);
void FreeOwnedBuffers(TChannelBufferSet* set);
bool SetChannel(TChannelBufferSet* set, int32_t index, void* pointer, int32_t bytes);
void* ClearChannel(TChannelBufferSet* set, int32_t index);
void* GetChannel(TChannelBufferSet* set, int32_t index, int32_t minimumBytes);
int32_t CountChannels(const TChannelBufferSet* set, uint32_t flags);
bool HasChannelFlags(const TChannelBufferSet* set, int32_t index, uint32_t flags);
int32_t ZeroChannels(TChannelBufferSet* set, int32_t bytes);
void* TakeExtra(TChannelBufferSet* set, bool clear);

int32_t DefaultToSliderPosition(IAudioEffect* effect, int32_t id);
int32_t ValueToSliderPosition(IAudioEffect* effect, int32_t id, char* nameOut);
void SliderPositionToValue(IAudioEffect* effect, int32_t id, int32_t position, bool notify, bool clamp);
int32_t StoredStretchModeToAlgorithm(int32_t code);
double IdentityDouble(double x);
