// The layouts of the fixed records of project-family files, one table per record: the field's
// name, offset, type (and count) and the default a reader sets before it loads the stored bytes.
// Bytes no field names are reserved and written as zero. Each table is checked at compile time
// against its record's size and for fields sharing a byte.
#pragma once

#include "project/MovieFiles.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectTrackChunks.h"
#include "project/RecordLayout.h"
#include "project/StoredVideoEffects.h"
#include "project/WaveProjectFiles.h"

// The check sees what stands in kFields, so a field declared but not listed there is neither
// tested nor given its default by PutDefaults. #ns puts the namespace name into the message, so a
// failing build names the record. The uses supply the semicolon, and the macro is undefined at the
// end of this header so that it does not reach the includers.
#define RECORD_LAYOUT_CHECK(ns, size)                                                                        \
    static_assert(recordlayout::FitsAndDoesNotOverlap(ns::kFields, size), #ns " fields overlap or overrun")

// "objc" (FileObject).
namespace fo {
// The record ends with OrigEndSample at byte 324. ReadObjectFileInfo sets the defaults and then
// loads min(chunk size, 324) bytes, so a default survives where the chunk is too short to reach
// its field; a full chunk replaces the defaults, even by zero. Moving a field changes what
// existing files mean; a new one belongs in a reserved gap or behind the end.
inline constexpr Field<int32_t> ProjectInfoNum{"fo_ProjectInfoNum", 0};
inline constexpr Field<int32_t> SampleInfoNum{"fo_SampleInfoNum", 4};
inline constexpr Field<int32_t> StartSample{"fo_StartSample", 8};
inline constexpr Field<int32_t> EndSample{"fo_EndSample", 12};
// The length of an object is EndZeit minus StartZeit, as ReadObjectFileLength computes it. Both
// are 64 bits wide while StartSample and EndSample are 32, so a value must not be carried from one
// pair to the other without a range check.
inline constexpr Field<int64_t> StartZeit{"fo_StartZeit", 16};
inline constexpr Field<int64_t> EndZeit{"fo_EndZeit", 24};
// Bytes 32 to 35 in front of it have no field, like 68 to 71, 104 to 107, 260 to 263, 268 to 271
// and 300 to 315. They keep the zeros of the cleared record unless a loaded chunk brings other
// bytes.
inline constexpr Field<int32_t> FileBacked{"fo_FileBacked", 36}; // 128 for a file-backed sample
inline constexpr Field<int64_t> HeadLength{"fo_HeadLength", 40};
inline constexpr Field<uint32_t> Flags{"fo_Flags", 48};
inline constexpr Field<int32_t> LowLimit{"fo_LowLimit", 52};
inline constexpr Field<int32_t> HighLimit{"fo_HighLimit", 56};
inline constexpr Field<int32_t> Group{"fo_Group", 60};
inline constexpr Field<int32_t> PrevGroup{"fo_PrevGroup", 64};
inline constexpr Field<int64_t> StartOffset{"fo_StartOffset", 72};
inline constexpr Field<int64_t> EndOffset{"fo_EndOffset", 80};
inline constexpr Field<int32_t> Volume{"fo_Volume", 88};
inline constexpr Field<int32_t> VolumeWord{"fo_VolumeWord", 92}; // written 0
inline constexpr Field<int32_t> LoopStart{"fo_LoopStart", 96};
inline constexpr Field<int32_t> LoopEnd{"fo_LoopEnd", 100};
inline constexpr Field<int32_t> Loop{"fo_Loop", 108};
// Two int32 words at 112 and 116. Get(Bytes, 1) reads offset 116; an index of 2 is refused by the
// count, so Put then does nothing and Get gives 0.
inline constexpr Field<int32_t> Bytes{"fo_Bytes", 112, 0, 2}; // two byte values, widened
// Put cuts a name to 31 bytes and fills the rest with zeros. A loaded chunk may use the full 32
// without a terminator; Get adds one of its own, so a buffer of 33 bytes loses nothing, while one
// of 32 drops the last byte of such a name.
inline constexpr TextField Name{"fo_Name", 120, 32};
inline constexpr Field<int32_t> Word152{"fo_Word152", 152};
// A title's movement word (0 still; 0x10 across, 0x20 up or down, with 0x40/0x80 for the direction).
// Files written before it was kept hold 0 here: their titles read as still ones.
inline constexpr Field<uint32_t> TitleMotion{"fo_TitleMotion", 156};
// The default 100.0 shows for chunks that end at byte 160 or earlier. A longer chunk written with
// 0 reads as 0, so code using the field meets both values.
inline constexpr Field<float> Percent{"fo_Percent", 160, 100.0f}; // written 0
inline constexpr Field<int32_t> Word0{"fo_Word0", 164};
inline constexpr Field<uint32_t> Word2{"fo_Word2", 168};
inline constexpr Field<uint32_t> Word3{"fo_Word3", 172};
// The -1 keeps a word the chunk did not hold apart from a stored 0. Word228, TrackIndex, Word264,
// AudioStream, the OrigLoop pair and the OrigStartSample and OrigEndSample pair follow the same
// rule: a chunk of 176 bytes leaves them at -1.
inline constexpr Field<int32_t> Word176{"fo_Word176", 176, -1};
inline constexpr Field<uint32_t> EffectWord{"fo_EffectWord", 180};
inline constexpr Field<uint32_t> Word184{"fo_Word184", 184};
inline constexpr Field<float> TimeFactor{"fo_TimeFactor", 188, 1.0f};
inline constexpr Field<int32_t> OrigLoopStart{"fo_OrigLoopStart", 192, -1};
inline constexpr Field<int32_t> OrigLoopEnd{"fo_OrigLoopEnd", 196, -1};
inline constexpr Field<float> ObjectFactor{"fo_ObjectFactor", 200};
inline constexpr Field<uint32_t> TimeStretchMode{"fo_TimeStretchMode", 204};
inline constexpr Field<uint32_t> Flags2{"fo_Flags2", 208};
inline constexpr Field<uint32_t> CurveActive{"fo_CurveActive", 212, 0, 4};
inline constexpr Field<int32_t> Word228{"fo_Word228", 228, -1};
inline constexpr Field<int32_t> TrackIndex{"fo_TrackIndex", 232, -1};
inline constexpr Field<int32_t> PictureWidth{"fo_PictureWidth", 236};
inline constexpr Field<int32_t> PictureHeight{"fo_PictureHeight", 240};
inline constexpr Field<uint32_t> Word5{"fo_Word5", 244};
inline constexpr Field<double> AspectRatio{"fo_AspectRatio", 248};
inline constexpr Field<int32_t> MidiNumber{"fo_MidiNumber", 256};
inline constexpr Field<int32_t> Word264{"fo_Word264", 264, -1};
inline constexpr Field<double> EffectValue1{"fo_EffectValue1", 272};
inline constexpr Field<double> EffectValue2{"fo_EffectValue2", 280};
inline constexpr Field<double> ResampleFactor{"fo_ResampleFactor", 288};
inline constexpr Field<int32_t> AudioStream{"fo_AudioStream", 296, -1};
inline constexpr Field<int32_t> OrigStartSample{"fo_OrigStartSample", 316, -1};
inline constexpr Field<int32_t> OrigEndSample{"fo_OrigEndSample", 320, -1};
// PutDefaults and the layout check work from this table, not from the declarations, so a new field
// needs its entry here as well. For PutDefaults the order is free, since an entry carries its own
// offset and no two fields share a byte.
inline constexpr FieldInfo kFields[] = {ProjectInfoNum.Info(),  SampleInfoNum.Info(),
                                        StartSample.Info(),     EndSample.Info(),
                                        StartZeit.Info(),       EndZeit.Info(),
                                        FileBacked.Info(),      HeadLength.Info(),
                                        Flags.Info(),           LowLimit.Info(),
                                        HighLimit.Info(),       Group.Info(),
                                        PrevGroup.Info(),       StartOffset.Info(),
                                        EndOffset.Info(),       Volume.Info(),
                                        VolumeWord.Info(),      LoopStart.Info(),
                                        LoopEnd.Info(),         Loop.Info(),
                                        Bytes.Info(),           Name.Info(),
                                        Word152.Info(),         TitleMotion.Info(),
                                        Percent.Info(),
                                        Word0.Info(),           Word2.Info(),
                                        Word3.Info(),           Word176.Info(),
                                        EffectWord.Info(),      Word184.Info(),
                                        TimeFactor.Info(),      OrigLoopStart.Info(),
                                        OrigLoopEnd.Info(),     ObjectFactor.Info(),
                                        TimeStretchMode.Info(), Flags2.Info(),
                                        CurveActive.Info(),     Word228.Info(),
                                        TrackIndex.Info(),      PictureWidth.Info(),
                                        PictureHeight.Info(),   Word5.Info(),
                                        AspectRatio.Info(),     MidiNumber.Info(),
                                        Word264.Info(),         EffectValue1.Info(),
                                        EffectValue2.Info(),    ResampleFactor.Info(),
                                        AudioStream.Info(),     OrigStartSample.Info(),
                                        OrigEndSample.Info()};
} // namespace fo
RECORD_LAYOUT_CHECK(fo, FILE_OBJECT_SIZE);

// "oeff" (FileEffects): the legacy form of an object's video effects.
namespace fe {
// Position is the one field of this record with a default: its 16 bytes over a count of 4 make
// PutDefaults step by 4 and put -1 at 12, 16, 20 and 24. A position the chunk did not reach
// therefore reads -1 and not 0, which is a possible per-mille value.
inline constexpr Field<uint32_t> MixFlags{"fe_MixFlags", 0};
inline constexpr Field<uint32_t> Flags2{"fe_Flags2", 4};
inline constexpr Field<uint32_t> Flags3{"fe_Flags3", 8};
// Legacy position x, y, width, height in per mille of the monitor.
inline constexpr Field<int32_t> Position{"fe_Position", 12, -1, 4};
// The written 5 and 200 are not defaults. The table leaves both words at 0 for a short chunk, and
// a writer has to put them itself; the same holds for the 100.0 of Percent136 and Percent140.
inline constexpr Field<int32_t> LegacyWord28{"fe_LegacyWord28", 28}; // written 5
inline constexpr Field<int32_t> LegacyWord32{"fe_LegacyWord32", 32}; // written 200
inline constexpr Field<int32_t> LegacyWord36{"fe_LegacyWord36", 36};
inline constexpr Field<int32_t> MixWords{"fe_MixWords", 40, 0, 6};
// The field ends at byte 68, and no field covers 68 to 135. Percent136 must stay at its offset
// although the space before it looks free to close up.
inline constexpr Field<float> TimeStretch{"fe_TimeStretch", 64};
inline constexpr Field<float> Percent136{"fe_Percent136", 136}; // written 100.0
inline constexpr Field<float> Percent140{"fe_Percent140", 140}; // written 100.0
inline constexpr Field<int32_t> MixPairs{"fe_MixPairs", 144, 0, 10};
inline constexpr Field<uint32_t> Active{"fe_Active", 184, 0, 4};
inline constexpr Field<uint32_t> Preprocessing{"fe_Preprocessing", 200};
// Element i belongs to effect kCropFirstEffect + i: element 0 at byte 204 is effect 86 and element
// 3 at byte 216 is effect 89. The base and the order of the four must stay as they are, or stored
// crops land on other effects.
inline constexpr Field<int32_t> Crop{"fe_Crop", 204, 0, 4}; // the values of effects 86 to 89
inline constexpr uint32_t kCropFirstEffect = 86;
inline constexpr Field<int32_t> Version{"fe_Version", 220};
inline constexpr Field<uint32_t> Options{"fe_Options", 224};
inline constexpr Field<int32_t> MixWords2{"fe_MixWords2", 228, 0, 2};
inline constexpr FieldInfo kFields[] = {
    MixFlags.Info(),     Flags2.Info(),       Flags3.Info(),   Position.Info(),      LegacyWord28.Info(),
    LegacyWord32.Info(), LegacyWord36.Info(), MixWords.Info(), TimeStretch.Info(),   Percent136.Info(),
    Percent140.Info(),   MixPairs.Info(),     Active.Info(),   Preprocessing.Info(), Crop.Info(),
    Version.Info(),      Options.Info(),      MixWords2.Info()};
} // namespace fe
RECORD_LAYOUT_CHECK(fe, FILE_EFFECTS_SIZE);

// "oefa" (FileEffectArray).
namespace fa {
// 119 values of 4 bytes take 476 bytes, which fit the 480 that CFileRecord keeps inline; a record
// above that size costs a heap allocation for each object read or written. vd::Values has the same
// count, so an index valid here is valid there.
inline constexpr Field<int32_t> Values{"fa_Values", 0, 0, 119};
inline constexpr FieldInfo kFields[] = {Values.Info()};
} // namespace fa
RECORD_LAYOUT_CHECK(fa, FILE_EFFECT_ARRAY_SIZE);

// "oefc" (FileEffectFlags).
namespace fc {
// The four words end at byte 16, where Version begins. A chunk of 16 bytes therefore gives the
// flags whole and a Version of 0.
inline constexpr Field<uint32_t> Active{"fc_Active", 0, 0, 4};
inline constexpr Field<int32_t> Version{"fc_Version", 16};
inline constexpr FieldInfo kFields[] = {Active.Info(), Version.Info()};
} // namespace fc
RECORD_LAYOUT_CHECK(fc, FILE_EFFECT_FLAGS_SIZE);

// "otrn": tempo and transposition of an object.
namespace ot {
// Neither field has a default: a chunk of 4 bytes gives its tempo with a transposition of 0, and
// an empty one reads as 0 for both.
inline constexpr Field<float> Bpm{"ot_Bpm", 0};
inline constexpr Field<int32_t> Transpose{"ot_Transpose", 4};
inline constexpr FieldInfo kFields[] = {Bpm.Info(), Transpose.Info()};
} // namespace ot
RECORD_LAYOUT_CHECK(ot, FILE_OBJECT_TEMPO_SIZE);

// "hcin": the object's hint word (a marker's "hcin" carries two hint words).
namespace hc {
// The record has room for the marker's two words. A chunk that carries one word fills HintWord and
// leaves HintWord2 at 0, so a reader cannot tell a missing second word from a stored 0 without
// looking at the chunk size.
inline constexpr Field<int32_t> HintWord{"hc_HintWord", 0};
inline constexpr Field<int32_t> HintWord2{"hc_HintWord2", 4};
inline constexpr FieldInfo kFields[] = {HintWord.Info(), HintWord2.Info()};
} // namespace hc
RECORD_LAYOUT_CHECK(hc, FILE_OBJECT_HINT_SIZE);

// "usgr": the object's link to the objects that share its effects.
namespace ug {
// Three int32 words fill the 12 bytes exactly. A fourth field would overrun the record and stop
// the build until this size is raised with it.
inline constexpr uint32_t kSize = 12;
inline constexpr Field<int32_t> LinkId{"ug_LinkId", 0};
inline constexpr Field<int32_t> LinkLeader{"ug_LinkLeader", 4};
inline constexpr Field<int32_t> ObjectWord{"ug_ObjectWord", 8};
inline constexpr FieldInfo kFields[] = {LinkId.Info(), LinkLeader.Info(), ObjectWord.Info()};
} // namespace ug
RECORD_LAYOUT_CHECK(ug, ug::kSize);

// "phoi" (FilePlaceholderInfo).
namespace fph {
inline constexpr Field<int32_t> Id{"fph_Id", 0};
// The text runs from 4 to 515, with 511 bytes of it usable through Put. Together with Audio it
// makes the record larger than the inline buffer of CFileRecord, so a placeholder record lives on
// the heap.
inline constexpr TextField Description{"fph_Description", 4, 512};
inline constexpr Field<int32_t> FitMode{"fph_FitMode", 516};
// The -1 here and in EndTime tells a time the chunk did not hold from a stored time of 0.
inline constexpr Field<int64_t> StartTime{"fph_StartTime", 520, -1};
inline constexpr Field<int64_t> EndTime{"fph_EndTime", 528, -1};
inline constexpr Field<int32_t> AspectNumerator{"fph_AspectNumerator", 536};
// A default of 1 lets numerator / denominator be computed for a chunk that ends before this field:
// the result is then the plain numerator, not a division by zero. A stored 0 still replaces the 1.
inline constexpr Field<int32_t> AspectDenominator{"fph_AspectDenominator", 540, 1};
inline constexpr Field<uint32_t> Flags{"fph_Flags", 544};
inline constexpr TextField Audio{"fph_Audio", 548, 1024};
inline constexpr FieldInfo kFields[] = {
    Id.Info(),      Description.Info(),     FitMode.Info(),           StartTime.Info(),
    EndTime.Info(), AspectNumerator.Info(), AspectDenominator.Info(), Flags.Info(),
    Audio.Info()};
} // namespace fph
RECORD_LAYOUT_CHECK(fph, FILE_PLACEHOLDER_INFO_SIZE);

// "omid": the MIDI settings of an object (the 16-channel tables of its MIDI track).
namespace om {
// The fields follow each other without a gap from 0 to 121, at byte steps and not on aligned
// addresses. That works because CFileRecord copies bytes and does not overlay a struct.
inline constexpr Field<int32_t> TempoWord{"om_TempoWord", 0};
// Table t begins at 4 + 16 * t, so the three lie at 4, 20 and 36. As a BytesField the block is put
// and got as a whole, 48 bytes from or to the caller's buffer.
inline constexpr BytesField ChannelTables{"om_ChannelTables", 4, 48}; // three tables of 16 bytes
// 18 values of 2 bytes cover 52 to 87. Entry 15 is at 82, and the two words behind the tables are
// entries 16 and 17 at 84 and 86.
inline constexpr Field<int16_t> Words16{"om_Words16", 52, 0, 18};     // 16 entries, then two words
inline constexpr Field<uint8_t> Byte88{"om_Byte88", 88};
inline constexpr Field<uint8_t> Byte89{"om_Byte89", 89};          // low four bits
// The second table starts at index 16, byte 106. A value of 9 is stored as 10, and a stored 0
// stands for -1, so the zeros of a cleared or short record mean -1 and not value 0. 255 has no
// stored form, as its successor does not fit a byte.
inline constexpr Field<uint8_t> PlusOne{"om_PlusOne", 90, 0, 32}; // two tables, v stored as v + 1
inline constexpr FieldInfo kFields[] = {TempoWord.Info(), ChannelTables.Info(), Words16.Info(),
                                        Byte88.Info(),    Byte89.Info(),        PlusOne.Info()};
} // namespace om
RECORD_LAYOUT_CHECK(om, FILE_MIDI_OBJECT_SIZE);

// "orul": the head of a rubber curve.
namespace rch {
// The table carries no defaults, so the -1 of Minus1 comes from the writer; a record merely
// cleared, or loaded from a short chunk, holds 0 there.
inline constexpr Field<int32_t> EffectId{"rch_EffectId", 0};
inline constexpr Field<int32_t> Minus1{"rch_Minus1", 4}; // written -1
inline constexpr Field<uint32_t> Flags{"rch_Flags", 8};
inline constexpr FieldInfo kFields[] = {EffectId.Info(), Minus1.Info(), Flags.Info()};
} // namespace rch
RECORD_LAYOUT_CHECK(rch, FILE_CURVE_HEADER_SIZE);

// "orup": one point of a rubber curve.
namespace rcp {
inline constexpr Field<int64_t> Position{"rcp_Position", 0};
inline constexpr Field<int32_t> Value{"rcp_Value", 8};
inline constexpr Field<int32_t> Value2{"rcp_Value2", 12};
inline constexpr Field<int32_t> EffectId{"rcp_EffectId", 16};
// Bytes 20 to 23 before it are reserved, which puts the double at a multiple of 8. A chunk of 24
// bytes or less leaves it 0.0, the same as a stored 0.0, so the chunk size has to tell whether the
// position is real.
inline constexpr Field<double> RelPosition{"rcp_RelPosition", 24};
inline constexpr FieldInfo kFields[] = {Position.Info(), Value.Info(), Value2.Info(), EffectId.Info(),
                                        RelPosition.Info()};
} // namespace rcp
RECORD_LAYOUT_CHECK(rcp, FILE_CURVE_POINT_SIZE);

// ProjectDateInfo, inside "SVIP" and "DTIO".
namespace pdi {
// Both words default to 0xFFFFFFFF; joined as low and high they give the 64-bit -1 that means
// unset. Setting one word alone leaves a value that is neither unset nor a full date, so the two
// must be put together.
inline constexpr Field<uint32_t> DateTime{"pdi_DateTime", 0, 0xFFFFFFFFu, 2}; // low, high; -1 unset
inline constexpr TextField DateText{"pdi_DateText", 8, 128};
inline constexpr Field<uint32_t> Flags{"pdi_Flags", 136};
inline constexpr FieldInfo kFields[] = {DateTime.Info(), DateText.Info(), Flags.Info()};
} // namespace pdi
RECORD_LAYOUT_CHECK(pdi, PROJECT_DATE_INFO_SIZE);

// "SVIP" (FileVIPInfo). The defaults are those of a header built without an arrangement.
namespace svip {
// ReadProjectFileHeader lays these defaults down before it loads a header chunk, and for all the
// header kinds it accepts, not just "SVIP". With Periods at 44100 too, the default size equals one
// second's worth of samples.
inline constexpr Field<int64_t> Size{"svip_Size", SVIP_SIZE, 44100};
inline constexpr Field<int32_t> Tracks{"svip_Tracks", SVIP_TRACKS, 2};
inline constexpr Field<int32_t> FlagValue{"svip_FlagValue", SVIP_FLAG_VALUE, 9};
// This default is what keeps the rate non-zero when a header chunk ends before it.
// ReadProjectFileSampleRate passes it on in that case, so a 44100 from there need not have been
// stored in the file.
inline constexpr Field<int32_t> Periods{"svip_Periods", SVIP_PERIODS, 44100};
inline constexpr Field<int32_t> Kind{"svip_Kind", SVIP_KIND};
inline constexpr Field<double> FrameRate{"svip_FrameRate", SVIP_FRAMERATE, 25.0};
inline constexpr Field<float> Bpm{"svip_Bpm", SVIP_BPM, -1.0f};
inline constexpr Field<int32_t> Mode{"svip_Mode", SVIP_MODE, 2};
// A BytesField takes no default, since PutDefault skips the types Bytes and Text. A header that
// lacks these 52 bytes holds zeros here.
inline constexpr BytesField Version{"svip_Version", SVIP_VERSION, 52};
inline constexpr Field<int32_t> BuildDate{"svip_BuildDate", SVIP_BUILD_DATE};
inline constexpr Field<int32_t> Width{"svip_Width", SVIP_WIDTH};
inline constexpr Field<int32_t> Height{"svip_Height", SVIP_HEIGHT};
inline constexpr Field<double> Aspect{"svip_Aspect", SVIP_ASPECT};
inline constexpr Field<int32_t> Tracks2{"svip_Tracks2", SVIP_TRACKS2, -1};
inline constexpr Field<int32_t> DateWord{"svip_DateWord", SVIP_DATE_WORD};
// The three date fields are a pdi record placed at SVIP_DATE_INFO. Offsets and text width are
// taken from pdi and follow a change there, but the default 0xFFFFFFFF is repeated by hand and has
// to be kept equal to the one in pdi.
inline constexpr Field<uint32_t> DateTime{"svip_DateTime", SVIP_DATE_INFO + pdi::DateTime.offset, 0xFFFFFFFFu,
                                          2};
inline constexpr TextField DateText{"svip_DateText", SVIP_DATE_INFO + pdi::DateText.offset,
                                    pdi::DateText.width};
inline constexpr Field<uint32_t> DateFlags{"svip_DateFlags", SVIP_DATE_INFO + pdi::Flags.offset};
inline constexpr TextField FileName{"svip_FileName", SVIP_FILE_NAME, 256};
inline constexpr FieldInfo kFields[] = {Size.Info(),     Tracks.Info(),    FlagValue.Info(), Periods.Info(),
                                        Kind.Info(),     FrameRate.Info(), Bpm.Info(),       Mode.Info(),
                                        Version.Info(),  BuildDate.Info(), Width.Info(),     Height.Info(),
                                        Aspect.Info(),   Tracks2.Info(),   DateWord.Info(),  DateTime.Info(),
                                        DateText.Info(), DateFlags.Info(), FileName.Info()};
} // namespace svip
RECORD_LAYOUT_CHECK(svip, FILE_VIP_INFO_SIZE);

// "PROI" (FileProjectInfo). The words A to T are arrangement words the file carries unchanged.
namespace proi {
// BarMeasures is the one field of this record with a default. From a short chunk the others read
// as zero, the tempo, the frame rate and the gains among them, so a caller must be ready for a 0
// before it divides by one of them.
inline constexpr Field<int32_t> WordA{"proi_WordA", 0};
inline constexpr Field<int32_t> WordB{"proi_WordB", 4};
inline constexpr Field<int32_t> DrawMode{"proi_DrawMode", 8};
inline constexpr Field<int32_t> WordC{"proi_WordC", 12};
inline constexpr Field<int32_t> WordD{"proi_WordD", 16};
inline constexpr Field<int32_t> Periods{"proi_Periods", 20};
inline constexpr Field<int32_t> RecordVersion{"proi_RecordVersion", 24};   // always 4
inline constexpr Field<int32_t> RasterDivision{"proi_RasterDivision", 28}; // word E
inline constexpr Field<float> Bpm{"proi_Bpm", 32};
inline constexpr Field<int32_t> TicksPerBeat{"proi_TicksPerBeat", 36};
inline constexpr Field<int32_t> DoubleValue{"proi_DoubleValue", 40};
inline constexpr Field<float> FloatValue{"proi_FloatValue", 44};
inline constexpr Field<int16_t> RasterOn{"proi_RasterOn", 48};
inline constexpr Field<int16_t> RasterKind{"proi_RasterKind", 50};
inline constexpr Field<int32_t> WordF{"proi_WordF", 52};
inline constexpr Field<int32_t> RasterUnit{"proi_RasterUnit", 56}; // word G
inline constexpr Field<int32_t> WordH{"proi_WordH", 84};
// Three view records of the first track: int32, int32, int64, int64 each.
inline constexpr uint32_t kViews = PROI_VIEWS;
// A view needs 24 bytes: two int32 and two int64 values. The step between records may not be
// smaller, or the entries of view 0 and view 1 in kFields would share bytes and the layout check
// would fail.
inline constexpr uint32_t kViewSize = PROI_VIEW_SIZE;
inline constexpr Field<int32_t> ViewValueTop{"proi_ViewValueTop", kViews};
inline constexpr Field<int32_t> ViewValueBottom{"proi_ViewValueBottom", kViews + 4};
inline constexpr Field<int64_t> ViewStart{"proi_ViewStart", kViews + 8};
inline constexpr Field<int64_t> ViewEnd{"proi_ViewEnd", kViews + 16};
// The field of view record v.
template <typename T> constexpr Field<T> View(const Field<T>& f, uint32_t v) {
    // Name, default and count stay and the offset alone moves: View(ViewEnd, 2) lies at kViews + 2
    // * kViewSize + 16. v is not checked and must be 0 to 2; the plain fields above address view
    // 0.
    return {f.name, f.offset + kViewSize * v, f.dflt, f.count};
}
// ReadHdpSourceInfo hands this word to its caller. A chunk that ends before it gives 0, and the
// call does not report the difference.
inline constexpr Field<uint32_t> Flags{"proi_Flags", PROI_FLAGS};
inline constexpr Field<float> BpmRaster{"proi_BpmRaster", 196};
inline constexpr TextField Text200{"proi_Text200", 200, 260};
// Bytes 460 to 471 between the text and this double are reserved. The 1.0 has to be put by the
// writer, since the table gives the field no default and a short chunk reads 0.0.
inline constexpr Field<double> One{"proi_One", 472}; // written 1.0
inline constexpr Field<int32_t> WordI{"proi_WordI", 480};
inline constexpr Field<int32_t> WriteTime{"proi_WriteTime", 484};
inline constexpr Field<int32_t> ShiftBits{"proi_ShiftBits", 488};
inline constexpr Field<uint32_t> MasterFlags{"proi_MasterFlags", 500};
// Element 0 at byte 504 is left and element 1 at 508 is right. A cleared record has both at 0.0,
// so a writer that forgets one of them stores a gain of 0 for that side.
inline constexpr Field<float> MasterGain{"proi_MasterGain", 504, 0.0f, 2}; // left, right
inline constexpr Field<float> Ninety{"proi_Ninety", 512, 0.0f, 2};         // written 90.0
// The same two gains are stored twice, here and in AuxGainDb. Nothing in the record ties the forms
// together, so a writer that changes one must put the other as well.
inline constexpr Field<float> AuxGain{"proi_AuxGain", 520, 0.0f, 2};
inline constexpr Field<float> AuxGainDb{"proi_AuxGainDb", 528, 0.0f, 2};
inline constexpr Field<int32_t> WordJ{"proi_WordJ", 536};
inline constexpr TextField Text1{"proi_Text1", 540, 16};
inline constexpr TextField Text2{"proi_Text2", 556, 128};
inline constexpr Field<int32_t> CurrentTrack{"proi_CurrentTrack", 684}; // word K
inline constexpr Field<int32_t> TrackCount{"proi_TrackCount", 688};     // word L
inline constexpr Field<int32_t> ViewRange{"proi_ViewRange", 692, 0, 4}; // words M to P
inline constexpr Field<int32_t> WordsQR{"proi_WordsQR", 708, 0, 2};
inline constexpr Field<double> FrameRate{"proi_FrameRate", 720};
inline constexpr Field<double> BpmInitial{"proi_BpmInitial", 728};
inline constexpr Field<int32_t> WordS{"proi_WordS", 736};
inline constexpr Field<uint32_t> Flags2{"proi_Flags2", PROI_FLAGS2};
inline constexpr Field<int32_t> WordT{"proi_WordT", 828};
// The default covers both elements, 4 at byte 836 and 4 at 840, so a chunk that ends before them
// reads as 4/4. ReadHdpSourceInfo sets the same pair by hand; a change of the default has to be
// made there too.
inline constexpr Field<int32_t> BarMeasures{"proi_BarMeasures", 836, 4, 2};
// The view fields are listed once for each of the three records. The bare names would cover view 0
// alone, and an overlap of view 1 or 2 with another field would then go unnoticed.
inline constexpr FieldInfo kFields[] = {WordA.Info(),
                                        WordB.Info(),
                                        DrawMode.Info(),
                                        WordC.Info(),
                                        WordD.Info(),
                                        Periods.Info(),
                                        RecordVersion.Info(),
                                        RasterDivision.Info(),
                                        Bpm.Info(),
                                        TicksPerBeat.Info(),
                                        DoubleValue.Info(),
                                        FloatValue.Info(),
                                        RasterOn.Info(),
                                        RasterKind.Info(),
                                        WordF.Info(),
                                        RasterUnit.Info(),
                                        WordH.Info(),
                                        View(ViewValueTop, 0).Info(),
                                        View(ViewValueBottom, 0).Info(),
                                        View(ViewStart, 0).Info(),
                                        View(ViewEnd, 0).Info(),
                                        View(ViewValueTop, 1).Info(),
                                        View(ViewValueBottom, 1).Info(),
                                        View(ViewStart, 1).Info(),
                                        View(ViewEnd, 1).Info(),
                                        View(ViewValueTop, 2).Info(),
                                        View(ViewValueBottom, 2).Info(),
                                        View(ViewStart, 2).Info(),
                                        View(ViewEnd, 2).Info(),
                                        Flags.Info(),
                                        BpmRaster.Info(),
                                        Text200.Info(),
                                        One.Info(),
                                        WordI.Info(),
                                        WriteTime.Info(),
                                        ShiftBits.Info(),
                                        MasterFlags.Info(),
                                        MasterGain.Info(),
                                        Ninety.Info(),
                                        AuxGain.Info(),
                                        AuxGainDb.Info(),
                                        WordJ.Info(),
                                        Text1.Info(),
                                        Text2.Info(),
                                        CurrentTrack.Info(),
                                        TrackCount.Info(),
                                        ViewRange.Info(),
                                        WordsQR.Info(),
                                        FrameRate.Info(),
                                        BpmInitial.Info(),
                                        WordS.Info(),
                                        Flags2.Info(),
                                        WordT.Info(),
                                        BarMeasures.Info()};
// The reserved word has no field, so the layout check cannot see views that run into it. With
// three views this line allows kViews + 3 * kViewSize up to exactly 184.
static_assert(kViewSize * 3 + kViews <= 184, "the view records end before the reserved word at 184");
} // namespace proi
RECORD_LAYOUT_CHECK(proi, FILE_PROJECT_INFO_SIZE);

// "ofnm": the media file name of a wave project.
namespace ofnm {
// The text fills the whole record. Put keeps the last byte for the terminator, so the longest name
// is FILE_OFNM_SIZE - 1 bytes and a longer one is cut without notice.
inline constexpr TextField Name{"ofnm_Name", 0, FILE_OFNM_SIZE};
inline constexpr FieldInfo kFields[] = {Name.Info()};
} // namespace ofnm
RECORD_LAYOUT_CHECK(ofnm, FILE_OFNM_SIZE);

// "mpri": a slot block of the arrangement as it keeps it; the file fixes only its slot index.
namespace mpri {
// The table knows 4 of the record's bytes, and the check guards no others. Code that handles the
// block has to carry the rest along as raw bytes, or they are written as zeros.
inline constexpr Field<int32_t> Slot{"mpri_Slot", 4};
inline constexpr FieldInfo kFields[] = {Slot.Info()};
} // namespace mpri
RECORD_LAYOUT_CHECK(mpri, FILE_MPRI_SIZE);

// "tvcr": the film's TV margins (left, top, right, bottom in 1/200 of the frame's width or height)
// and the crop switch.
namespace tvcr {
// A left margin of 10 is 10/200, or 5 %, of the width: 36 pixels of a frame 720 wide. Elements 0
// and 2 go with the width, 1 and 3 with the height. On is a separate word, so margins can be kept
// while the switch is off.
inline constexpr Field<int32_t> Margins{"tvcr_Margins", 0, 0, 4};
inline constexpr Field<int32_t> On{"tvcr_On", 16};
inline constexpr FieldInfo kFields[] = {Margins.Info(), On.Info()};
} // namespace tvcr
RECORD_LAYOUT_CHECK(tvcr, FILE_TVCR_SIZE);

// "bkmk": the backup mark of a movie saved in a disc project's backup copy.
namespace bkmk {
// With no default, a chunk of zero bytes reads as mark 0, just like a stored 0.
inline constexpr Field<int32_t> Mark{"bkmk_Mark", 0};
inline constexpr FieldInfo kFields[] = {Mark.Info()};
} // namespace bkmk
RECORD_LAYOUT_CHECK(bkmk, FILE_BKMK_SIZE);

// "trci" (FileTrackInfo).
namespace ti {
// Several ranges have no field: 4 to 11, 16 to 19, 28 to 35, 136 to 151 and 156 to 415. They
// separate fields whose offsets files rely on, so they must not be closed up.
inline constexpr Field<uint32_t> Processing{"ti_Processing", 0};
inline constexpr Field<float> PanFactor{"ti_PanFactor", 12};
inline constexpr Field<int32_t> ProcessingWords{"ti_ProcessingWords", 20, 0, 2};
inline constexpr Field<uint32_t> TrackWord36{"ti_TrackWord36", 36};
inline constexpr Field<uint32_t> TrackFlags{"ti_TrackFlags", 40};
inline constexpr TextField Name{"ti_Name", 44, 40};
inline constexpr Field<int32_t> TrackWords84{"ti_TrackWords84", 84, 0, 4};
inline constexpr Field<float> Pan{"ti_Pan", 100};
// The bits of a float are stored as an integer and must be copied back as bits, not converted:
// 1.0f is 0x3F800000, and a cast of that word to float would give 1065353216.
inline constexpr Field<uint32_t> EqGains{"ti_EqGains", 104, 0, 3}; // three floats, kept as bits
inline constexpr Field<uint32_t> EffFlags{"ti_EffFlags", 116, 0, 4};
inline constexpr Field<int32_t> EffectWord{"ti_EffectWord", 132};
inline constexpr Field<uint32_t> Flags3{"ti_Flags3", 152};
// It stands far behind the other fields, so a shorter track record can hold all of them and lack
// this word, which then reads 0.
inline constexpr Field<int32_t> TrackWord416{"ti_TrackWord416", 416};
inline constexpr FieldInfo kFields[] = {Processing.Info(),   PanFactor.Info(),  ProcessingWords.Info(),
                                        TrackWord36.Info(),  TrackFlags.Info(), Name.Info(),
                                        TrackWords84.Info(), Pan.Info(),        EqGains.Info(),
                                        EffFlags.Info(),     EffectWord.Info(), Flags3.Info(),
                                        TrackWord416.Info()};
} // namespace ti
RECORD_LAYOUT_CHECK(ti, FILE_TRACK_INFO_SIZE);

// "brch" (FileRangeInfo).
namespace br {
// The range is held twice, as plain positions here and as bar, beat, tick and track in StartPos
// and EndPos. Neither form is derived from the other in the record, so a writer must set both.
inline constexpr Field<int32_t> Start{"br_Start", 0};
inline constexpr Field<int32_t> End{"br_End", 4};
// Bar, beat, tick and track of the start (at 8) and of the end (at 16).
inline constexpr Field<int16_t> StartPos{"br_StartPos", 8, 0, 4};
// Bar, beat, tick and track lie at 16, 18, 20 and 22. They are int16, so a bar number above 32767
// does not survive being stored.
inline constexpr Field<int16_t> EndPos{"br_EndPos", 16, 0, 4};
// Through Put 7 bytes of text remain of the 8, and 255 of the 256 in Name; longer texts are cut at
// the byte, which may split a multi-byte character.
inline constexpr TextField Key{"br_Key", 24, 8};
inline constexpr TextField Name{"br_Name", 32, 256};
inline constexpr Field<int32_t> RangeWord{"br_RangeWord", 288};
inline constexpr FieldInfo kFields[] = {Start.Info(), End.Info(),  StartPos.Info(), EndPos.Info(),
                                        Key.Info(),   Name.Info(), RangeWord.Info()};
} // namespace br
RECORD_LAYOUT_CHECK(br, FILE_RANGE_INFO_SIZE);

// "crsr" (FileMarkerInfo).
namespace mk {
inline constexpr Field<int64_t> Position{"mk_Position", 0};
inline constexpr Field<uint32_t> Flags{"mk_Flags", 8};
// The two texts join without a gap, 12 to 41 and 42 to 63. A name that a file stored without a
// terminator still ends at its 30 bytes when read with Get, which looks no further than the
// field's width, so it does not run on into SecondText.
inline constexpr TextField Name{"mk_Name", 12, 30};
inline constexpr TextField SecondText{"mk_SecondText", 42, 22};
inline constexpr Field<int32_t> Type{"mk_Type", 64};
// Reserved bytes 68 to 71 come before this block. Get copies its 48 bytes into the caller's buffer
// without knowing that buffer's size, so the buffer must hold at least 48.
inline constexpr BytesField DisplayBlock{"mk_DisplayBlock", 72, 48};
inline constexpr Field<int32_t> Group{"mk_Group", 120};
inline constexpr Field<int32_t> Number{"mk_Number", 124};
inline constexpr FieldInfo kFields[] = {Position.Info(), Flags.Info(),        Name.Info(),  SecondText.Info(),
                                        Type.Info(),     DisplayBlock.Info(), Group.Info(), Number.Info()};
} // namespace mk
RECORD_LAYOUT_CHECK(mk, FILE_MARKER_INFO_SIZE);

// "vdsi": a stored set of video effects.
namespace vd {
// No field of this set has a default, the 1 of Version included: a writer puts it, and a record
// that was only cleared reads as version 0.
inline constexpr Field<int32_t> Version{"vd_Version", 0}; // 1
inline constexpr Field<int32_t> CurveCount{"vd_CurveCount", 4};
inline constexpr Field<uint32_t> MixFlags{"vd_MixFlags", 8};
inline constexpr Field<uint32_t> Flags2{"vd_Flags2", 12};
inline constexpr Field<uint32_t> Flags3{"vd_Flags3", 16};
inline constexpr Field<int32_t> EffectWord{"vd_EffectWord", 20};
inline constexpr Field<uint32_t> Preprocessing{"vd_Preprocessing", 24};
inline constexpr Field<int32_t> FadeIn{"vd_FadeIn", 28};
inline constexpr Field<int32_t> FadeOut{"vd_FadeOut", 32};
inline constexpr Field<int32_t> PendingCurve{"vd_PendingCurve", 36};
inline constexpr Field<float> TimeStretch{"vd_TimeStretch", 40};
// The 18 words cover 44 to 115, and 116 to 119 are reserved. A nineteenth word would fit there,
// but a twentieth would run into Active and stop the build.
inline constexpr Field<int32_t> MixWords{"vd_MixWords", 44, 0, 18};
inline constexpr Field<uint32_t> Active{"vd_Active", 120, 0, 4};
inline constexpr Field<uint32_t> RubberActive{"vd_RubberActive", 136, 0, 4};
// Values runs from 152 to 627, behind the two sets of flag words, so this record is larger than
// the inline buffer of CFileRecord. A short chunk leaves the values it lacks at 0, although their
// bits in Active may be set.
inline constexpr Field<int32_t> Values{"vd_Values", 152, 0, 119};
inline constexpr FieldInfo kFields[] = {
    Version.Info(),     CurveCount.Info(),    MixFlags.Info(), Flags2.Info(),       Flags3.Info(),
    EffectWord.Info(),  Preprocessing.Info(), FadeIn.Info(),   FadeOut.Info(),      PendingCurve.Info(),
    TimeStretch.Info(), MixWords.Info(),      Active.Info(),   RubberActive.Info(), Values.Info()};
} // namespace vd
RECORD_LAYOUT_CHECK(vd, FILE_VDSI_SIZE);

// "file" (FilePhysicalProject): one media project of the "phys" list. The short name fields are
// the older form of the long ones; a reader fills an empty long field from its short one.
namespace fpp {
// The short fields are narrower than the long ones: a folder of 150 bytes put into both is cut to
// 129 here and is whole in Folder. The long field must therefore win whenever it is not empty.
inline constexpr TextField ShortFolder{"fpp_ShortFolder", 0, 130};
inline constexpr TextField ShortName{"fpp_ShortName", 130, 98};
inline constexpr TextField ShortVolume{"fpp_ShortVolume", 228, 30};
inline constexpr Field<int16_t> MediaKind{"fpp_MediaKind", 258};
inline constexpr TextField SourceFolder{"fpp_SourceFolder", 260, 260};
inline constexpr TextField SourceName{"fpp_SourceName", 520, 260};
// The mark is meant for the loaded copy of a record. A loop that relies on it has to start from 0,
// which holds for a cleared record and for a stored one as written.
inline constexpr Field<int16_t> Handled{"fpp_Handled", 780}; // written 0; the reloading loop's mark
inline constexpr Field<double> VideoValue{"fpp_VideoValue", 1208};
inline constexpr Field<double> BpmAdaptRealtime{"fpp_BPMAdaptRealtime", 1216};
inline constexpr Field<double> SourceProperty{"fpp_SourceProperty", 1224};
inline constexpr Field<double> BpmMultipleToVIP{"fpp_BPMMultipleToVIP", 1232};
inline constexpr Field<double> BpmInitial{"fpp_BPMInitial", 1240};
inline constexpr Field<double> Bpm{"fpp_BPM", 1248};
inline constexpr Field<uint32_t> EntryFlags{"fpp_EntryFlags", 1256}; // FPP_FLAG_...
inline constexpr TextField ParentVideo{"fpp_ParentVideo", 1260, 260};
// Folder, Name and Volume end the record, so a chunk that stops at byte 1520 leaves them empty.
// FixFileEntryNames has to run before they are used, as ReadObjectFileInfo does it.
inline constexpr TextField Folder{"fpp_Folder", 1520, 260};
// This field is 256 bytes wide, while Folder and Volume are 260. Folder and Name together can
// exceed MAX_PATH, which is why ReadObjectFileInfo joins them in a buffer of twice that size and
// then cuts the result.
inline constexpr TextField Name{"fpp_Name", 1780, 256};
inline constexpr TextField Volume{"fpp_Volume", 2036, 260};
inline constexpr FieldInfo kFields[] = {ShortFolder.Info(),
                                        ShortName.Info(),
                                        ShortVolume.Info(),
                                        MediaKind.Info(),
                                        SourceFolder.Info(),
                                        SourceName.Info(),
                                        Handled.Info(),
                                        VideoValue.Info(),
                                        BpmAdaptRealtime.Info(),
                                        SourceProperty.Info(),
                                        BpmMultipleToVIP.Info(),
                                        BpmInitial.Info(),
                                        Bpm.Info(),
                                        EntryFlags.Info(),
                                        ParentVideo.Info(),
                                        Folder.Info(),
                                        Name.Info(),
                                        Volume.Info()};
} // namespace fpp
RECORD_LAYOUT_CHECK(fpp, FILE_PHYSICAL_PROJECT_SIZE);

// "SHDP" and "SRAP": the header of a hard-disk or RAM wave project (the paths only in "SHDP").
// The defaults are those a reader sets before it loads the stored bytes.
namespace wh {
// Size and Periods default to 44100 each, so a header without stored values describes one second
// of one sample. ReadHdpSourceInfo does not use this table but calls FillWaveHeaderDefaults, so a
// default changed here has to be compared with that function.
inline constexpr Field<int64_t> Size{"wh_Size", 0, 44100};
inline constexpr Field<int32_t> Samples{"wh_Samples", 8, 1}; // channels held as separate samples
inline constexpr Field<int32_t> FirstBits{"wh_FirstBits", 12};
inline constexpr Field<int32_t> FirstSampleType{"wh_FirstSampleType", 16};
// The default 9 and the written 0 differ: 9 comes from chunks that end at byte 20 or earlier, 0
// from longer ones as written.
inline constexpr Field<int32_t> Word20{"wh_Word20", 20, 9}; // written 0
inline constexpr Field<int32_t> Periods{"wh_Periods", 24, 44100};
inline constexpr Field<uint32_t> MediaFlags{"wh_MediaFlags", 28};
inline constexpr Field<int32_t> Bits{"wh_Bits", 32};
inline constexpr TextField DataFile{"wh_DataFile", 40, 260};
// The source text that ReadHdpSourceInfo looks for. An empty field makes it return 0, whether the
// chunk was too short or the text was stored empty. The name string differs from the C++ name, so
// a search for one does not find the other.
inline constexpr TextField OriginalFileName{"wh_OriginalFileNameForHDP", 300, 260};
inline constexpr TextField SourceFileName{"wh_SourceFileName", 560, 260};
inline constexpr FieldInfo kFields[] = {
    Size.Info(),     Samples.Info(),          FirstBits.Info(),     FirstSampleType.Info(),
    Word20.Info(),   Periods.Info(),          MediaFlags.Info(),    Bits.Info(),
    DataFile.Info(), OriginalFileName.Info(), SourceFileName.Info()};
} // namespace wh
RECORD_LAYOUT_CHECK(wh, FILE_WAVE_HEADER_SIZE);

// "mphd" (FileMidiHeader): the head of a MIDI project of the arrangement.
namespace mh {
// Numbers start at 1, so the 0 of a cleared or short record refers to no MIDI project of the list.
inline constexpr Field<int32_t> Number{"mh_Number", 0}; // 1..n in list order
inline constexpr TextField Name{"mh_Name", 4, 260};
// Unlike proi::BarMeasures this pair has no default: a short header gives 0/0, and a reader must
// test the denominator before it divides.
inline constexpr Field<int32_t> BarMeasures{"mh_BarMeasures", 264, 0, 2}; // numerator, denominator
inline constexpr Field<double> Bpm{"mh_BPM", 272};
inline constexpr Field<int32_t> TicksPerBeat{"mh_TicksPerBeat", 280};
inline constexpr Field<int32_t> EventCount{"mh_EventCount", 284};
inline constexpr Field<int32_t> Size{"mh_Size", 288};
inline constexpr FieldInfo kFields[] = {Number.Info(), Name.Info(),         BarMeasures.Info(),
                                        Bpm.Info(),    TicksPerBeat.Info(), EventCount.Info(),
                                        Size.Info()};
} // namespace mh
RECORD_LAYOUT_CHECK(mh, FILE_MIDI_HEADER_SIZE);

// "mevt" (FileMidiEvent): words 1 to 4 of the MIDI engine's event (the legacy time fields, then
// the message words), its time and its length in seconds; a reader takes a negative time as unset.
namespace me {
inline constexpr Field<uint32_t> Words{"me_Words", 0, 0, 4};
// A chunk of 16 bytes holds the four words alone and leaves Time and Length at -1.0, which counts
// as unset. Without the default they would read 0.0, a valid time at the very start.
inline constexpr Field<double> Time{"me_Time", 16, -1.0};
inline constexpr Field<double> Length{"me_Length", 24, -1.0};
inline constexpr FieldInfo kFields[] = {Words.Info(), Time.Info(), Length.Info()};
} // namespace me
RECORD_LAYOUT_CHECK(me, FILE_MIDI_EVENT_SIZE);

// "OVKH": the head of a movie file.
namespace ovkh {
// Both words are plain int32-sized fields without defaults, so a head of 4 bytes reads with Flags2
// at 0, as if no flag were set.
inline constexpr Field<int32_t> Word0{"ovkh_Word0", 0};    // written 0
inline constexpr Field<uint32_t> Flags2{"ovkh_Flags2", 4}; // the disc project's second flags word
inline constexpr FieldInfo kFields[] = {Word0.Info(), Flags2.Info()};
} // namespace ovkh
RECORD_LAYOUT_CHECK(ovkh, FILE_MOVIE_HEADER_SIZE);

// "DTIO": the disc project's ProjectDateInfo (pdi above), then 4 reserved bytes.
RECORD_LAYOUT_CHECK(pdi, FILE_DATE_INFO_SIZE);

// "tmbi": the BITMAPINFOHEADER of the disc picture.
namespace bih {
// The fields are listed at the offsets of the Windows structure, 40 bytes without gaps, and go
// through CFileRecord so that the bytes in the file stay little-endian on a machine of another
// byte order.
inline constexpr Field<uint32_t> Size{"biSize", 0};
inline constexpr Field<int32_t> Width{"biWidth", 4};
// Signed, because a negative height marks a picture stored from the top row down; code that
// computes a size from it needs the absolute value.
inline constexpr Field<int32_t> Height{"biHeight", 8};
inline constexpr Field<int16_t> Planes{"biPlanes", 12};
inline constexpr Field<int16_t> BitCount{"biBitCount", 14};
inline constexpr Field<uint32_t> Compression{"biCompression", 16};
inline constexpr Field<uint32_t> SizeImage{"biSizeImage", 20};
inline constexpr Field<int32_t> XPelsPerMeter{"biXPelsPerMeter", 24};
inline constexpr Field<int32_t> YPelsPerMeter{"biYPelsPerMeter", 28};
inline constexpr Field<uint32_t> ClrUsed{"biClrUsed", 32};
inline constexpr Field<uint32_t> ClrImportant{"biClrImportant", 36};
inline constexpr FieldInfo kFields[] = {Size.Info(),      Width.Info(),         Height.Info(),
                                        Planes.Info(),    BitCount.Info(),      Compression.Info(),
                                        SizeImage.Info(), XPelsPerMeter.Info(), YPelsPerMeter.Info(),
                                        ClrUsed.Info(),   ClrImportant.Info()};
} // namespace bih
RECORD_LAYOUT_CHECK(bih, FILE_THUMB_HEADER_SIZE);

// "faio": the words of a recording's frame-analysis block, word 1 last.
namespace faio {
inline constexpr Field<int32_t> Word2{"faio_Word2", 0};
inline constexpr Field<int32_t> Word3{"faio_Word3", 4};
inline constexpr Field<int32_t> Word4{"faio_Word4", 8};
// The stored order is 2, 3, 4, 1. Copying the block's words in their numeric order would put each
// of them into a wrong place, so the fields have to be used by name.
inline constexpr Field<int32_t> Word1{"faio_Word1", 12};
inline constexpr FieldInfo kFields[] = {Word2.Info(), Word3.Info(), Word4.Info(), Word1.Info()};
} // namespace faio
RECORD_LAYOUT_CHECK(faio, FILE_FAIO_SIZE);

// "fafc": an element of the analysis block's first list.
namespace fafc {
inline constexpr Field<int32_t> Values{"fafc_Values", 0, 0, 2};
inline constexpr FieldInfo kFields[] = {Values.Info()};
} // namespace fafc
RECORD_LAYOUT_CHECK(fafc, FILE_FAFC_SIZE);

// "fabf": an element of the second list, found by its two keys.
namespace fabf {
// An entry is identified by both keys together, at 0 and 4; a match on the first alone may find
// another entry. Value follows at 8, and a chunk of 8 bytes gives the keys with a value of 0.
inline constexpr Field<int32_t> Keys{"fabf_Keys", 0, 0, 2};
inline constexpr Field<int32_t> Value{"fabf_Value", 8};
inline constexpr FieldInfo kFields[] = {Keys.Info(), Value.Info()};
} // namespace fabf
RECORD_LAYOUT_CHECK(fabf, FILE_FABF_SIZE);

// "eidt": the date and time words of a programme-guide event.
namespace eidt {
// Six int32 words, 24 bytes in all, with no default. A missing or short chunk leaves zeros, so the
// words it lacks look the same as stored zeros.
inline constexpr Field<int32_t> DateTime{"eidt_DateTime", 0, 0, 6};
inline constexpr FieldInfo kFields[] = {DateTime.Info()};
} // namespace eidt
RECORD_LAYOUT_CHECK(eidt, FILE_EPG_DATE_SIZE);

#undef RECORD_LAYOUT_CHECK
