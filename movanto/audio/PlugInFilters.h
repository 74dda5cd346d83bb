// The two filters of the program's own in every plug-in graph: the push source that puts the
// engine's audio in and the dump sink that takes the processed audio out. No worker thread: a
// push delivers synchronously through the plug-ins and the sink has written before it returns.
#pragma once

#include "audio/OfflineEditing.h"
#include "dshow/streams.h"

#include <cstdint>
#include <vector>

class FilterGraph;

DEFINE_GUID(CLSID_SynthFilter, 0xF41C32E1, 0x333F, 0x11D1, 0x8C, 0x25, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(CLSID_DumpFilter, 0x08650B80, 0x381A, 0x11D1, 0x8C, 0x25, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);

class CSourceStreamInline;

// A source filter owning an array of output pins and its filter lock; its pins have no threads.
class CSourceInline : public CBaseFilter {
public:
    CSourceInline(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* result);
    ~CSourceInline() override;

    int GetPinCount() override;
    CBasePin* GetPin(int index) override;
    // Pin n has the id of the decimal n + 1.
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;

    HRESULT AddPin(CSourceStreamInline* pin);
    // 1 when the pin is not one of ours.
    HRESULT RemovePin(CSourceStreamInline* pin);
    CCritSec* StateLock() { return &m_stateLock; }

protected:
    int m_pinCount = 0;
    CSourceStreamInline** m_pins = nullptr;
    CCritSec m_stateLock;
};

// An output pin that registers with its source and offers exactly one media type.
class CSourceStreamInline : public CBaseOutputPin {
public:
    CSourceStreamInline(const char* name, HRESULT* result, CSourceInline* filter, LPCWSTR pinName);
    ~CSourceStreamInline() override;

    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT CheckMediaType(const CMediaType* mt) override;
    // The one type; its format block is the graph's.
    virtual HRESULT GetOnlyMediaType(CMediaType* mt) = 0;

protected:
    CSourceInline* m_source;
};

class CSynthStream : public CSourceStreamInline {
public:
    CSynthStream(HRESULT* result, CSourceInline* filter, FilterGraph* graph);

    HRESULT GetOnlyMediaType(CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // A run starts with a priming push.
    HRESULT Run(REFERENCE_TIME start) override;

    void SetInputBuffer(void* buffer, int32_t bytes);
    // One real-time push; the delivery result, or 1 when the source is not running or no buffer
    // is to be had.
    HRESULT PushBuffer();

    // Offline graphs: what the next pushes read, from the read position up to end in blocks of
    // blockFrames, the range being blocks pushes long.
    void SetSourceBlockParams(const OfflineBlockParams& params, int64_t readPosition, int64_t end,
                              int32_t blockFrames, int32_t blocks);
    // One offline push: the next block read into the input buffer and sent through the chain
    // (straight to the sink while the source is not running). The delivery result, or 1 at the
    // end of the range (end of stream delivered).
    HRESULT PushOfflineBlock();
    int64_t ReadPosition() const { return m_readPosition; }
    // Preview graphs: where the read position goes back to once a block ends the range (at
    // first the read position the parameters gave).
    void SetPreviewLoopStart(int64_t loopStart);

private:
    CCritSec m_streamLock;
    REFERENCE_TIME m_streamTime = 0;
    FilterGraph* m_graph;
    BYTE* m_input = nullptr;
    int32_t m_inputBytes = 0;
    int32_t m_pushCounter = 0;
    OfflineBlockParams m_readParams{};
    int64_t m_readPosition = 0;
    int64_t m_readEnd = 0;
    int32_t m_blockFrames = 0;
    int32_t m_blocks = 0;
    int64_t m_loopStart = 0;
};

class CSynthFilter : public CPersistStream, public CSourceInline {
public:
    CSynthFilter(HRESULT* result, FilterGraph* graph);
    ~CSynthFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    // Nothing of its own to keep.
    HRESULT WriteToStream(IStream*) override { return S_OK; }
    HRESULT ReadFromStream(IStream*) override { return S_OK; }
    int SizeMax() override { return 32; }

    CSynthStream* Stream() const { return m_stream; }
    FilterGraph* Graph() const { return m_graph; }

private:
    CSynthStream* m_stream = nullptr;
    FilterGraph* m_graph;
};

class CDump;

class CDumpFilter : public CBaseFilter {
public:
    CDumpFilter(CDump* dump, IUnknown* outer, CCritSec* lock, HRESULT* result);
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override;

private:
    CDump* m_dump;
};

class CDumpInputPin : public CRenderedInputPin {
public:
    CDumpInputPin(CDump* dump, IUnknown* outer, CBaseFilter* filter, CCritSec* lock, CCritSec* receiveLock,
                  HRESULT* result, FilterGraph* graph);

    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    void SetOutputBuffer(void* buffer, int32_t bytes);
    // Offline graphs: where the received blocks are written, from the frame position on.
    void SetSinkBlockParams(const OfflineBlockParams& params, int64_t position);
    int64_t WrittenPosition() const { return m_writtenPosition; }

private:
    // Offline graphs: the received block as floats to the offline block writer.
    HRESULT WriteOfflineSample(const BYTE* data, LONG bytes);

    CCritSec* m_receiveLock;
    REFERENCE_TIME m_lastSampleTime = 0;
    FilterGraph* m_graph;
    BYTE* m_output = nullptr;
    int32_t m_outputBytes = 0;
    OfflineBlockParams m_writeParams{};
    int64_t m_writtenPosition = 0;
};

// Owns the sink filter and its pin; its IUnknown answers the filter's interfaces.
class CDump : public CUnknown {
public:
    CDump(IUnknown* outer, HRESULT* result, FilterGraph* graph);
    ~CDump() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    CDumpFilter* Filter() const { return m_filter; }
    CDumpInputPin* Pin() const { return m_pin; }

private:
    CDumpFilter* m_filter = nullptr;
    CDumpInputPin* m_pin = nullptr;
    CCritSec m_filterLock;
    CCritSec m_receiveLock;
};

// A float in the 16-bit scale to 16 bits by truncation, saturating (NaN: 0).
int16_t TruncateTo16(float value);

// Both pins accept audio with fixed-size samples and no temporal compression.
HRESULT CheckPlugInAudioType(const CMediaType* mt);
