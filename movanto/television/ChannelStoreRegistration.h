// The channel store serves the capture engine: its maker is registered in place of the store in
// memory, so the analogue controllers' devices and channels live in "devicemanager.dat" too.
#pragma once

struct IWOXChannelStore;
class ChannelStore;

// A store over the file (the user's "devicemanager.dat" when null), with one reference.
IWOXChannelStore* CreateStoreOfChannels(const char* fileName);
// The channel store behind a store this file made (the capture engine's), or null.
ChannelStore* StoreOfChannels(IWOXChannelStore* store);
void RegisterTelevisionChannelStore();
void UnregisterTelevisionChannelStore();
