// The outside streaming reader behind web streams: its class id and the status codes its audio
// stream reports (IWOXAudioStream slot 5). It opens an http(s) or file address, reports the
// stream's duration, and pushes the decoded sound as 16-bit PCM through the streaming-buffer
// callback it was given, from a thread of its own, between BeginFrameRead and EndFrameRead.
#pragma once

#include "Formate/import/ImportInterfaces.h"

DEFINE_GUID(CLSID_WOXStreamingReader, 0x35465706, 0xE211, 0x11D3, 0x8B, 0x87, 0xC2, 0x95, 0xF9, 0x09, 0x46,
            0x0A);

// Status codes of the streaming reader's audio stream.
#define WEBSTREAM_STATUS_CLOSED 0     // nothing open
#define WEBSTREAM_STATUS_STOPPED 4    // reading was ended
#define WEBSTREAM_STATUS_OPENED 10    // open, not reading yet
#define WEBSTREAM_STATUS_BUFFERING 11 // reading, nothing delivered yet
#define WEBSTREAM_STATUS_END 12       // every sample of the stream was delivered
#define WEBSTREAM_STATUS_FAILED 13    // the address could not be read or decoded
#define WEBSTREAM_STATUS_PLAYING 14   // reading and delivering

// The PCM the reader delivers: 44100 Hz, two channels, 16 bits.
#define WEBSTREAM_PCM_RATE 44100
#define WEBSTREAM_PCM_CHANNELS 2
