// The channel store serves the capture engine: its maker is registered in place of the store in
// memory, so the analogue controllers' devices and channels live in "devicemanager.dat" too.
#pragma once

struct IWOXChannelStore;

// A store over the file (the user's "devicemanager.dat" when null), with one reference.
IWOXChannelStore* CreateStoreOfChannels(const char* fileName);
void RegisterTelevisionChannelStore();
void UnregisterTelevisionChannelStore();
