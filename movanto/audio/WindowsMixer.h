// Access to one device of the system's audio mixer: its destination and source lines with their
// controls, read once; the recording source (a TV tuner, say) and the levels and mutes of
// recording, line-in, wave-out and master; and the controls' saved values, kept in the registry
// under "...\VCRMixer" and written back when the object goes, so that the mixer returns to the
// state read at construction (or loaded).
//
// Set operations answer the mixer's result (0 success), or 1 when there was nothing to do: no
// open mixer, no such line or control. Reads answer -1 then, names null.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstddef>
#include <memory>
#include <vector>

class CMixerControl {
public:
    CMixerControl(HMIXER mixer, const MIXERCONTROLA& control);

    // Switches: the flag; faders: a percentage; list controls: an item index, or -1 for the
    // selection read at construction. name (list controls only, may be null): the source's short
    // name, which the item's text must contain, else the index itself is taken.
    MMRESULT Set(long value, const char* name);
    // Writes the saved value.
    MMRESULT Restore() { return Set(m_savedValue, nullptr); }

    const MIXERCONTROLA& Record() const { return m_control; }
    DWORD Type() const { return m_control.dwControlType; }
    bool IsSwitch() const;
    bool IsFader() const;
    bool IsList() const;
    long SavedValue() const { return m_savedValue; }
    // Takes a stored value when it is one this control can hold (a percentage, 0/1, or -1 for
    // lists); false leaves the saved value.
    bool TakeSavedValue(long value);

private:
    MMRESULT Write(void* details, DWORD size, DWORD items);

    HMIXER m_mixer;
    MIXERCONTROLA m_control;
    DWORD m_unsigned = 0;
    LONG m_boolean = 0;
    std::vector<MIXERCONTROLDETAILS_BOOLEAN> m_initialSelection;
    long m_savedValue = 0;
};

class CMixerLine {
public:
    CMixerLine(HMIXER mixer, const MIXERLINEA& line);

    // The volume control, else the fader.
    MMRESULT SetVolume(long percent);
    long GetVolume() const;
    // The mute control; else the on/off control gets !flag; else the volume (or fader) 0 % or 100 %.
    MMRESULT SetMute(bool flag);
    // On a destination line: its single-select control, else its multiplexer, picks the source.
    MMRESULT SelectSource(const CMixerLine& source);
    void RestoreAll();

    const MIXERLINEA& Record() const { return m_line; }
    bool IsSource() const { return (m_line.dwComponentType & MIXERLINE_COMPONENTTYPE_SRC_FIRST) != 0; }
    const char* ShortName() const { return m_line.szShortName; }
    const char* Name() const { return m_line.szName; }
    std::vector<std::unique_ptr<CMixerControl>>& Controls() { return m_controls; }
    const std::vector<std::unique_ptr<CMixerControl>>& Controls() const { return m_controls; }
    CMixerControl* FindControl(DWORD type) const;

private:
    HMIXER m_mixer;
    MIXERLINEA m_line;
    std::vector<std::unique_ptr<CMixerControl>> m_controls;
};

class CMixer {
public:
    explicit CMixer(UINT mixerId);
    explicit CMixer(const char* productName);
    ~CMixer();
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    void RestoreAll();
    const char* GetDeviceName() const;

    int GetRecordSourceCount() const;
    // index in: the source's number among the recording sources; out: (line << 4) | destination,
    // 0 when there is none.
    const char* GetRecordSourceName(int* index) const;
    const char* GetSelectedRecordSourceName() const;
    int SelectRecordSource(const char* name);
    // buffer: 128 bytes; empty searches "tuner", then "tv"; receives the found line's short name.
    int SelectTunerSource(char* buffer);

    MMRESULT SetMasterVolume(long percent);
    MMRESULT SetMasterMute(bool flag);
    long GetMasterVolume() const;
    MMRESULT SetLineInVolume(long percent);
    MMRESULT SetLineInMute(bool flag);
    MMRESULT SetWaveOutVolume(long percent);
    MMRESULT SetWaveOutMute(bool flag);
    MMRESULT SetRecordVolume(long percent);
    MMRESULT SetRecordMasterVolume(long percent);

    void SaveSettings() const;
    // 0 when the stored settings were read, 1 when there were none for this mixer; throws
    // CInfoException (E_FAIL) when the program's version resource names no key.
    int LoadSettings();

    // The settings blob: the product name (32 bytes), then per destination its lines from the
    // last source to the destination, each its short name (16) and per control its short name
    // (16) and saved value (32-bit little-endian); untouched bytes 0xAB.
    size_t BlobSize() const;
    std::vector<BYTE> BuildSettingsBlob() const;
    // 0 when the blob belongs to this mixer (size and product name) and was read.
    int ReadSettingsBlob(const BYTE* blob, size_t size);

    CMixerLine* FindLineByType(DWORD componentType, DWORD destinationMask, const char* name) const;
    CMixerLine* FindLineByName(const char* name, DWORD destinationMask, int mode) const;

    bool IsOpen() const { return m_mixer != nullptr; }
    CMixerLine* RecordSource() const { return m_recordSource; }
    CMixerLine* MonitorLine() const { return m_monitorLine; }

private:
    void Open(UINT mixerId);
    void BuildLines();
    void FindMonitorLine();
    // The first line of that type under any destination.
    CMixerLine* FirstLineOfType(DWORD componentType) const;
    CMixerLine* FindLineInSearch(const DWORD* types, size_t count, DWORD firstMask) const;
    MMRESULT SetMonitoredVolume(CMixerLine* line, long percent);
    MMRESULT SetMonitoredMute(CMixerLine* line, bool flag);
    CMixerLine* LineInLine();

    HMIXER m_mixer = nullptr;
    MIXERCAPSA m_caps{};
    std::vector<std::vector<std::unique_ptr<CMixerLine>>> m_lines;
    CMixerLine* m_recordSource = nullptr;
    CMixerLine* m_monitorLine = nullptr;
};
