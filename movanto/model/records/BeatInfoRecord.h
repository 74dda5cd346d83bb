// The beat information of a wave project: the material's tempo, bar measure, key and display
// values. It is stored verbatim as the "ruvi" chunk of wave files, so its layout is a file format
// (176 bytes, little-endian); it is read and written field by field. Tempo values are fixed-point
// numbers: an integer part plus a fraction in units of 1e-8.
#pragma once

#include <cstddef>
#include <cstdint>

#define BEAT_INFO_RECORD_SIZE 176
#define BEAT_INFO_OLD_RECORD_SIZE 124 // older files end before the word at 124
#define BEAT_INFO_TEXT_SIZE 30
#define BEAT_INFO_KEY1_SIZE 32

struct BeatInfoRecord {
    int32_t bi_Carried0;
    int32_t bi_ColourIndex;
    int32_t bi_Colour; // -1: the default colour
    int32_t bi_Word12; // -1 before a file's chunks are read
    int32_t bi_Tempo0Integer;
    int32_t bi_Tempo0Fraction;
    int32_t bi_BeatsPerBar;
    int32_t bi_BeatUnit;
    uint16_t bi_Carried32;
    char bi_KeyText[BEAT_INFO_TEXT_SIZE];
    char bi_SecondText[BEAT_INFO_TEXT_SIZE];
    char bi_ThirdText[BEAT_INFO_TEXT_SIZE];
    uint32_t bi_KindWord; // cleared before a record is read; bit 9 and the low byte tell the material
    int32_t bi_Tempo1Integer;
    int32_t bi_Tempo1Fraction;
    char bi_Key1Text[BEAT_INFO_KEY1_SIZE]; // the key belonging to tempo value 1
    int32_t bi_Tempo2Integer;
    int32_t bi_Tempo2Fraction;
};
static_assert(sizeof(BeatInfoRecord) == BEAT_INFO_RECORD_SIZE, "the beat-info record is 176 bytes");
static_assert(offsetof(BeatInfoRecord, bi_KeyText) == 34 && offsetof(BeatInfoRecord, bi_KindWord) == 124 &&
                  offsetof(BeatInfoRecord, bi_Key1Text) == 136 &&
                  offsetof(BeatInfoRecord, bi_Tempo2Fraction) == 172,
              "the beat-info record keeps its file layout");

// Writes the record's 176 bytes; false when the buffer is smaller.
bool WriteBeatInfoRecord(const BeatInfoRecord* record, uint8_t* out, int32_t size);
// Reads a record of 124 to 176 bytes (more is read as 176): bytes 124 to 175 are cleared first,
// so an older record reads with a zero tail. False, and the record unchanged, for a null buffer or
// fewer than 124 bytes.
bool ReadBeatInfoRecord(const uint8_t* data, int32_t size, BeatInfoRecord* record);

// integer + fraction x 1e-8 (the fraction only when it is not 0).
double FixedE8ToDouble(int32_t integerPart, int32_t fraction);
// Tempo value 0, 1 or 2; 0.0 for any other kind and for a null record.
double GetBeatInfoRecordValue(const BeatInfoRecord* record, int32_t kind);
bool IsBeatInfoValueValid(const BeatInfoRecord* record, int32_t kind);
// Tempo value 0 := bpm, unless keepUserTempo is set and value 1 or 2 is a valid tempo (false).
bool SetBeatInfoTempo(BeatInfoRecord* record, double bpm, bool keepUserTempo);
bool SetBeatInfoTempo(BeatInfoRecord* record, float bpm, bool keepUserTempo);
// Tempo value 2 := tempo value 0.
bool CopyTempoToUserTempo(BeatInfoRecord* record);
// Clears bytes 124 to 175.
void ClearBeatInfoTail(BeatInfoRecord* record);
