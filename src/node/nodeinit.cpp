// Node initialisation: the zeroed NodeContext is filled from the
// controller's descriptor directory, data-table directory and configuration
// tables, then the PMC work areas are set up and the node settings read.
#include "src/node/nodeinit.h"

#include <cstring>

#include "nclink_pmc.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/readers.h"
#include "src/frame/link.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/datatables/queries.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace frame {
namespace {

constexpr uint32_t kWinDescriptorBase = 12;
constexpr uint32_t kWinTransferCount = 76;
constexpr uint32_t kWinTransferTable = 80;
constexpr uint32_t kWinCommandVariant = 0xD0000;
constexpr uint16_t kCommandVariantBit = 0x40;
constexpr uint32_t kWinGraphicsRing[4] = {0xBFFE0, 0xBFFE8, 0xBFFEC, 0xBFFF0};
constexpr uint32_t kWinGraphicsReady = 0xBFFDC;
constexpr uint16_t kCapabilityParameter = 9968;
constexpr uint16_t kParamFlagsParameter = 13104;
constexpr uint16_t kDescriptorDataTables = 9;
constexpr uint16_t kDescriptorDnc = 262;
constexpr uint16_t kMailboxDescriptors[kMailboxClasses] = {4, 5, 10, 11};
constexpr int kMaxAxesPerPath = 72;
constexpr int kMaxSpindlesPerPath = 32;
constexpr uint32_t kMaxPageEntries = kMaxPageBitmapWords * 32u;

uint32_t win_u32(LibHandle* h, uint32_t offset) {
    uint32_t v = 0;
    read_mem_u32(h, kSpaceWindow, offset, &v, 1);
    return v;
}

uint16_t win_u16(LibHandle* h, uint32_t offset) {
    uint16_t v = 0;
    read_mem_u16(h, kSpaceWindow, offset, &v, 1);
    return v;
}

uint16_t adjust(uint32_t v, uint16_t hi_from, uint16_t hi, uint16_t mid_from, uint16_t mid, uint16_t low) {
    if (v >= hi_from && v <= hi) return hi;
    if (v >= mid_from && v <= mid) return mid;
    return low;
}

uint16_t letter_of(uint32_t model_kind, uint8_t path_type) {
    if (model_kind == 4) return 'L';
    if (model_kind == 5) return 'P';
    return path_type == 2 ? 'T' : 'M';
}

}  // namespace

void read_descriptor(LibHandle* h, uint16_t number, DescriptorRecord* rec) {
    const uint32_t bias = h->dwAddrBias;
    const uint32_t base = win_u32(h, kWinDescriptorBase + bias);
    const uint32_t group = number >> 8;
    const uint32_t group_offset = (group >= 1 && group <= 3) ? 0x200u * group : 0;
    const uint32_t e = base + group_offset + (number & 0xFFu) * 32u;
    *rec = DescriptorRecord{};
    rec->dwEntryOffset = e;
    rec->wCount = win_u16(h, e + 0 + bias);
    rec->wWord2 = win_u16(h, e + 2 + bias);
    rec->dwWord4 = win_u32(h, e + 4 + bias);
    rec->wBlockSize = win_u16(h, e + 8 + bias);
    const uint32_t link = win_u32(h, e + 20 + bias);
    rec->wLinkSpace = static_cast<uint16_t>((link >> 26) & 0x1F);
    rec->dwLinkOffset = link & 0x3FFFFFFu;
    rec->wWord26 = win_u16(h, e + 26 + bias);
    rec->dwWord28 = win_u32(h, e + 28 + bias);
}

int16_t locate_path_mailboxes(LibHandle* h) {
    NodeContext* ctx = h->pNodeContext;
    const uint16_t p = h->wPathIndex;
    read_descriptor(h, kDescriptorDnc, &ctx->DncDescriptor[p]);
    ctx->dwTransferTableOffset[p] = win_u32(h, kWinTransferTable);
    ctx->wTransferCount[p] = win_u16(h, kWinTransferCount);
    for (int c = 0; c < kMailboxClasses; ++c) {
        DescriptorRecord d{};
        read_descriptor(h, kMailboxDescriptors[c], &d);
        // The address table holds five mailboxes per class and path.
        if (d.wCount > kMaxMailboxes) return kControllerData;
        for (uint32_t i = 0; i < d.wCount; ++i) {
            const uint32_t e = win_u32(h, d.dwWord4 + 8 * i + 4);
            MailboxAddress& m = ctx->MailboxAddressTable[c][p][i];
            m.wWord = win_u16(h, e + 2);
            const uint32_t link = win_u32(h, e + 4);
            m.wSpace = static_cast<uint16_t>((link >> 26) & 0x1F);
            m.dwOffset = link & 0x3FFFFFFu;
        }
    }
    return kOk;
}

int16_t init_node_config(LibHandle* h) {
    NodeContext* ctx = h->pNodeContext;
    select_path(h, 1);

    DescriptorRecord d9{};
    read_descriptor(h, kDescriptorDataTables, &d9);
    const uint32_t pointer = win_u32(h, d9.dwWord4 + 4);
    const uint32_t link = win_u32(h, pointer + 4);
    ctx->wDirSpace = static_cast<uint16_t>((link >> 26) & 0x1F);
    ctx->dwDirOffset = link & 0x3FFFFFFu;

    uint32_t state = 0, count = 0;
    dt::read_dt_directory_header(&state, &count, h);
    ctx->iDirStateCopy = static_cast<int32_t>(state);
    ctx->iDirCountCopy = static_cast<int32_t>(count);
    dt::init_page_map(h);
    // The page bitmap copy of a cursor holds 8,192 entries.
    if (ctx->Pages.dwEntriesAddress != 0 && ctx->Pages.dwEntryCount > kMaxPageEntries) return kControllerData;
    ctx->iAxisMaxCache = -1;
    ctx->iSpindleMaxCache = -1;

    uint32_t axis_max = 0, spindle_max = 0, limit_b = 0, limit_a = 0;
    if (dt::read_dt_max_axes(&axis_max, h) != dt::kDone) axis_max = 0;
    if (dt::read_dt_max_spindles(&spindle_max, h) != dt::kDone) spindle_max = 0;
    if (dt::read_dt_node_limit_b(&limit_b, h) != dt::kDone) limit_b = 0;
    if (dt::read_dt_node_limit_a(&limit_a, h) != dt::kDone) limit_a = 0;
    ctx->wMaxAxes = adjust(axis_max, 49, 72, 33, 48, 32);
    ctx->wMaxSpindles = adjust(spindle_max, 17, 32, 9, 16, 8);
    ctx->wNodeLimitB = static_cast<uint16_t>(limit_b <= 10 ? 10 : limit_b);
    ctx->wNodeLimitA = static_cast<uint16_t>(limit_a <= 3 ? 3 : limit_a);
    ctx->wConst3 = 3;

    uint32_t axes = 0, servo = 0, spindles = 0, paths = 0, word36 = 0;
    if (dt::read_dt_node_axis_count(&axes, h) != dt::kDone || dt::read_dt_node_servo_axis_count(&servo, h) != dt::kDone ||
        dt::read_dt_node_spindle_count(&spindles, h) != dt::kDone || dt::read_dt_node_path_count(&paths, h) != dt::kDone ||
        dt::read_dt_node_word36(&word36, h) != dt::kDone) {
        return kControllerData;
    }
    // Paths beyond the ten the records hold cannot be kept.
    if (paths > kMaxPaths) return kControllerData;

    uint8_t kind = 0;
    uint8_t text1[4] = {}, text2[4] = {}, type_text[4] = {};
    if (dt::read_dt_node_kind_texts(&kind, text1, text2, type_text, h) != dt::kDone) return kControllerData;
    uint32_t model_kind = 0;
    if (dt::read_dt_node_model_kind(&model_kind, h) != dt::kDone) model_kind = kind;

    ctx->wAxisTotal = static_cast<uint16_t>(axes);
    ctx->wServoAxisTotal = static_cast<uint16_t>(servo);
    ctx->wSpindleTotal = static_cast<uint16_t>(spindles);
    ctx->wPathCount = static_cast<uint16_t>(paths);
    ctx->wNodeWord = static_cast<uint16_t>(word36);
    ctx->wZero = 0;
    ctx->cTypeCode[0] = static_cast<char>(type_text[0]);
    ctx->cTypeCode[1] = static_cast<char>(type_text[1]);
    ctx->cPathLetters[0] = ' ';
    ctx->cPathLetters[1] = ' ';
    std::memcpy(ctx->NodeText1, text1, 4);
    std::memcpy(ctx->NodeText2, text2, 4);
    ctx->wModelKind = static_cast<uint16_t>(model_kind);

    uint8_t transfer_flags = 0;
    dt::read_dt_transfer_flags(&transfer_flags, h);
    ctx->wNodeFlags = static_cast<uint16_t>(2 | (kind == 3 ? 8 : 0) | (transfer_flags << 8));
    ctx->dwParamFlags = 0;
    for (uint32_t& w : ctx->dwParamFlags2) w = 0;
    if (get_controller_type_code(h) == kTypeCodeParamFlags && (ctx->wNodeFlags >> 8) == 4) {
        uint8_t set = 0;
        if (dt::test_prm_bit(h, kParamFlagsParameter, 0x02, &set) == dt::kPrmReaderDone && !set) ctx->dwParamFlags |= 1;
        if (dt::test_prm_bit(h, kParamFlagsParameter, 0x04, &set) == dt::kPrmReaderDone && !set) ctx->dwParamFlags |= 2;
    }
    // The program features come from the same two bits: bit 0 the direct
    // active pointer, bit 1 the executing text's skip to the marked block.
    ctx->wFeatureWord = static_cast<uint16_t>(ctx->dwParamFlags & (kFeatureDirectPointer | kFeatureSkipToMarker));
    ctx->wCapability = kCapabilityParameter;
    ctx->wCommandVariant = (win_u16(h, kWinCommandVariant) & kCommandVariantBit) ? 3 : 0;

    uint32_t area[6] = {};
    if (dt::read_dt_actpos_w(area, h, h->wPathIndex) == dt::kDone) {
        for (int i = 0; i < 4; ++i) ctx->GraphicsRing[i] = win_u32(h, kWinGraphicsRing[i]);
        const uint32_t ready = 1;
        write_mem_u32(h, kSpaceWindow, kWinGraphicsReady, &ready, 1);
    } else {
        // Without the position table the controller has no dynamic graphics:
        // the graphics path index says so.
        ctx->GraphicsRing[3] = 0xFFFFFFFFu;
    }

    for (uint32_t p = 0; p < paths; ++p) {
        select_path(h, static_cast<uint16_t>(p + 1));
        const int32_t path = static_cast<int32_t>(p);
        uint8_t type = 0;
        uint32_t path_kind = 0, word48 = 0, path_axes = 0, path_servo = 0, path_spindles = 0, word40 = 0;
        if (dt::read_dt_path_type(&type, h, path) != dt::kDone || dt::read_dt_path_kind(&path_kind, h, path) != dt::kDone ||
            dt::read_dt_path_word48(&word48, h, path) != dt::kDone ||
            dt::read_dt_path_axis_count(&path_axes, h, path) != dt::kDone ||
            dt::read_dt_path_servo_axis_count(&path_servo, h, path) != dt::kDone ||
            dt::read_dt_path_spindle_count(&path_spindles, h, path) != dt::kDone ||
            dt::read_dt_path_word40(&word40, h, path) != dt::kDone) {
            return kControllerData;
        }
        // Work areas are sized for 72 axes and 32 spindles per path.
        if (path_axes > kMaxAxesPerPath || path_servo > kMaxAxesPerPath || path_spindles > kMaxSpindlesPerPath) {
            return kControllerData;
        }
        uint16_t* info = ctx->PathInfo[p];
        const uint16_t letter = letter_of(model_kind, type);
        info[0] = static_cast<uint16_t>(0x2000 | letter);
        info[1] = path_kind == 1 ? 1 : 2;
        info[2] = static_cast<uint16_t>(word48);
        info[3] = static_cast<uint16_t>(path_axes);
        info[4] = static_cast<uint16_t>(path_servo);
        info[5] = static_cast<uint16_t>(path_spindles);
        info[6] = static_cast<uint16_t>(word40 + 1);
        info[7] = 1;
        info[8] = info[9] = 0;
        if (info[2] == 1) ctx->wNodeFlags |= 1;
        if (p == 0) ctx->cPathLetters[1] = static_cast<char>(letter);
        if (p == 1 && model_kind != 4 && model_kind != 5) ctx->cPathLetters[0] = static_cast<char>(letter);
        if (p == 2) ctx->wNodeFlags |= 4;
    }
    ctx->dwNodeReady = 1;
    return kOk;
}

int16_t init_pmc_work_areas(LibHandle* h) {
    // The PMC part catches its own link failures; the open still has to
    // learn of them to undo itself.
    if (pmc_initialize_node_work_area(h) == kLinkDown) throw LinkDownException{};
    return pmc_initialize_handle_work_area(h);
}

int16_t init_node_from_controller(LibHandle* h) {
    const uint16_t saved_path = h->wPathNo;
    int16_t r = init_node_config(h);
    if (r != kOk) return r;
    for (uint16_t p = 1; p <= h->pNodeContext->wPathCount; ++p) {
        select_path(h, p);
        r = locate_path_mailboxes(h);
        if (r != kOk) return r;
    }
    // Once here, so that no request has to measure its mailbox again.
    measure_mailbox_rooms(h->pNodeContext);
    r = init_pmc_work_areas(h);
    if (r != kOk) return r;
    r = read_settings_at_open(h);
    if (r != kOk) return r;
    select_path(h, saved_path);
    return kOk;
}

}  // namespace frame
