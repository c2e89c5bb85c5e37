// The parameter catalogue: controller parameters read straight from
// controller memory. Data table 45 gives each parameter number the index of
// an 8-byte descriptor in data table 46 (value array address and attribute
// word); data table 47 relocates the descriptors' addresses into link
// addresses. A caller opens a ParameterCatalogue on its stack for one call;
// the cursor loads what it needs lazily, once: the relocation ranges and unit
// counts, then the index maps, then the real-conversion data. Nothing is kept
// between calls. A link failure raises LinkDownException out of every
// function here; none catches it.
//
// Controller data never decides alone how much is written: the cursor's maps
// hold kPrmMapSlots entries and a ParamValueRecord as many value pairs, and a
// count from the controller that does not fit them is refused with
// kPrmControllerData. The typed readers take the capacity of the caller's
// array and never write past it.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"

namespace dt {

// Catalogue results.
constexpr int32_t kPrmDone = 0;
constexpr int32_t kPrmAbsent = -1;          // a table absent, or an address outside the ranges
constexpr int32_t kPrmBadAxis = -2;         // axis argument or reference axis that does not fit
constexpr int32_t kPrmBadNumber = -3;       // number out of range, without descriptor, or none found
constexpr int32_t kPrmControllerData = -7;  // a count or index from the controller the cursor cannot hold

// Typed reader results.
constexpr int32_t kPrmReaderDone = 0;
constexpr int32_t kPrmReaderNoCatalogue = -7;  // catalogue not openable, or more values than the caller holds
constexpr int32_t kPrmReaderFailed = 3;        // the value read failed

// Tables of the catalogue and of the real conversion.
constexpr uint32_t kPrmIndexTable = 45;
constexpr uint32_t kPrmDescriptorTable = 46;
constexpr uint32_t kPrmRelocationTable = 47;
constexpr uint32_t kPrmCountTable = 52;
constexpr uint32_t kPrmSpindleUnitTable = 90;
constexpr uint32_t kAxisAttributeTable = 2;
constexpr uint32_t kOffsetFiguresTable = 17;

constexpr uint16_t kPrmNoDescriptor = 0xFFFF;
constexpr uint32_t kPrmDescriptorBytes = 8;
constexpr uint32_t kPrmCountRecordBytes = 12;
constexpr int32_t kPrmDefaultLimit = 39999;
constexpr int32_t kPrmRanges = 3;

// Count records of data table 52.
constexpr int32_t kPrmRecordParameters = 0;
constexpr int32_t kPrmRecordSettings = 1;

// Attribute word bits with a meaning to the library.
constexpr uint32_t kPrmAttrTypeMask = 0x7;            // element type
constexpr uint32_t kPrmAttrPerAxis = 1u << 3;
constexpr uint32_t kPrmAttrSetting = 1u << 4;
constexpr uint32_t kPrmAttrPerSpindle = 1u << 16;
constexpr uint32_t kPrmAttrPerPath = 1u << 17;
constexpr uint32_t kPrmAttrAxisDecimals = 1u << 21;   // real scaled by the axis's default decimals
constexpr uint32_t kPrmAttrConvA = 1u << 23;
constexpr uint32_t kPrmAttrConvB = 1u << 24;
constexpr uint32_t kPrmAttrReduceA = 1u << 25;        // decimal reduction allowed
constexpr uint32_t kPrmAttrOffsetDecimals = 1u << 26; // real scaled by the path's offset decimals
constexpr uint32_t kPrmAttrPerUnit = 1u << 27;        // per unit of the node word (data table 0 +36)
constexpr uint32_t kPrmAttrReduceB = 1u << 30;

enum PrmElementType : uint32_t {
    kPrmTypeByte = 0,
    kPrmTypeByte1 = 1,
    kPrmTypeWord = 2,
    kPrmTypeDWord = 3,
    kPrmTypeReal = 4,
};

enum PrmValueKind : uint32_t {
    kPrmKindOne = 0,
    kPrmKindAxis = 1,
    kPrmKindSpindle = 2,
    kPrmKindPath = 3,
    kPrmKindUnit = 4,
};

// The index maps hold signed bytes: 128 entries are all that a map byte can
// name, so every map, every per-axis array and every value record holds 128.
constexpr int kPrmMapSlots = 128;

struct PrmRange {
    int32_t iStart;
    int32_t iLength;
    int32_t iTarget;
};

struct PrmPathUnits {
    uint32_t dwUnitFlagA;      // data table 40 +20
    uint32_t dwUnitFlagB;      // data table 40 +24
    int32_t iOffsetDecimals;   // data table 17 +8, less 1 with unit flag A
    int32_t iRefAxis;          // data table 40 +36
};

// A cursor over the catalogue; lives on its caller's stack for one call.
struct ParameterCatalogue {
    LibHandle* pHandle;
    int8_t cPath;              // path index; negative for a common cursor
    uint8_t cPathWord;         // low byte of data table 40 +40 of the path; 255 common
    uint8_t cLoadState;        // 0 nothing, 1 ranges and counts, 2 index maps, 3 real data
    uint8_t cSingleIndex;      // index map of a parameter with one value: 0
    uint32_t dwIndexTable;     // link address of data table 45
    uint32_t dwDescriptorTable;// link address of data table 46
    PrmRange Ranges[kPrmRanges];
    int32_t iAxisCount;        // data table 0 +8, or 40 +8 of the path
    int32_t iSpindleCount;     // data table 0 +52, or the path's entry of 91
    int32_t iPathCount;        // data table 0 +32
    int32_t iUnitCount;        // data table 0 +36
    uint8_t AxisMap[kPrmMapSlots];     // node-wide axis of each axis of the path
    uint8_t SpindleMap[kPrmMapSlots];  // spindle unit of each spindle of the path
    uint8_t AxisPath[kPrmMapSlots];    // path of each node-wide axis
    int32_t AxisDecimals[kPrmMapSlots];// default decimal places per node-wide axis
    uint8_t AxisNoConversion[kPrmMapSlots];
    uint8_t AxisReduction[kPrmMapSlots];  // byte of parameter 1013 per node-wide axis
    PrmPathUnits Paths[kMaxPaths];
    int32_t iHighest;          // highest parameter number
};

// Filled by read_prm_descriptor.
struct ParamDescriptor {
    uint32_t dwNumber;
    uint32_t dwAttribute;
    uint32_t dwType;        // attribute bits 0 to 2
    uint32_t dwKind;        // PrmValueKind
    uint32_t dwRealScale;   // 1 bit 21, 2 bit 22, 3 bit 26, else 0
    uint32_t dwConversion;  // 1 bit 23 | 2 bit 24 | 4 bit 25 | 8 bit 30
    uint32_t dwSetting;     // 1 bit 4, 2 bit 5, else 0
    uint32_t dwFlagsA;      // 1 bit 12 | 2 bit 7 | 4 bit 15 | 8 bit 13
    uint32_t dwFlagsB;      // 2 bit 8 | 4 bit 10 | 8 bit 9 | 16 bit 29
};

struct PrmValuePair {
    int32_t iValue;
    int32_t iDecimals;
};

// Filled by read_prm_value: dwCount pairs, never more than kPrmMapSlots.
struct ParamValueRecord {
    uint32_t dwNumber;
    uint32_t dwType;
    uint32_t dwAxis;   // the axis argument when the value kind is not 0, else 0
    uint32_t dwCount;
    PrmValuePair Values[kPrmMapSlots];
};

// Path: a path index for a path cursor, -1 for a common cursor. 0, -1 when
// data table 45 or 46 is absent, -2 for a path index at or above kMaxPaths.
int32_t open_prm_catalogue(ParameterCatalogue* c, LibHandle* h, int32_t path);
// Highest number = limit, or 39999 for a limit below 1.
void set_prm_catalogue_limit(ParameterCatalogue* c, int32_t limit);

// From *number on (itself included), wrapping after the highest number to 0;
// -3 for a negative start, and -3 (number unchanged) when one full sweep of
// 0 .. highest finds nothing.
int32_t next_prm_number(ParameterCatalogue* c, int32_t* number, uint32_t settings_only);
// From below *number, wrapping below 0 to the highest number; -3 (number
// unchanged) when one full sweep finds nothing.
int32_t prev_prm_number(ParameterCatalogue* c, int32_t* number, uint32_t settings_only);
// Descriptor of the first number from `number` on (next_prm_number): 0 or -3.
int32_t read_prm_descriptor(ParameterCatalogue* c, int32_t number, ParamDescriptor* d, uint32_t settings_only);

// Axis: -1 every value, 0 a parameter with one value, 1 .. count one value.
// 0, -1, -2, -3, -7. A pair whose index map entry is negative is left as it is.
int32_t read_prm_value(ParameterCatalogue* c, int32_t number, int32_t axis, ParamValueRecord* r);
// Type, kind, count and index map of a parameter with this attribute word on
// this cursor: 0, -1, -2, -7 (a count outside 0 .. kPrmMapSlots).
int32_t get_prm_value_layout(ParameterCatalogue* c, uint32_t attribute, int32_t axis, uint32_t* type,
                             uint32_t* kind, uint32_t* count, const uint8_t** map);
// Scales a stored real of unit `unit` (node-wide axis, path or other unit)
// into a value with decimal places. 0 (a value outside the 32-bit range, or
// a non-finite one, gives {-1, -1}), -1, -2 (a unit or reference axis the
// cursor cannot hold, or a negative reference axis), -7.
int32_t convert_prm_real(ParameterCatalogue* c, uint32_t attribute, int32_t unit, double stored, int32_t* value,
                         int32_t* decimals);

// The load steps; each runs once per cursor and runs the earlier ones first.
int32_t load_prm_catalogue_ranges(ParameterCatalogue* c);
int32_t load_prm_index_maps(ParameterCatalogue* c);
int32_t load_prm_real_tables(ParameterCatalogue* c);

// Record 0 (parameters) or 1 (settings) of data table 52: 0, or -1.
int32_t read_prm_count_record(uint32_t* count, uint32_t* first, uint32_t* last, int32_t record, LibHandle* h);
// Scans 0 .. *last (on entry) of data table 45, one read per number: count,
// first and last present number. 0, or -1 when table 45 or 46 is absent.
int32_t scan_prm_numbers(uint32_t* count, uint32_t* first, uint32_t* last, uint32_t settings_only, LibHandle* h);

// ---- Typed readers, on the handle's current path (highest number 39999) ----
// Results 0, -7 (catalogue not openable), 3 (value read failed); nothing is
// written on failure.

// *result = 1 when the first value AND mask is nonzero, else 0. Axis 0 for a
// parameter with one value, 1 .. count for one value of a per-unit one.
int32_t test_prm_bit_axis(LibHandle* h, uint16_t number, uint8_t mask, uint8_t* result, uint32_t axis);
int32_t test_prm_bit(LibHandle* h, uint16_t number, uint8_t mask, uint8_t* result);

// Every value, truncated to the element width; a per-unit parameter is
// followed by zeros up to the node's axis maximum. `capacity` is the number
// of elements `values` holds: nothing is written past it, and a parameter
// with more values than that gives -7 with nothing written.
int32_t read_prm_byte_array(LibHandle* h, uint16_t number, uint8_t* values, uint32_t capacity);
int32_t read_prm_word_array(LibHandle* h, uint16_t number, uint16_t* values, uint32_t capacity);
int32_t read_prm_dword_array(LibHandle* h, uint16_t number, uint32_t* values, uint32_t capacity);

}  // namespace dt
