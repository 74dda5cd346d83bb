// The Infinite Pin Tee: one input and as many outputs as are connected, each getting a copy of
// every sample with its times. It always has one free output: connecting the last free one adds
// the next. The first is "Preview", the ones after it "Output2", "Output3"...
#include "CaptureFilters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

namespace dshow {

namespace {

// Declared ahead because both pin classes keep a pointer to the tee, while the tee holds its pins
// as complete types.
class CInfTee;

// An output has no format of its own: it offers and accepts just the type on the tee's input.
// Connecting it is also what makes the tee grow.
class CInfTeeOutputPin final : public CBaseOutputPin {
public:
    CInfTeeOutputPin(CInfTee* tee, CCritSec* lock, HRESULT* result, LPCWSTR name);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    // The base class fails to start an output without an allocator, and the tee normally keeps one
    // output free. Treating that one as started lets the graph run.
    HRESULT Active() override { return IsConnected() ? CBaseOutputPin::Active() : S_OK; }
    HRESULT Inactive() override { return IsConnected() ? CBaseOutputPin::Inactive() : S_OK; }
    HRESULT Pass(IMediaSample* in);

private:
    // Not counted: the tee owns the pin and outlives it.
    CInfTee* m_tee;
};

// Takes each sample and the end of the stream and hands them on to all outputs on the calling
// thread.
class CInfTeeInputPin final : public CBaseInputPin {
public:
    CInfTeeInputPin(CInfTee* tee, CCritSec* lock, HRESULT* result);
    // Any format will do, since samples are copied without being interpreted.
    HRESULT CheckMediaType(const CMediaType* mt) override { return mt ? S_OK : E_POINTER; }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    // Lends the pointer without a reference. It is null until an allocator has been agreed with
    // the upstream pin.
    IMemAllocator* Allocator() const { return m_allocator; }

private:
    CInfTee* m_tee;
};

class CInfTee final : public CBaseFilter {
public:
    // Once all sixteen outputs are connected, no free one is added.
    static constexpr int kMaxOutputs = 16;

    CInfTee() : CBaseFilter("CInfTee", nullptr, &m_lockOwn, CLSID_InfTee), m_in(this, &m_lockOwn, &m_hr) {
        AddOutput();
    }
    int GetPinCount() override { return 1 + m_outputCount.load(); }
    CBasePin* GetPin(int index) override {
        // Pin 0 is the input and pin i is output i - 1, so a new tee has pins 0 and 1. Any other
        // index gives null.
        if (index == 0)
            return &m_in;
        return index > 0 && index <= m_outputCount.load() ? m_outputs[size_t(index - 1)].get() : nullptr;
    }
    CInfTeeInputPin& In() { return m_in; }
    // Called while the graph is stopped (a connection): a new free output when none is left.
    void KeepOneFree() {
        const int n = m_outputCount.load();
        for (int i = 0; i < n; ++i)
            if (!m_outputs[size_t(i)]->IsConnected())
                return;
        AddOutput();
    }
    template <typename F> void ForEachOutput(F f) {
        // The count is read once. Outputs are not removed, so each reference stays valid even if
        // one is added during the loop.
        const int n = m_outputCount.load();
        for (int i = 0; i < n; ++i)
            f(*m_outputs[size_t(i)]);
    }

private:
    void AddOutput() {
        const int n = m_outputCount.load();
        if (n >= kMaxOutputs)
            return;
        // n is the number of outputs so far: 0 gives "Preview", and 1 gives "Output2", so the
        // number is the position among the outputs.
        std::u16string name = n == 0 ? std::u16string(u"Preview") : u"Output" + Digits(n + 1);
        m_names[size_t(n)] = name;
        m_outputs[size_t(n)] =
            std::make_unique<CInfTeeOutputPin>(this, &m_lockOwn, &m_hr, m_names[size_t(n)].c_str());
        // The count is raised after the slot is filled, so that a thread reading it does not reach
        // an empty pointer.
        m_outputCount.store(n + 1);
        // Tells open pin enumerators that their list is out of date.
        IncrementPinVersion();
    }
    static std::u16string Digits(int v) {
        std::u16string s;
        // Builds the number from its last digit: 16 gives "6", then "16". The test at the end lets
        // 0 produce one digit.
        do {
            s.insert(s.begin(), char16_t(u'0' + v % 10));
            v /= 10;
        } while (v);
        return s;
    }

    CCritSec m_lockOwn;
    HRESULT m_hr = S_OK;
    CInfTeeInputPin m_in;
    // Each pin is constructed from a pointer into its entry here, so an entry is set before its
    // pin and not changed afterwards.
    std::array<std::u16string, kMaxOutputs> m_names;
    std::array<std::unique_ptr<CInfTeeOutputPin>, kMaxOutputs> m_outputs;
    std::atomic<int> m_outputCount{0}; // outputs are only added, never removed, while the tee lives
};

CInfTeeInputPin::CInfTeeInputPin(CInfTee* tee, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("CInfTeeInputPin", tee, lock, result, u"Input"), m_tee(tee) {}

CInfTeeOutputPin::CInfTeeOutputPin(CInfTee* tee, CCritSec* lock, HRESULT* result, LPCWSTR name)
    : CBaseOutputPin("CInfTeeOutputPin", tee, lock, result, name), m_tee(tee) {}

HRESULT CInfTeeOutputPin::CheckMediaType(const CMediaType* mt) {
    // The input has to be connected first, because until then there is no type to compare with.
    if (!m_tee->In().IsConnected())
        return VFW_E_NOT_CONNECTED;
    return *mt == m_tee->In().CurrentMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CInfTeeOutputPin::GetMediaType(int position, CMediaType* mt) {
    if (position < 0)
        return E_INVALIDARG;
    // Position 0 is the input's current type, and the list ends after it.
    if (position > 0 || !m_tee->In().IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    *mt = m_tee->In().CurrentMediaType();
    return S_OK;
}

HRESULT CInfTeeOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    LONG size = static_cast<LONG>(m_tee->In().CurrentMediaType().lSampleSize);
    // Formats that state no sample size get 1 MiB (1048576 bytes). A size too large for LONG turns
    // negative in the cast and ends here as well.
    if (size <= 0)
        size = 1 << 20;
    // The upstream allocator's buffers when known: a copy never needs more room than the sample.
    ALLOCATOR_PROPERTIES upstream{};
    if (IMemAllocator* in = m_tee->In().Allocator(); in && SUCCEEDED(in->GetProperties(&upstream)))
        size = std::max(size, upstream.cbBuffer);
    // Requests are only raised: a downstream wish for 10 buffers stays 10, one for 2 becomes 8.
    request->cBuffers = std::max<LONG>(request->cBuffers, 8);
    request->cbBuffer = std::max(request->cbBuffer, size);
    if (request->cbAlign < 1)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
}

HRESULT CInfTeeOutputPin::CompleteConnect(IPin* receivePin) {
    const HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    // A failed connection leaves the output free, so there is no need for another.
    if (SUCCEEDED(hr))
        m_tee->KeepOneFree();
    return hr;
}

HRESULT CInfTeeOutputPin::Pass(IMediaSample* in) {
    return DeliverCopy(*this, in, true);
}

STDMETHODIMP CInfTeeInputPin::Receive(IMediaSample* sample) {
    // The base class checks the sample and the stream state first. Any result but S_OK, such as
    // the one during a flush, stops the sample before it reaches an output.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    // One output that cannot take the sample holds none of the others back.
    HRESULT first = S_OK;
    m_tee->ForEachOutput([&](CInfTeeOutputPin& out) {
        const HRESULT r = out.Pass(sample);
        if (FAILED(r) && SUCCEEDED(first))
            first = r;
    });
    // If the second of three outputs fails, the third still gets the sample, and upstream then
    // sees the second one's code.
    return first;
}

STDMETHODIMP CInfTeeInputPin::EndOfStream() {
    // Passed on from each connected output; what each returns does not affect the others or the
    // result.
    m_tee->ForEachOutput([](CInfTeeOutputPin& out) {
        if (out.IsConnected())
            out.DeliverEndOfStream();
    });
    return S_OK;
}

} // namespace

// The object starts with no references, so the caller takes the first one.
CUnknown* MakeInfTee(IUnknown*, const void*, HRESULT*) {
    return new CInfTee;
}

} // namespace dshow
