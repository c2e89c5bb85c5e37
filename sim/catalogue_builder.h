// Builder of the controller's parameter catalogue: from a list of parameter
// definitions it lays out data table 45 (number to descriptor index, 0xFFFF
// for every number 0 .. 39999 without a parameter), 46 (descriptors), 47
// (relocation ranges), 52 (count records) and 90 (spindle units per path),
// the value arrays in a memory space of their own, and, where the node has
// none yet, data tables 2 and 17 for the real conversion.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

// Element types: attribute bits 0 to 2.
enum class ParamType : uint8_t { Byte = 0, Word = 2, DWord = 3, Real = 4 };

// What a parameter has one value of; the builder sets the matching attribute bit.
enum class ParamKind : uint8_t { Common, PerAxis, PerSpindle, PerPath, PerUnit };

// Attribute bits a definition may add.
constexpr uint32_t kParamAttrPerAxis = 1u << 3;
constexpr uint32_t kParamAttrSetting = 1u << 4;
constexpr uint32_t kParamAttrPerSpindle = 1u << 16;
constexpr uint32_t kParamAttrPerPath = 1u << 17;
constexpr uint32_t kParamAttrAxisDecimals = 1u << 21;
constexpr uint32_t kParamAttrConvA = 1u << 23;
constexpr uint32_t kParamAttrConvB = 1u << 24;
constexpr uint32_t kParamAttrReduceA = 1u << 25;
constexpr uint32_t kParamAttrOffsetDecimals = 1u << 26;
constexpr uint32_t kParamAttrPerUnit = 1u << 27;
constexpr uint32_t kParamAttrReduceB = 1u << 30;

struct ParamDef {
    int32_t number;              // 0 .. 39999
    ParamType type;
    ParamKind kind;
    uint32_t attrs;              // further attribute bits, ORed into the word
    // Values in unit order: node-wide axes, node-wide spindles, paths, units
    // of the node word; one for a common parameter. Missing values are 0;
    // integer types keep the low bits (255 and -1 are the same byte).
    std::vector<double> values;
    int range = 0;               // relocation range holding the value array
};

// Where the value arrays lie: controller addresses of the three ranges, and
// the link addresses they are relocated to.
constexpr uint16_t kCatalogueSpace = 6;
constexpr uint32_t kCatalogueRangeLength = 0x100000;
constexpr uint32_t kCatalogueRangeStart[3] = {0x00200000, 0x00600000, 0x00A00000};
constexpr uint32_t kCatalogueRangeTarget[3] = {
    link_address(kCatalogueSpace, 0x000000), link_address(kCatalogueSpace, 0x100000),
    link_address(kCatalogueSpace, 0x200000)};
constexpr int32_t kCatalogueNumbers = 40000;  // table 45 covers 0 .. 39999

// Defaults of the real-conversion tables the builder adds when absent.
constexpr int32_t kDefaultAxisDecimals = 3;    // data table 2: bits 4 to 7 hold this minus 2
constexpr int32_t kDefaultOffsetDecimals = 3;  // data table 17 +8

// Lays out the catalogue of `defs` in a node built from `model`, replacing
// a catalogue built before; call it before the node is opened (the library
// keeps the table addresses it has found). Unused entries of the path rows
// of data table 41 become -1, as a controller marks them.
void build_catalogue(NodeSim& node, const NodeModel& model, const std::vector<ParamDef>& defs);

// Descriptor index of a number (0xFFFF: none), and the link address of its
// value array (0 when the number has no parameter).
uint16_t param_index(const NodeSim& node, int32_t number);
uint32_t param_value_address(const NodeSim& node, int32_t number);

}  // namespace sim
