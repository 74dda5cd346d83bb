// Tuning of digital receivers: tuning spaces (DVB-T and DVB-C, DVB-S with its LNB), DVB tune
// requests with a DVB-T, DVB-C or DVB-S locator, the three network providers (a filter whose
// output connects only to a tuner of its own delivery system, whose IScanningTuner puts a tune
// request to that tuner and reads its signal, and whose IBDA_TIF_REGISTRATION takes the
// transport information filter's pin), and the tuner's topology: control node (input 0,
// output 1, type 0) with its frequency filter (the LNB input as the range) and its signal
// statistics. The classes are made by CoCreateInstance once the graph classes are registered.
#pragma once

#include "strmif.h"

#include <unknwn.h>

// The network providers, by delivery system.
DEFINE_GUID(CLSID_DVBTNetworkProvider, 0x216C62DF, 0x6D7F, 0x4E9A, 0x85, 0x71, 0x05, 0xF1, 0x4E, 0xDB, 0x76,
            0x6A);
DEFINE_GUID(CLSID_DVBCNetworkProvider, 0xDC0C0FE7, 0x0485, 0x4266, 0xB9, 0x3F, 0x68, 0xFB, 0xF8, 0x0E, 0xD8,
            0x34);
DEFINE_GUID(CLSID_DVBSNetworkProvider, 0xFA4B375A, 0x45B4, 0x4D45, 0x84, 0x40, 0x26, 0x39, 0x57, 0xB1, 0x16,
            0x23);
// Tuning spaces and locators.
DEFINE_GUID(CLSID_DVBTuningSpace, 0x6A3B1E01, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(CLSID_DVBSTuningSpace, 0x6A3B1E02, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D,
            0x01);
DEFINE_GUID(CLSID_DVBTLocator, 0x6A3B1E03, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(CLSID_DVBCLocator, 0x6A3B1E04, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(CLSID_DVBSLocator, 0x6A3B1E05, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(IID_ILocator, 0x6A3B1E10, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(IID_IDVBTLocator, 0x6A3B1E11, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(IID_IDVBSLocator, 0x6A3B1E12, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(IID_IDVBTuneRequest, 0x6A3B1E13, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(IID_IDVBTuningSpace, 0x6A3B1E14, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(IID_IDVBTuningSpace2, 0x6A3B1E15, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(IID_IDVBSTuningSpace, 0x6A3B1E16, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(IID_IScanningTuner, 0x6A3B1E17, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(IID_IBDA_Topology, 0x6A3B1E18, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D, 0x01);
DEFINE_GUID(IID_IBDA_FrequencyFilter, 0x6A3B1E19, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D,
            0x01);
DEFINE_GUID(IID_IBDA_SignalStatistics, 0x6A3B1E1A, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D,
            0x01);
DEFINE_GUID(IID_IBDA_TIF_REGISTRATION, 0x6A3B1E1B, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A, 0x7D,
            0x01);
// The type of the provider's output pin; its subtype names the delivery system.
DEFINE_GUID(MEDIATYPE_BDA_NetworkControl, 0x6A3B1E20, 0x52C4, 0x4E0B, 0x9D, 0x6F, 0x1B, 0x5E, 0x0C, 0x3A,
            0x7D, 0x01);

// Signal polarisation and spectral inversion codes.
enum Polarisation {
    BDA_POLARISATION_NOT_SET = -1,
    BDA_POLARISATION_LINEAR_H = 1,
    BDA_POLARISATION_LINEAR_V = 2,
    BDA_POLARISATION_CIRCULAR_L = 3,
    BDA_POLARISATION_CIRCULAR_R = 4
};
// Tuning space system types.
enum DVBSystemType { DVB_Cable = 0, DVB_Terrestrial = 1, DVB_Satellite = 2 };

#define BDA_LONG_PROPERTY(Name)                                                                              \
    STDMETHOD(put_##Name)(long value) PURE;                                                                  \
    STDMETHOD(get_##Name)(long* value) PURE;

struct ILocator : public IUnknown {
    BDA_LONG_PROPERTY(CarrierFrequency) // kHz
    BDA_LONG_PROPERTY(InnerFEC)
    BDA_LONG_PROPERTY(InnerFECRate)
    BDA_LONG_PROPERTY(OuterFEC)
    BDA_LONG_PROPERTY(OuterFECRate)
    BDA_LONG_PROPERTY(Modulation)
    BDA_LONG_PROPERTY(SymbolRate)

protected:
    ~ILocator() = default;
};

struct IDVBTLocator : public ILocator {
    BDA_LONG_PROPERTY(Bandwidth)
    BDA_LONG_PROPERTY(LPInnerFEC)
    BDA_LONG_PROPERTY(LPInnerFECRate)
    BDA_LONG_PROPERTY(HAlpha)
    BDA_LONG_PROPERTY(Guard)
    BDA_LONG_PROPERTY(Mode)
    BDA_LONG_PROPERTY(OtherFrequencyInUse)

protected:
    ~IDVBTLocator() = default;
};

struct IDVBSLocator : public ILocator {
    BDA_LONG_PROPERTY(SignalPolarisation)
    BDA_LONG_PROPERTY(WestPosition)
    BDA_LONG_PROPERTY(OrbitalPosition)
    BDA_LONG_PROPERTY(Azimuth)
    BDA_LONG_PROPERTY(Elevation)

protected:
    ~IDVBSLocator() = default;
};

struct IDVBTuneRequest : public IUnknown {
    BDA_LONG_PROPERTY(ONID)
    BDA_LONG_PROPERTY(TSID)
    BDA_LONG_PROPERTY(SID)
    STDMETHOD(put_Locator)(ILocator* locator) PURE;
    STDMETHOD(get_Locator)(ILocator** locator) PURE;

protected:
    ~IDVBTuneRequest() = default;
};

struct IDVBTuningSpace : public IUnknown {
    // The network provider's class id as text ("{...}").
    STDMETHOD(put_NetworkType)(LPCOLESTR clsid) PURE;
    STDMETHOD(get_NetworkType)(LPOLESTR* clsid) PURE; // CoTaskMemFree by the caller
    STDMETHOD(put_FrequencyMapping)(LPCOLESTR mapping) PURE;
    BDA_LONG_PROPERTY(SystemType)
    STDMETHOD(put_DefaultLocator)(ILocator* locator) PURE;
    STDMETHOD(CreateTuneRequest)(IDVBTuneRequest** request) PURE;

protected:
    ~IDVBTuningSpace() = default;
};

struct IDVBTuningSpace2 : public IDVBTuningSpace {
    BDA_LONG_PROPERTY(NetworkID)

protected:
    ~IDVBTuningSpace2() = default;
};

struct IDVBSTuningSpace : public IDVBTuningSpace2 {
    BDA_LONG_PROPERTY(LowOscillator)
    BDA_LONG_PROPERTY(HighOscillator)
    BDA_LONG_PROPERTY(LNBSwitch)
    BDA_LONG_PROPERTY(SpectralInversion)
    STDMETHOD(put_InputRange)(LPCOLESTR range) PURE;

protected:
    ~IDVBSTuningSpace() = default;
};

struct IScanningTuner : public IUnknown {
    // Tunes the connected tuner; E_FAIL when the provider is not connected.
    STDMETHOD(put_TuneRequest)(IDVBTuneRequest* request) PURE;
    STDMETHOD(get_TuneRequest)(IDVBTuneRequest** request) PURE;
    STDMETHOD(get_SignalStrength)(long* strength) PURE;

protected:
    ~IScanningTuner() = default;
};

struct IBDA_Topology : public IUnknown {
    STDMETHOD(GetControlNode)(ULONG inputPin, ULONG outputPin, ULONG nodeType, IUnknown** node) PURE;

protected:
    ~IBDA_Topology() = default;
};

struct IBDA_FrequencyFilter : public IUnknown {
    // A satellite tuner's LNB input (0 to 3).
    STDMETHOD(put_Range)(ULONG range) PURE;
    STDMETHOD(get_Range)(ULONG* range) PURE;

protected:
    ~IBDA_FrequencyFilter() = default;
};

struct IBDA_SignalStatistics : public IUnknown {
    STDMETHOD(get_SignalStrength)(long* strength) PURE;
    STDMETHOD(get_SignalQuality)(long* quality) PURE;
    STDMETHOD(get_SignalPresent)(BOOLEAN* present) PURE;
    STDMETHOD(get_SignalLocked)(BOOLEAN* locked) PURE;

protected:
    ~IBDA_SignalStatistics() = default;
};

struct IBDA_TIF_REGISTRATION : public IUnknown {
    STDMETHOD(RegisterTIFEx)(IPin* tifInput, ULONG* context, IUnknown** marshalled) PURE;
    STDMETHOD(UnregisterTIF)(ULONG context) PURE;

protected:
    ~IBDA_TIF_REGISTRATION() = default;
};

#undef BDA_LONG_PROPERTY
