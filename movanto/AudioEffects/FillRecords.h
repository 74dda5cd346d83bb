// The life of the owner record and the fill record, the channel buffer set, the exchange-buffer
// length, and the small services of the cleaning panels and the tempo-pitch settings.
#pragma once

#include "AudioEffects/AudioEffectTypes.h"

class IAudioEffect;

TAEISpecificData* AEICloneSpecificData(const TAEISpecificData* source);
bool FreeSpecificData(TAEISpecificData*& record);

void InitFillRecord(TAsynchFillRecord* record);
int32_t PrepareFillRecord(TAsynchFillRecord* record);
void ReleaseFillRecord(TAsynchFillRecord* record);
// Frees every marker item of the record's list.
void ClearFillMarkers(TAsynchFillRecord* record);
// Appends a copy of the marker; false when no item could be allocated.
bool AddFillMarker(TAsynchFillRecord* record, const TAEMarker& marker);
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
