#include "src/pmc/services/param_text.h"

#include <cctype>
#include <climits>
#include <initializer_list>
#include <memory>
#include <cstdio>
#include <cstring>

#include "src/frame/session.h"
#include "src/pmc/core/detail_words.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/core/signals.h"
#include "src/pmc/services/selection.h"
#include "src/pmc/services/seq_program.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

constexpr uint32_t kTextTarget = 17;
constexpr uint32_t kReadMode = 15;
constexpr uint32_t kWriteMode = 11;
constexpr uint16_t kPermissionEvery = 20;
constexpr uint32_t kMaxLine = 32;
constexpr uint32_t kTypeNameChars = 5;
constexpr uint32_t kKeepRelayE = 906;  // bit 3 set: no E lines
constexpr uint8_t kNoExtraRelayLines = 0x08;
constexpr uint16_t kUnitWithE = 1;
constexpr uint16_t kUnitWithoutE = 9;

constexpr int16_t kTransferOpen = -1;
constexpr int16_t kTextComplete = -2;
constexpr int16_t kNoMemory = -102;
constexpr int16_t kParseError = 5;
constexpr int16_t kUnitChanged = 11;
constexpr int16_t kPermRefused = 18;
constexpr uint16_t kRefusalDetail = 3;

enum Section : int16_t {
    kFirstLine = 0,
    kHeaderLine = 1,
    kTimers = 2,
    kCounters = 3,
    kKeepRelays = 4,
    kControl = 5,
    kDataTable = 6,
    kExtraRelays = 7,
    kLastLine = 8,
    kComplete = -1,
};

enum Area : uint32_t { kAreaT, kAreaC, kAreaK, kAreaD, kAreaE };
constexpr uint16_t kAreaCodes[kTextAreas] = {6, 8, 7, 9, 12};

enum class Form { Unsigned, Signed, Binary };

// The item sections: area, data type and size of an item, and how its
// value is printed.
struct ItemRow {
    int16_t section;
    char digit;
    Area area;
    uint16_t data_type;
    uint32_t size;
    Form form;
};
constexpr ItemRow kItemRows[] = {
    {kTimers, '0', kAreaT, 1, 2, Form::Unsigned},
    {kCounters, '1', kAreaC, 1, 2, Form::Unsigned},
    {kKeepRelays, '2', kAreaK, 0, 1, Form::Binary},
    {kExtraRelays, '9', kAreaE, 0, 1, Form::Signed},
};
constexpr char kControlDigit = '3';
constexpr char kDataTableDigit = '4';

const ItemRow* item_row(int16_t section) {
    for (const ItemRow& r : kItemRows) {
        if (r.section == section) return &r;
    }
    return nullptr;
}
const ItemRow* item_row_of_digit(char digit) {
    for (const ItemRow& r : kItemRows) {
        if (r.digit == digit) return &r;
    }
    return nullptr;
}

// Control fields in the order of their lines: 8g-6, 8g-5, 8g-4, 8g-2.
constexpr uint32_t kFieldOffset[5] = {0, 6, 5, 4, 2};
uint16_t* field_of(PmcControl& c, uint32_t field) {
    switch (field) {
        case 1: return &c.TableParam;
        case 2: return &c.DataType;
        case 3: return &c.DataLen;
        default: return &c.StartAdr;
    }
}

// A data-table item of a group's data type: its size, range data type and form.
struct DtItem {
    uint32_t size;
    uint16_t data_type;
    Form form;
};
DtItem dt_item(uint16_t type) {
    switch (type) {
        case 1: return {2, 1, Form::Signed};
        case 2: return {4, 2, Form::Signed};
        case 3: return {1, 0, Form::Binary};
        default: return {1, 0, Form::Signed};
    }
}

PmcParamTextState* state_of(const PmcHandleWorkArea* hwa) {
    return hwa != nullptr ? static_cast<PmcParamTextState*>(hwa->pParamTextState) : nullptr;
}

// ---- Permission, unit and snapshot ----

int16_t check_text_perm(LibHandle* h, uint32_t mode) {
    const int16_t rc = check_pmc_permission(h, kTextTarget, mode, nullptr, 0);
    if (rc == kOk) return kOk;
    if (rc != kPermRefused) return kFailed;
    // Reading goes on after a refusal: only writing is the controller's to refuse.
    if (mode == kReadMode) return kOk;
    const PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (hwa->wDetailNumber == kRefusalDetail) {
        if (hwa->wDetailData == 4 || hwa->wDetailData == 5) return 9;
        if (hwa->wDetailData == 6 || hwa->wDetailData == 7) return 13;
    }
    return kFailed;
}

int16_t current_unit(LibHandle* h, uint16_t* unit) {
    uint32_t u = 0;
    const int16_t rc = get_current_pmc_unit(h, &u);
    *unit = static_cast<uint16_t>(u);
    return rc;
}

int16_t read_groups(LibHandle* h, PmcParamTextState* s) {
    if (s->GrpNum == 0) return kOk;
    uint32_t last = s->GrpNum;
    uint32_t capacity = kTextGroups;
    return read_cntl_data(h, kDataTableKind, 1, &last, &capacity, s->astPmcControl) == kOk ? kOk : kFailed;
}

int16_t snapshot(LibHandle* h, PmcParamTextState* s) {
    // The header needs both: a transfer without them would write a header
    // the text cannot be checked against.
    if (const int16_t rc = current_unit(h, &s->wUnitType); rc != kOk) return rc;
    SeqProgramType type{};
    if (const int16_t rc = run_seq_request(h, SeqRequest::ReadType, 0, 0, 0, &type); rc != kOk) return rc;
    for (uint32_t i = 0; i < kTypeNameChars && type.cTypeName[i] != 0; ++i) {
        s->szTypeName[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(type.cTypeName[i])));
    }
    for (uint32_t a = 0; a < kTextAreas; ++a) {
        if (a == kAreaE && s->wUnitType == kUnitWithoutE) continue;
        PmcInfo info{};
        if (rd_pmc_info(h, kAreaCodes[a], &info) != kOk) return kFailed;
        // The snapshot holds ten ranges an area; more would not fit.
        if (info.dwCount > kTextRanges) return kFailed;
        s->astRange[a].dwCount = info.dwCount;
        for (uint32_t k = 0; k < info.dwCount; ++k) {
            s->astRange[a].Range[k] = {info.Entry[k].dwFirstByte, info.Entry[k].dwLastByte};
        }
    }
    uint32_t groups = 0;
    if (read_cntl_group_count(h, kDataTableKind, &groups) != kOk || groups > kTextGroups) return kFailed;
    s->GrpNum = groups;
    return read_groups(h, s);
}

// ---- Ranges and groups ----

const PmcTextRange* range_holding(const PmcTextRangeList& l, uint32_t byte) {
    for (uint32_t k = 0; k < l.dwCount; ++k) {
        if (byte >= l.Range[k].dwFirst && byte <= l.Range[k].dwLast) return &l.Range[k];
    }
    return nullptr;
}

// Where an item section goes on from `next`: the byte itself inside a range,
// the first byte of a range it lies before, or nowhere (the section ends).
bool next_in_ranges(const PmcTextRangeList& l, uint32_t next, uint32_t* out) {
    for (uint32_t k = 0; k < l.dwCount; ++k) {
        if (next >= l.Range[k].dwFirst && next <= l.Range[k].dwLast) return *out = next, true;
        if (next < l.Range[k].dwFirst) return *out = l.Range[k].dwFirst, true;
    }
    return false;
}

const PmcControl* group_holding(const PmcParamTextState* s, uint32_t byte) {
    for (uint32_t g = 0; g < s->GrpNum; ++g) {
        const PmcControl& c = s->astPmcControl[g];
        if (c.DataLen != 0 && byte >= c.StartAdr && byte < uint32_t{c.StartAdr} + c.DataLen) return &c;
    }
    return nullptr;
}

// The smallest start of a group with data above `byte` (or at it, with `or_at`).
bool next_group_start(const PmcParamTextState* s, uint32_t byte, bool or_at, uint32_t* out) {
    bool found = false;
    for (uint32_t g = 0; g < s->GrpNum; ++g) {
        const PmcControl& c = s->astPmcControl[g];
        if (c.DataLen == 0 || c.StartAdr < byte || (c.StartAdr == byte && !or_at)) continue;
        if (!found || c.StartAdr < *out) *out = c.StartAdr;
        found = true;
    }
    return found;
}

// A D item's size and range type, cut at the end of the D range it starts in.
DtItem cut_dt_item(const PmcParamTextState* s, uint32_t byte, DtItem item) {
    const PmcTextRange* r = range_holding(s->astRange[kAreaD], byte);
    if (r != nullptr && uint64_t{byte} + item.size - 1 > r->dwLast) {
        item.size = r->dwLast - byte + 1;
        item.data_type = 0;
    }
    return item;
}

// ---- Reading ----

struct Cursor {
    int16_t section;
    uint16_t item;
    uint16_t cntl_line;
};

struct Line {
    char text[48];
    uint32_t length = 0;
};

// Every line but the first and the last ends in LF at an even length.
void finish_line(Line* l, int n) {
    l->length = static_cast<uint32_t>(n);
    if (l->length % 2 == 0) l->text[l->length++] = ' ';
    l->text[l->length++] = '\n';
}

void format_value(char* out, size_t room, const uint8_t* bytes, uint32_t width, Form form) {
    switch (form) {
        case Form::Binary:
            for (int b = 0; b < 8; ++b) out[b] = (bytes[0] >> (7 - b)) & 1 ? '1' : '0';
            out[8] = 0;
            return;
        case Form::Unsigned: {
            uint16_t w = 0;
            std::memcpy(&w, bytes, sizeof w);
            std::snprintf(out, room, "%u", static_cast<unsigned>(width == 2 ? w : bytes[0]));
            return;
        }
        case Form::Signed: {
            int32_t v = static_cast<int8_t>(bytes[0]);
            if (width == 2) {
                int16_t w = 0;
                std::memcpy(&w, bytes, sizeof w);
                v = w;
            } else if (width == 4) {
                std::memcpy(&v, bytes, sizeof v);
            }
            std::snprintf(out, room, "%d", static_cast<int>(v));
            return;
        }
    }
}

void data_line(Line* l, char digit, uint32_t number, const char* value) {
    finish_line(l, std::snprintf(l->text, sizeof l->text - 2, "N6%c%04u P%s", digit, static_cast<unsigned>(number), value));
}

void begin_section(const PmcParamTextState* s, Cursor* c, int16_t section) {
    c->section = section;
    c->item = 0;
    c->cntl_line = 0;
    if (const ItemRow* row = item_row(section)) {
        const PmcTextRangeList& l = s->astRange[row->area];
        c->item = static_cast<uint16_t>(l.dwCount != 0 ? l.Range[0].dwFirst : 0);
    } else if (section == kDataTable) {
        uint32_t start = 0;
        // Without a group that holds data the section has no lines.
        if (!next_group_start(s, 0, true, &start)) return begin_section(s, c, kExtraRelays);
        c->item = static_cast<uint16_t>(start);
    }
}

bool extra_relay_lines(LibHandle* h, const PmcParamTextState* s, int16_t* rc) {
    *rc = kOk;
    if (s->wUnitType != kUnitWithE) return false;
    uint8_t k = 0;
    if (rd_pmc_range(h, kAreaCodes[kAreaK], 0, kKeepRelayE, kKeepRelayE, 1, &k) != kOk) {
        *rc = kFailed;
        return false;
    }
    return (k & kNoExtraRelayLines) == 0;
}

int16_t item_line(LibHandle* h, const PmcParamTextState* s, const ItemRow& row, Cursor* c, Line* l) {
    const PmcTextRangeList& ranges = s->astRange[row.area];
    uint8_t bytes[4] = {};
    const uint32_t first = c->item;
    if (rd_pmc_range(h, kAreaCodes[row.area], row.data_type, first, first + row.size - 1, row.size, bytes) != kOk) {
        // An area without ranges still has its one line; a value that cannot
        // be read inside a range would be written back as 0.
        if (ranges.dwCount != 0) return kFailed;
        std::memset(bytes, 0, sizeof bytes);
    }
    char value[16];
    format_value(value, sizeof value, bytes, row.size, row.form);
    data_line(l, row.digit, first, value);
    uint32_t next = 0;
    if (ranges.dwCount != 0 && next_in_ranges(ranges, first + row.size, &next) && next <= 0xFFFF) {
        c->item = static_cast<uint16_t>(next);
    } else {
        begin_section(s, c, static_cast<int16_t>(row.section == kExtraRelays ? kLastLine : row.section + 1));
    }
    return kOk;
}

int16_t control_line(const PmcParamTextState* s, Cursor* c, Line* l) {
    char value[16];
    if (c->cntl_line == 0) {
        std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(s->GrpNum));
        data_line(l, kControlDigit, 0, value);
        if (s->GrpNum == 0) {
            begin_section(s, c, kDataTable);
        } else {
            c->item = 1;
            c->cntl_line = 1;
        }
        return kOk;
    }
    const uint32_t g = c->item;
    const PmcControl& group = s->astPmcControl[g - 1];
    const uint16_t v = *field_of(const_cast<PmcControl&>(group), c->cntl_line);
    if (c->cntl_line == 1) {
        const uint8_t b = static_cast<uint8_t>(v);
        format_value(value, sizeof value, &b, 1, Form::Binary);
    } else {
        std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(v));
    }
    data_line(l, kControlDigit, 8 * g - kFieldOffset[c->cntl_line], value);
    if (c->cntl_line < 4) {
        ++c->cntl_line;
    } else if (g + 1 > s->GrpNum) {
        begin_section(s, c, kDataTable);
    } else {
        c->item = static_cast<uint16_t>(g + 1);
        c->cntl_line = 1;
    }
    return kOk;
}

int16_t dt_line(LibHandle* h, const PmcParamTextState* s, Cursor* c, Line* l) {
    const uint32_t first = c->item;
    const PmcControl* group = group_holding(s, first);
    if (group == nullptr) return kFailed;
    const DtItem full = dt_item(group->DataType);
    const DtItem item = cut_dt_item(s, first, full);
    uint8_t bytes[4] = {};
    if (rd_pmc_range(h, kAreaCodes[kAreaD], item.data_type, first, first + item.size - 1, item.size, bytes) != kOk) {
        return kFailed;
    }
    char value[16];
    format_value(value, sizeof value, bytes, full.size, full.form);
    data_line(l, kDataTableDigit, first, value);
    const uint32_t next = first + item.size;
    uint32_t start = 0;
    if (group_holding(s, next) != nullptr && next <= 0xFFFF) {
        c->item = static_cast<uint16_t>(next);
    } else if (next_group_start(s, next, false, &start)) {
        c->item = static_cast<uint16_t>(start);
    } else {
        begin_section(s, c, kExtraRelays);
    }
    return kOk;
}

// The next line and the cursor after it; nothing changes in the state.
int16_t produce_line(LibHandle* h, const PmcParamTextState* s, Cursor* c, Line* l) {
    switch (c->section) {
        case kFirstLine:
            std::memcpy(l->text, "%\n", 2);
            l->length = 2;
            c->section = kHeaderLine;
            return kOk;
        case kHeaderLine:
            finish_line(l, std::snprintf(l->text, sizeof l->text - 2, "(PMC=%s, MSID=%u)", s->szTypeName,
                                         static_cast<unsigned>(s->wUnitType)));
            begin_section(s, c, kTimers);
            return kOk;
        case kControl: return control_line(s, c, l);
        case kDataTable: return dt_line(h, s, c, l);
        case kExtraRelays: {
            const ItemRow* row = item_row(kExtraRelays);
            const PmcTextRangeList& e = s->astRange[kAreaE];
            // The relay is looked at where the section begins.
            if (c->item == (e.dwCount != 0 ? e.Range[0].dwFirst : 0)) {
                int16_t rc = kOk;
                if (!extra_relay_lines(h, s, &rc)) {
                    if (rc != kOk) return rc;
                    l->length = 0;
                    c->section = kLastLine;
                    return kOk;
                }
            }
            return item_line(h, s, *row, c, l);
        }
        case kLastLine:
            l->text[0] = '%';
            l->length = 1;
            c->section = kComplete;
            return kOk;
        default:
            if (const ItemRow* row = item_row(c->section)) return item_line(h, s, *row, c, l);
            return kFailed;
    }
}

// The checks every read and write call starts with.
int16_t check_call(LibHandle* h, PmcParamTextState* s, int32_t length, uint32_t mode) {
    if (s == nullptr) return kNotConfigured;
    if (s->sSection == kComplete) return kTextComplete;
    if (length <= 0) return kTooLong;
    if (s->wLineCount % kPermissionEvery == 0) {
        if (const int16_t rc = check_text_perm(h, mode); rc != kOk) return rc;
    }
    uint16_t unit = 0;
    if (current_unit(h, &unit) != kOk || unit != s->wUnitType) {
        s->wTextErrCode = 1;
        return kUnitChanged;
    }
    return kOk;
}

// ---- Writing ----

struct Parsed {
    int16_t result = kOk;
    uint16_t code = 0;
};
Parsed parse_error(uint16_t code) { return {kParseError, code}; }

bool starts_with(const char* line, uint32_t n, uint32_t at, const char* text) {
    const size_t k = std::strlen(text);
    return at + k <= n && std::memcmp(line + at, text, k) == 0;
}

Parsed parse_header(const PmcParamTextState* s, const char* line, uint32_t n) {
    uint32_t p = 0;
    if (!starts_with(line, n, p, "(PMC=")) return parse_error(3);
    p += 5;
    // The name as the reader writes it (five characters) or as four.
    const uint32_t name = static_cast<uint32_t>(std::strlen(s->szTypeName));
    const uint32_t four = name < 4 ? name : 4;
    bool matched = false;
    for (uint32_t k : {name, four}) {
        if (p + k < n && std::memcmp(line + p, s->szTypeName, k) == 0 && line[p + k] == ',') {
            p += k;
            matched = true;
            break;
        }
    }
    if (!matched) {
        if (p + four > n || std::memcmp(line + p, s->szTypeName, four) != 0) return parse_error(4);
        return parse_error(5);
    }
    ++p;
    if (!starts_with(line, n, p, "MSID=")) return parse_error(6);
    p += 5;
    uint32_t unit = 0, digits = 0;
    for (; p < n && std::isdigit(static_cast<unsigned char>(line[p])); ++p, ++digits) {
        if (digits >= 9) return parse_error(7);
        unit = unit * 10 + static_cast<uint32_t>(line[p] - '0');
    }
    if (unit != s->wUnitType) return parse_error(7);
    if (!starts_with(line, n, p, ")")) return parse_error(8);
    return {};
}

// The value from `p` to the line's last character.
Parsed parse_value(const char* line, uint32_t n, uint32_t p, bool binary, int32_t* value) {
    if (binary) {
        if (n - p != 9) return parse_error(17);
        uint32_t v = 0;
        for (uint32_t k = 0; k < 8; ++k) {
            if (line[p + k] != '0' && line[p + k] != '1') return parse_error(16);
            v = (v << 1) | static_cast<uint32_t>(line[p + k] - '0');
        }
        *value = static_cast<int32_t>(v);
        return {};
    }
    const uint32_t end = n - 1;
    const bool negative = p < end && line[p] == '-';
    if (negative) ++p;
    int64_t v = 0;
    for (; p < end; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(line[p]))) return parse_error(16);
        v = v * 10 + (line[p] - '0');
        if (v > int64_t{INT32_MAX} + (negative ? 1 : 0)) return parse_error(16);
    }
    *value = static_cast<int32_t>(negative ? -v : v);
    return {};
}

Parsed write_item(LibHandle* h, uint16_t area_code, uint16_t data_type, uint32_t first, uint32_t size,
                  uint32_t width, int32_t value) {
    // The value at the item's own width in memory order; a cut item writes
    // its first bytes.
    uint8_t bytes[4] = {};
    if (width == 2) {
        const uint16_t w = static_cast<uint16_t>(value);
        std::memcpy(bytes, &w, sizeof w);
    } else if (width == 4) {
        std::memcpy(bytes, &value, sizeof value);
    } else {
        bytes[0] = static_cast<uint8_t>(value);
    }
    if (wr_pmc_range(h, area_code, data_type, first, first + size - 1, size, bytes) != kOk) return parse_error(18);
    return {};
}

Parsed apply_control(LibHandle* h, PmcParamTextState* s, uint32_t g, uint32_t field, int32_t value) {
    if (g == 0) {
        // The snapshot holds a hundred groups; a larger count is refused
        // before it is kept.
        if (value < 0 || value > static_cast<int32_t>(kTextGroups)) return parse_error(19);
        s->GrpNum = static_cast<uint32_t>(value);
        if (write_cntl_group_count(h, kDataTableKind, value) != kOk) return parse_error(19);
    } else {
        *field_of(s->astPmcControl[g - 1], field) = static_cast<uint16_t>(value);
        if (field != 4) return {};
        if (write_cntl_data(h, kDataTableKind, g, g, 1, &s->astPmcControl[g - 1]) != kOk) return parse_error(20);
    }
    if (read_groups(h, s) != kOk) return {kFailed, 0};
    return {};
}

Parsed parse_data_line(LibHandle* h, PmcParamTextState* s, const char* line, uint32_t n) {
    if (line[0] == '%') {
        s->sSection = kComplete;
        return {};
    }
    if (line[0] != 'N') return parse_error(9);
    for (uint32_t k = 1; k <= 6; ++k) {
        if (k >= n || !std::isdigit(static_cast<unsigned char>(line[k]))) return parse_error(10);
    }
    if (line[1] != '6') return parse_error(11);
    const char digit = line[2];
    const ItemRow* row = item_row_of_digit(digit);
    if (row == nullptr && digit != kControlDigit && digit != kDataTableDigit) return parse_error(12);
    const uint32_t number = static_cast<uint32_t>((line[3] - '0') * 1000 + (line[4] - '0') * 100 +
                                                  (line[5] - '0') * 10 + (line[6] - '0'));
    uint32_t g = 0, field = 0;
    if (digit == kControlDigit && number != 0) {
        g = number / 8 + 1;
        if (g > s->GrpNum) return parse_error(13);
        switch ((static_cast<int32_t>(number) - 2) % 8) {
            case 0: field = 1; break;
            case 1: field = 2; break;
            case 2: field = 3; break;
            case 4: field = 4; break;
            default: return parse_error(14);
        }
    }
    if (n <= 7 || line[7] != 'P') return parse_error(15);
    const PmcControl* group = digit == kDataTableDigit ? group_holding(s, number) : nullptr;
    s->sSection = row != nullptr ? row->section : static_cast<int16_t>(digit == kControlDigit ? kControl : kDataTable);
    s->wItem = static_cast<uint16_t>(digit == kControlDigit ? g : number);
    s->wCntlLine = static_cast<uint16_t>(field);
    // A byte that no group holds carries nothing to write.
    if (digit == kDataTableDigit && group == nullptr) return {};
    const bool binary = (row != nullptr && row->form == Form::Binary) || field == 1 ||
                        (group != nullptr && group->DataType == 3);
    int32_t value = 0;
    if (const Parsed p = parse_value(line, n, 8, binary, &value); p.result != kOk) return p;
    if (digit == kControlDigit) return apply_control(h, s, g, field, value);
    if (row != nullptr) return write_item(h, kAreaCodes[row->area], row->data_type, number, row->size, row->size, value);
    const DtItem full = dt_item(group->DataType);
    const DtItem item = cut_dt_item(s, number, full);
    return write_item(h, kAreaCodes[kAreaD], item.data_type, number, item.size, full.size, value);
}

Parsed parse_line(LibHandle* h, PmcParamTextState* s, const char* line, uint32_t n) {
    if (s->wLineCount == 0) {
        if (n != 2 || line[0] != '%' || line[1] != '\n') return parse_error(1);
        s->sSection = kHeaderLine;
        return {};
    }
    if (s->wLineCount == 1) {
        const Parsed p = parse_header(s, line, n);
        if (p.result == kOk) s->sSection = kTimers;
        return p;
    }
    return parse_data_line(h, s, line, n);
}

}  // namespace

int16_t start_param_text(LibHandle* h, bool write) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (hwa == nullptr) return kNotConfigured;
    if (state_of(hwa) != nullptr) return kTransferOpen;
    if (const int16_t rc = check_text_perm(h, write ? kWriteMode : kReadMode); rc != kOk) return rc;
    // Freed on every way out but success, a link failure's included.
    struct Free {
        void operator()(PmcParamTextState* p) const { frame::free_lib_memory(p); }
    };
    std::unique_ptr<PmcParamTextState, Free> s(
        static_cast<PmcParamTextState*>(frame::alloc_lib_memory(sizeof(PmcParamTextState))));
    if (s == nullptr) return kNoMemory;
    std::memset(s.get(), 0, sizeof *s);
    if (const int16_t rc = snapshot(h, s.get()); rc != kOk) return rc;
    hwa->pParamTextState = s.release();
    return kOk;
}

int16_t read_param_text(LibHandle* h, int32_t* length, char* buffer) {
    ServiceCall call(h);
    if (length == nullptr) return kBadData;
    PmcParamTextState* s = state_of(call.hwa());
    if (s != nullptr && *length > 0 && buffer == nullptr) return kBadData;
    const int16_t checked = check_call(h, s, *length, kReadMode);
    if (checked != kOk) {
        if (s != nullptr) *length = 0;
        if (checked == kUnitChanged) {
            s->wTextError = static_cast<uint16_t>(checked);
            set_pmc_detail(get_pmc_handle_area(h), 0, 0);
        }
        return checked;
    }
    const uint32_t room = static_cast<uint32_t>(*length);
    uint32_t used = 0;
    uint16_t lines = 0;
    bool moved = false;
    int16_t rc = kOk;
    while (s->sSection != kComplete) {
        Cursor c{s->sSection, s->wItem, s->wCntlLine};
        Line line;
        rc = produce_line(h, s, &c, &line);
        if (rc != kOk || line.length > room - used) break;
        std::memcpy(buffer + used, line.text, line.length);
        used += line.length;
        // A skipped section moves the cursor but is no line of the text, so
        // the every-20-lines permission ask stays on the caller's lines.
        if (line.length != 0) ++lines;
        moved = true;
        s->sSection = c.section;
        s->wItem = c.item;
        s->wCntlLine = c.cntl_line;
    }
    s->wLineCount = static_cast<uint16_t>(s->wLineCount + lines);
    *length = static_cast<int32_t>(used);
    if (rc != kOk) {
        s->wTextError = static_cast<uint16_t>(rc);
        return rc;
    }
    return moved ? kOk : kTooLong;
}

int16_t write_param_text(LibHandle* h, int32_t* length, const char* text) {
    ServiceCall call(h);
    if (length == nullptr) return kBadData;
    PmcParamTextState* s = state_of(call.hwa());
    if (s != nullptr && *length > 0 && text == nullptr) return kBadData;
    Parsed p{check_call(h, s, *length, kWriteMode), 0};
    const uint32_t offered = p.result == kOk ? static_cast<uint32_t>(*length) : 0;
    uint32_t at = 0;
    while (p.result == kOk && at < offered) {
        // Everything after the final line is accepted and ignored.
        if (s->sSection == kComplete) {
            at = offered;
            break;
        }
        const uint32_t limit = offered - at < kMaxLine ? offered - at : kMaxLine;
        uint32_t end = 0;
        for (uint32_t k = 0; k < limit && end == 0; ++k) {
            const char ch = text[at + k];
            if (ch == '\n' || (ch == '%' && s->wLineCount > 0)) end = k + 1;
        }
        if (end == 0) {
            // A text handed over in pieces: after whole lines of this call
            // the cut line waits for the next call, untaken.
            if (at == 0) p = parse_error(2);
            break;
        }
        char line[kMaxLine];
        uint32_t n = 0;
        for (uint32_t k = 0; k < end; ++k) {
            if (text[at + k] != ' ') line[n++] = text[at + k];
        }
        p = parse_line(h, s, line, n);
        if (p.result != kOk) break;
        s->wLineCount = static_cast<uint16_t>(s->wLineCount + 1);
        at += end;
    }
    if (s != nullptr) *length = static_cast<int32_t>(at);
    switch (p.result) {
        case kParseError:
            s->wTextErrCode = p.code;
            s->wTextErrLine = s->wLineCount;
            s->wTextError = kParseError;
            set_pmc_detail(get_pmc_handle_area(h), p.code, s->wLineCount);
            break;
        case 9:
        case kUnitChanged:
        case 13:
            s->wTextError = static_cast<uint16_t>(p.result);
            set_pmc_detail(get_pmc_handle_area(h), s->wTextErrCode, get_pmc_handle_area(h)->wDetailData);
            break;
        default: break;
    }
    return p.result;
}

int16_t end_param_text(LibHandle* h) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    PmcParamTextState* s = state_of(hwa);
    if (s == nullptr) return kNotConfigured;
    const int16_t rc = static_cast<int16_t>(s->wTextError);
    if (rc != kOk)
        set_pmc_detail(get_pmc_handle_area(h), s->wTextErrCode, s->wTextErrLine);
    else
        set_pmc_detail(get_pmc_handle_area(h), 0, 0);
    drop_param_text(hwa);
    return rc;
}

void drop_param_text(PmcHandleWorkArea* hwa) {
    if (hwa == nullptr || hwa->pParamTextState == nullptr) return;
    frame::free_lib_memory(hwa->pParamTextState);
    hwa->pParamTextState = nullptr;
}

}  // namespace pmc

extern "C" {

int16_t pmc_rdprmstart(uint16_t handle) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::start_param_text(h, false); });
}
int16_t pmc_rdpmcparam(uint16_t handle, int32_t* length, char* buffer) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_param_text(h, length, buffer); });
}
int16_t pmc_rdprmend(uint16_t handle) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::end_param_text(h); });
}
int16_t pmc_wrprmstart(uint16_t handle) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::start_param_text(h, true); });
}
int16_t pmc_wrpmcparam(uint16_t handle, int32_t* length, const char* text) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::write_param_text(h, length, text); });
}
int16_t pmc_wrprmend(uint16_t handle) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::end_param_text(h); });
}

}  // extern "C"
