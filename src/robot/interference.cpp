// 3-D interference check: every record's controller image has the host
// record's offsets with its values big-endian. Single requests are relay
// rows; the lists convert their records here. Counts above what the
// buffers hold are cut, because the remote executor reaches these without
// the fronts.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/readers.h"
#include "src/robot/robot.h"
#include "src/robot/robot_common.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"
#include "src/frame/record_codec.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"

namespace tdi {
namespace {

using frame::codec::Field;
using frame::codec::Kind;
using frame::codec::Table;
using frame::relay::in;
using frame::relay::kZero;
using frame::relay::Row;
using frame::copy_zero_padded;
using frame::exchange_in_buffer;
using diag::graphics3d::kClass1;
using diag::graphics3d::kTypeBytes;
using diag::graphics3d::kTypeNone;
using frame::sign_extend32;

constexpr uint16_t kCmdToolShape = 0x2175;
constexpr uint16_t kCmdInfo = 0x2176;
constexpr uint16_t kCmdNamesRead = 0x2177;
constexpr uint16_t kCmdNamesWrite = 0x2178;
constexpr uint16_t kCmdFigNumRead = 0x2179;
constexpr uint16_t kCmdFigNumWrite = 0x217A;
constexpr uint16_t kCmdDispRead = 0x217B;
constexpr uint16_t kCmdDispWrite = 0x217C;
constexpr uint16_t kCmdShapeRead = 0x217D;
constexpr uint16_t kCmdShapeWrite = 0x217E;
constexpr uint16_t kCmdCubeRead = 0x217F;
constexpr uint16_t kCmdCubeWrite = 0x2180;
constexpr uint16_t kCmdCubeInfo = 0x2181;
constexpr uint16_t kCmdEffectRead = 0x2182;
constexpr uint16_t kCmdEffectWrite = 0x2183;
constexpr uint16_t kCmdMoveAxisRead = 0x2184;
constexpr uint16_t kCmdMoveAxisWrite = 0x2185;
constexpr uint16_t kCmdSelTool = 0x2186;
constexpr uint16_t kCmdCurrentShape = 0x218D;
constexpr uint16_t kCmdShapeInfo = 0x2190;
constexpr uint16_t kCmdCubeInfoOpen = 0x2191;
constexpr uint16_t kCmdCubeInfoNext = 0x2192;
constexpr uint16_t kCmdCylinderRead = 0x2194;
constexpr uint16_t kCmdCylinderWrite = 0x2195;
constexpr uint16_t kCmdPlaneRead = 0x2196;
constexpr uint16_t kCmdPlaneWrite = 0x2197;
constexpr uint16_t kCmdFigureRead = 0x2199;
constexpr uint16_t kCmdFigureWrite = 0x219A;
constexpr uint16_t kCmdInitViewRead = 0x219F;
constexpr uint16_t kCmdInitViewWrite = 0x21A0;
constexpr uint16_t kCmdObjectShape = 0x21A1;

constexpr uint32_t kNameSettingsMax = NCL_TDI_NAME_SETTINGS_MAX;
constexpr uint32_t kDispSettingsMax = NCL_TDI_DISP_SETTINGS_MAX;
constexpr uint32_t kCubeInfoMax = NCL_TDI_CUBE_INFO_MAX;
constexpr uint32_t kFiguresMax = NCL_TDI_FIGURES_MAX;
constexpr uint32_t kShapeInfoMax = NCL_TDI_SHAPE_INFO_MAX;
constexpr uint32_t kShapesPerRequest = NCL_TDI_SHAPES_PER_WRITE;
constexpr uint32_t kNameBytes = NCL_TDI_NAME_BYTES;
constexpr uint32_t kNameSettingBytes = sizeof(TdiNameSettingRecord);
constexpr uint32_t kDispSettingBytes = sizeof(TdiDispSettingRecord);
constexpr uint32_t kShapeBytes = sizeof(TdiShapeRecord);
constexpr uint32_t kCubeInfoBytes = sizeof(TdiCubeInfoRecord);
constexpr uint32_t kFigureBytes = sizeof(TdiFigureRecord);
constexpr uint32_t kShapeInfoBytes = sizeof(TdiShapeInfoRecord);
constexpr uint32_t kValueBytes = 2;
constexpr int32_t kEndOfList = 3;
constexpr uint32_t kMaxCursorPaths = 4;

// Field tables whose wire and host offsets agree.
template <size_t N>
struct Fields {
    Field f[N]{};
    size_t n = 0;
    constexpr Fields& run(uint16_t at, uint8_t width, int count) {
        for (int i = 0; i < count; ++i) {
            const auto o = static_cast<uint16_t>(at + i * width);
            f[n++] = Field{o, width, o, width, Kind::Unsigned};
        }
        return *this;
    }
    constexpr Table table() const { return Table{f, n}; }
};

constexpr auto kInfoFields = Fields<8>{}.run(0, 2, 8);
constexpr auto kCubeRead = Fields<14>{}.run(0, 4, 12).run(48, 1, 2);
constexpr auto kCubeWrite = Fields<13>{}.run(0, 4, 12).run(48, 1, 1);
constexpr auto kCylinderRead = Fields<9>{}.run(0, 4, 7).run(28, 1, 2);
constexpr auto kCylinderWrite = Fields<8>{}.run(0, 4, 7).run(28, 1, 1);
constexpr auto kPlaneRead = Fields<8>{}.run(0, 4, 6).run(24, 1, 2);
constexpr auto kPlaneWrite = Fields<7>{}.run(0, 4, 6).run(24, 1, 1);
// Two values, three pairs, two groups {two u16, four 32-bit values, two
// u16}, six pairs.
constexpr auto kMoveAxis =
    Fields<36>{}.run(0, 2, 8).run(16, 2, 2).run(20, 4, 4).run(36, 2, 2).run(40, 2, 2).run(44, 4, 4).run(60, 2, 2).run(
        64, 2, 12);
// Shape elements: the nine u16, the nine values of the triples, two values,
// the byte (the reserved bytes are not transferred). A write sends values
// 3 to 9 only.
constexpr auto kShapeRead = Fields<21>{}.run(0, 2, 9).run(28, 4, 11).run(72, 1, 1);
constexpr auto kShapeWrite = Fields<19>{}.run(4, 2, 7).run(28, 4, 11).run(72, 1, 1);
// One 16-bit value, one pair of 16-bit or 32-bit values, from the answer.
constexpr auto kOneWord = Fields<1>{}.run(0, 2, 1);
constexpr auto kTwoWords = Fields<2>{}.run(0, 2, 2);
constexpr auto kTwoDwords = Fields<2>{}.run(0, 4, 2);
// A value write: input word 0 as the 2-byte payload.
constexpr Field kValuePayload[] = {{0, 2, 0, 4, Kind::Unsigned}};
// The selected tool's answer buffer starts with the two given values (inputs 1, 2).
constexpr Field kSelToolPayload[] = {{0, 4, 4, 4, Kind::Unsigned}, {4, 4, 8, 4, Kind::Unsigned}};

constexpr Row read_row(uint16_t command, frame::relay::Arg a1, frame::relay::Arg a2, uint16_t bytes, Table answer) {
    return Row{kClass1, command, {a1, a2, kZero}, kTypeNone, 0, 0, {}, bytes, answer, false};
}
constexpr Row value_row(uint16_t command, frame::relay::Arg a1, frame::relay::Arg a2) {
    return Row{kClass1,     command, {a1, a2, kZero}, kTypeBytes, kValueBytes, kValueBytes,
               frame::codec::table(kValuePayload), 0, {}, false};
}

// Inputs: a, b (and the value of a write in word 0 where the row says so).
constexpr Row kInfoRow = read_row(kCmdInfo, kZero, kZero, 16, kInfoFields.table());
constexpr Row kFigNumRow = read_row(kCmdFigNumRead, kZero, kZero, 2, kOneWord.table());
constexpr Row kFigNumWriteRow = value_row(kCmdFigNumWrite, kZero, kZero);
constexpr Row kCubeRow = read_row(kCmdCubeRead, kZero, in(0), sizeof(TdiCubeRecord), kCubeRead.table());
constexpr Row kCylinderRow = read_row(kCmdCylinderRead, kZero, in(0), sizeof(TdiCylinderRecord), kCylinderRead.table());
constexpr Row kPlaneRow = read_row(kCmdPlaneRead, kZero, in(0), sizeof(TdiPlaneRecord), kPlaneRead.table());
constexpr Row kEffectRow = read_row(kCmdEffectRead, in(0), in(1), 2, kOneWord.table());
constexpr Row kEffectWriteRow = value_row(kCmdEffectWrite, in(1), in(2));
constexpr Row kMoveAxisRow = read_row(kCmdMoveAxisRead, in(0), in(1), sizeof(TdiMoveAxisRecord), kMoveAxis.table());
constexpr Row kSelToolRow = {kClass1, kCmdSelTool, {kZero, in(0), kZero}, kTypeNone, 0, 8,
                             frame::codec::table(kSelToolPayload), 8, kTwoDwords.table(), false};
constexpr Row kCurrentShapeRow = read_row(kCmdCurrentShape, in(0), in(1), 2, kOneWord.table());
constexpr Row kCubeInfoOpenRow = read_row(kCmdCubeInfoOpen, kZero, kZero, 4, kTwoWords.table());
constexpr Row kInitViewRow = read_row(kCmdInitViewRead, kZero, kZero, 2, kOneWord.table());
constexpr Row kInitViewWriteRow = value_row(kCmdInitViewWrite, kZero, kZero);
constexpr Row kObjectShapeRow = value_row(kCmdObjectShape, kZero, in(1));
constexpr Row kToolShapeRow = value_row(kCmdToolShape, kZero, in(1));

// A record write: the fields the write sends, big-endian, in a zeroed image.
template <typename R>
int16_t write_record(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2, Table fields, const R* record) {
    frame::reset_call_context(h);
    uint8_t image[sizeof(R)] = {};
    frame::codec::encode(fields, record, sizeof(R), image, sizeof image);
    return exchange_in_buffer(h, kClass1, command, a1, a2, 0, kTypeBytes, sizeof image, image, sizeof image);
}

// Values a figure or shape information record of `kind` carries.
uint32_t kind_values(int32_t kind) { return kind == 1 ? 12 : kind == 2 ? 7 : kind == 3 ? 6 : 0; }

uint32_t cursor_paths(LibHandle* h) {
    uint32_t p = 0;
    if (dt::read_dt_node_path_count(&p, h) != 0) p = h->pNodeContext->wPathCount;
    return p;
}

void decode_cube_info(const uint8_t* w, TdiCubeInfoRecord* r, bool whole) {
    for (int i = whole ? 0 : 1; i < 5; ++i) r->wValues[i] = frame::load_be16(w + 2 * i);
    copy_zero_padded(r->szName, w + 10, kNameBytes);
    r->cBytes[0] = w[22];
    if (whole) r->cBytes[1] = w[23];
}

int32_t cube_info_list(LibHandle* h, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t count_sent,
                       uint32_t n, uint16_t* count, TdiCubeInfoRecord* out, bool whole) {
    uint8_t buffer[kCubeInfoMax * kCubeInfoBytes];
    uint32_t held = 0;
    const int16_t r =
        exchange_in_buffer(h, kClass1, command, a1, a2, a3, kTypeNone, count_sent, buffer, sizeof buffer, &held);
    if (r != frame::kOk) return r;
    const uint32_t got = std::min(held / kCubeInfoBytes, n);
    for (uint32_t i = 0; i < got; ++i) decode_cube_info(buffer + i * kCubeInfoBytes, &out[i], whole);
    *count = static_cast<uint16_t>(got);
    return frame::kOk;
}

}  // namespace

void swap_qword(void* value) {
    auto* b = static_cast<uint8_t*>(value);
    std::reverse(b, b + 8);
}

double swap_double(double value) {
    swap_qword(&value);
    return value;
}

int32_t elements_per_figure(int16_t selector, uint32_t figure, uint32_t paths) {
    const int32_t p = static_cast<int32_t>(std::clamp<uint32_t>(paths, 1, kMaxCursorPaths));
    if (selector == 1) return 10;
    if (selector == -1 && figure < (p == 1 ? 4u : 7u)) return 10;
    return 120 / p;
}

void advance_shape_cursor(uint32_t* figure, uint32_t* element, uint32_t n, int32_t per_figure) {
    const auto e = static_cast<uint32_t>(per_figure);
    *figure += n / e;
    *element += n % e;
    if (*element > e) {
        *figure += 1;
        *element -= e;
    }
}

int32_t read_tdi_info(LibHandle* h, TdiInfoRecord* out) {
    return frame::relay::run(h, kInfoRow, nullptr, 0, out, sizeof *out);
}

int32_t read_tdi_name_settings(LibHandle* h, int16_t a, uint16_t b, uint16_t* count, TdiNameSettingRecord* out) {
    frame::reset_call_context(h);
    const uint32_t n = std::min<uint32_t>(*count, kNameSettingsMax);
    uint8_t buffer[kNameSettingsMax * kNameSettingBytes];
    uint32_t held = 0;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdNamesRead, sign_extend32(a), b, n, kTypeNone, 0, buffer,
                                         sizeof buffer, &held);
    if (r != frame::kOk) return r;
    const uint32_t got = std::min(held / kNameSettingBytes, n);
    for (uint32_t i = 0; i < got; ++i) {
        const uint8_t* w = buffer + i * kNameSettingBytes;
        for (int k = 0; k < 4; ++k) out[i].wValues[k] = frame::load_be16(w + 2 * k);
        copy_zero_padded(out[i].szName, w + 8, kNameBytes);
    }
    *count = static_cast<uint16_t>(got);
    return frame::kOk;
}

int32_t write_tdi_name_settings(LibHandle* h, int16_t a, uint16_t b, uint16_t count, const TdiNameSettingRecord* in) {
    frame::reset_call_context(h);
    const uint32_t n = std::min<uint32_t>(count, kNameSettingsMax);
    uint8_t buffer[kNameSettingsMax * kNameSettingBytes] = {};
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* w = buffer + i * kNameSettingBytes;
        frame::store_be16(w + 4, in[i].wValues[2]);
        frame::store_be16(w + 6, in[i].wValues[3]);
        copy_zero_padded(w + 8, in[i].szName, kNameBytes);
    }
    const uint32_t bytes = n * kNameSettingBytes;
    return exchange_in_buffer(h, kClass1, kCmdNamesWrite, sign_extend32(a), b, n, kTypeBytes, bytes, buffer, bytes);
}

int32_t read_tdi_fig_num(LibHandle* h, uint16_t* value) {
    return frame::relay::run(h, kFigNumRow, nullptr, 0, value, sizeof *value);
}

int32_t write_tdi_fig_num(LibHandle* h, uint16_t value) {
    const uint32_t inputs[1] = {value};
    return frame::relay::run(h, kFigNumWriteRow, inputs, 1, nullptr, 0);
}

int32_t read_tdi_disp_settings(LibHandle* h, int16_t a, uint16_t b, uint16_t* count, TdiDispSettingRecord* out) {
    frame::reset_call_context(h);
    const uint32_t n = std::min<uint32_t>(*count, kDispSettingsMax);
    uint8_t buffer[kDispSettingsMax * kDispSettingBytes];
    uint32_t held = 0;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdDispRead, sign_extend32(a), b, n, kTypeNone, 0, buffer,
                                         sizeof buffer, &held);
    if (r != frame::kOk) return r;
    const uint32_t got = std::min(held / kDispSettingBytes, n);
    for (uint32_t i = 0; i < got; ++i) {
        const uint8_t* w = buffer + i * kDispSettingBytes;
        out[i].wValues[0] = frame::load_be16(w);
        out[i].wValues[1] = frame::load_be16(w + 2);
        out[i].cBytes[0] = w[4];
        out[i].cBytes[1] = w[5];
    }
    *count = static_cast<uint16_t>(got);
    return frame::kOk;
}

int32_t write_tdi_disp_settings(LibHandle* h, int16_t a, uint16_t b, uint16_t count, const TdiDispSettingRecord* in) {
    frame::reset_call_context(h);
    const uint32_t n = std::min<uint32_t>(count, kDispSettingsMax);
    uint8_t buffer[kDispSettingsMax * kDispSettingBytes] = {};
    for (uint32_t i = 0; i < n; ++i) {
        buffer[i * kDispSettingBytes + 4] = in[i].cBytes[0];
        buffer[i * kDispSettingBytes + 5] = in[i].cBytes[1];
    }
    const uint32_t bytes = n * kDispSettingBytes;
    return exchange_in_buffer(h, kClass1, kCmdDispWrite, sign_extend32(a), b, n, kTypeBytes, bytes, buffer, bytes);
}

int32_t read_tdi_shape_data(LibHandle* h, int16_t selector, uint16_t figure, uint16_t element, uint16_t* count,
                            TdiShapeRecord* out) {
    frame::reset_call_context(h);
    if (*count == 0) return frame::kBadLength;
    const uint32_t wanted = *count;
    *count = 0;
    const uint32_t paths = cursor_paths(h);
    uint32_t f = figure, e = element, asked = 0, delivered = 0;
    uint8_t buffer[kShapesPerRequest * kShapeBytes];
    int16_t r = frame::kOk;
    while (asked < wanted) {
        const uint32_t n = std::min(wanted - asked, kShapesPerRequest);
        const int32_t per_figure = elements_per_figure(selector, f, paths);
        uint32_t held = 0;
        r = exchange_in_buffer(h, kClass1, kCmdShapeRead, sign_extend32(selector), f, e, kTypeNone, n, buffer,
                               sizeof buffer, &held);
        if (r != frame::kOk) break;
        asked += n;
        // A batch keeps at most what it asked for.
        const uint32_t got = std::min(held / kShapeBytes, n);
        for (uint32_t i = 0; i < got; ++i)
            frame::codec::decode(kShapeRead.table(), buffer + i * kShapeBytes, kShapeBytes, &out[delivered++],
                                 kShapeBytes);
        *count = static_cast<uint16_t>(delivered);
        advance_shape_cursor(&f, &e, got, per_figure);
        if (got < kShapesPerRequest) break;
    }
    if (r == kEndOfList && delivered > 0) return frame::kOk;
    return r;
}

int32_t write_tdi_shape_data(LibHandle* h, int16_t selector, uint16_t figure, uint16_t element, uint16_t count,
                             const TdiShapeRecord* in) {
    frame::reset_call_context(h);
    if (count == 0) return frame::kBadLength;
    const uint32_t n = std::min<uint32_t>(count, kShapesPerRequest);
    uint8_t buffer[kShapesPerRequest * kShapeBytes] = {};
    for (uint32_t i = 0; i < n; ++i)
        frame::codec::encode(kShapeWrite.table(), &in[i], kShapeBytes, buffer + i * kShapeBytes, kShapeBytes);
    const uint32_t bytes = n * kShapeBytes;
    return exchange_in_buffer(h, kClass1, kCmdShapeWrite, sign_extend32(selector), figure, element, kTypeBytes, bytes,
                              buffer, bytes);
}

int32_t read_tdi_cube_data(LibHandle* h, uint16_t number, TdiCubeRecord* out) {
    const uint32_t inputs[1] = {number};
    return frame::relay::run(h, kCubeRow, inputs, 1, out, sizeof *out);
}

int32_t write_tdi_cube_data(LibHandle* h, uint16_t number, const TdiCubeRecord* in) {
    return write_record(h, kCmdCubeWrite, 0, number, kCubeWrite.table(), in);
}

int32_t read_tdi_cube_info(LibHandle* h, uint16_t number, uint16_t* count, TdiCubeInfoRecord* out) {
    frame::reset_call_context(h);
    const uint32_t n = std::min<uint32_t>(*count, kCubeInfoMax);
    *count = static_cast<uint16_t>(n);
    return cube_info_list(h, kCmdCubeInfo, 0, number, n, 0, n, count, out, false);
}

int32_t read_tdi_effect_shape(LibHandle* h, int16_t a, uint16_t b, uint16_t* value) {
    const uint32_t inputs[2] = {sign_extend32(a), b};
    return frame::relay::run(h, kEffectRow, inputs, 2, value, sizeof *value);
}

int32_t write_tdi_effect_shape(LibHandle* h, int16_t a, uint16_t b, uint16_t value) {
    const uint32_t inputs[3] = {value, sign_extend32(a), b};
    return frame::relay::run(h, kEffectWriteRow, inputs, 3, nullptr, 0);
}

int32_t read_tdi_move_axis(LibHandle* h, int16_t a, uint16_t b, TdiMoveAxisRecord* out) {
    const uint32_t inputs[2] = {sign_extend32(a), b};
    return frame::relay::run(h, kMoveAxisRow, inputs, 2, out, sizeof *out);
}

int32_t write_tdi_move_axis(LibHandle* h, int16_t a, uint16_t b, const TdiMoveAxisRecord* in) {
    return write_record(h, kCmdMoveAxisWrite, sign_extend32(a), b, kMoveAxis.table(), in);
}

int32_t read_tdi_sel_tool(LibHandle* h, uint32_t a, uint32_t* first, uint32_t* second) {
    const uint32_t inputs[3] = {a, *first, *second};
    uint32_t got[2] = {};
    const int16_t r = frame::relay::run(h, kSelToolRow, inputs, 3, got, sizeof got);
    if (r != frame::kOk) return r;
    *first = got[0];
    *second = got[1];
    return frame::kOk;
}

int32_t read_tdi_current_shape(LibHandle* h, int16_t a, uint16_t b, uint16_t* value) {
    const uint32_t inputs[2] = {sign_extend32(a), b};
    return frame::relay::run(h, kCurrentShapeRow, inputs, 2, value, sizeof *value);
}

int32_t read_tdi_current_shape_info(LibHandle* h, int16_t a, uint16_t b, uint16_t c, uint16_t* count,
                                    TdiShapeInfoRecord* out) {
    frame::reset_call_context(h);
    if (*count == 0) return frame::kBadLength;
    const uint32_t n = std::min<uint32_t>(*count, kShapeInfoMax);
    *count = static_cast<uint16_t>(n);
    uint8_t buffer[kShapeInfoMax * kShapeInfoBytes];
    uint32_t held = 0;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdShapeInfo, sign_extend32(a), b, c, kTypeNone, n, buffer,
                                         sizeof buffer, &held);
    if (r != frame::kOk) return r;
    const uint32_t got = std::min(held / kShapeInfoBytes, n);
    for (uint32_t i = 0; i < got; ++i) {
        const uint8_t* w = buffer + i * kShapeInfoBytes;
        TdiShapeInfoRecord& rec = out[i];
        rec.iKind = static_cast<int32_t>(frame::load_be32(w));
        rec.dwReserved = 0;
        for (uint32_t k = 0; k < kind_values(rec.iKind); ++k) {
            double v;
            std::memcpy(&v, w + 8 + 8 * k, 8);
            rec.dReals[k] = swap_double(v);
        }
        rec.cByte = w[104];
        std::memset(rec.cReserved, 0, sizeof rec.cReserved);
    }
    *count = static_cast<uint16_t>(got);
    return frame::kOk;
}

int32_t open_tdi_cube_info(LibHandle* h, uint16_t* first, uint16_t* second) {
    uint16_t got[2] = {};
    const int16_t r = frame::relay::run(h, kCubeInfoOpenRow, nullptr, 0, got, sizeof got);
    if (r != frame::kOk) return r;
    *first = got[0];
    *second = got[1];
    return frame::kOk;
}

int32_t seqread_tdi_cube_info(LibHandle* h, uint16_t a, uint16_t b, uint16_t* count, TdiCubeInfoRecord* out) {
    frame::reset_call_context(h);
    if (*count == 0) return frame::kBadLength;
    const uint32_t n = std::min<uint32_t>(*count, kCubeInfoMax);
    *count = static_cast<uint16_t>(n);
    return cube_info_list(h, kCmdCubeInfoNext, a, b, 0, n, n, count, out, true);
}

int32_t read_tdi_cylinder_data(LibHandle* h, uint16_t number, TdiCylinderRecord* out) {
    const uint32_t inputs[1] = {number};
    return frame::relay::run(h, kCylinderRow, inputs, 1, out, sizeof *out);
}

int32_t write_tdi_cylinder_data(LibHandle* h, uint16_t number, const TdiCylinderRecord* in) {
    return write_record(h, kCmdCylinderWrite, 0, number, kCylinderWrite.table(), in);
}

int32_t read_tdi_plane_data(LibHandle* h, uint16_t number, TdiPlaneRecord* out) {
    const uint32_t inputs[1] = {number};
    return frame::relay::run(h, kPlaneRow, inputs, 1, out, sizeof *out);
}

int32_t write_tdi_plane_data(LibHandle* h, uint16_t number, const TdiPlaneRecord* in) {
    return write_record(h, kCmdPlaneWrite, 0, number, kPlaneWrite.table(), in);
}

int32_t read_tdi_figure_data(LibHandle* h, uint16_t number, uint16_t* count, TdiFigureRecord* out) {
    frame::reset_call_context(h);
    if (*count == 0) return frame::kBadLength;
    const uint32_t n = std::min<uint32_t>(*count, kFiguresMax);
    *count = static_cast<uint16_t>(n);
    uint8_t buffer[kFiguresMax * kFigureBytes];
    uint32_t held = 0;
    const int16_t r =
        exchange_in_buffer(h, kClass1, kCmdFigureRead, 0, number, 0, kTypeNone, n, buffer, sizeof buffer, &held);
    if (r != frame::kOk) return r;
    const uint32_t got = std::min(held / kFigureBytes, n);
    for (uint32_t i = 0; i < got; ++i) {
        const uint8_t* w = buffer + i * kFigureBytes;
        TdiFigureRecord& rec = out[i];
        rec.iKind = static_cast<int32_t>(frame::load_be32(w));
        for (uint32_t k = 0; k < kind_values(rec.iKind); ++k)
            rec.iValues[k] = static_cast<int32_t>(frame::load_be32(w + 4 + 4 * k));
        rec.wValue = frame::load_be16(w + 52);
        rec.cBytes[0] = w[54];
        rec.cBytes[1] = w[55];
    }
    *count = static_cast<uint16_t>(got);
    return frame::kOk;
}

int32_t write_tdi_figure_data(LibHandle* h, uint16_t number, uint16_t count, const TdiFigureRecord* in) {
    frame::reset_call_context(h);
    const uint32_t n = std::min<uint32_t>(count, kFiguresMax);
    uint8_t buffer[kFiguresMax * kFigureBytes] = {};
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* w = buffer + i * kFigureBytes;
        frame::store_be32(w, static_cast<uint32_t>(in[i].iKind));
        for (uint32_t k = 0; k < kind_values(in[i].iKind); ++k)
            frame::store_be32(w + 4 + 4 * k, static_cast<uint32_t>(in[i].iValues[k]));
        frame::store_be16(w + 52, in[i].wValue);
        w[54] = in[i].cBytes[0];
    }
    const uint32_t bytes = n * kFigureBytes;
    return exchange_in_buffer(h, kClass1, kCmdFigureWrite, 0, number, n, kTypeBytes, bytes, buffer, bytes);
}

int32_t read_tdi_init_view(LibHandle* h, uint16_t* value) {
    return frame::relay::run(h, kInitViewRow, nullptr, 0, value, sizeof *value);
}

int32_t write_tdi_init_view(LibHandle* h, uint16_t value) {
    const uint32_t inputs[1] = {value};
    return frame::relay::run(h, kInitViewWriteRow, inputs, 1, nullptr, 0);
}

int32_t set_tdi_object_shape(LibHandle* h, uint16_t a, uint16_t b) {
    const uint32_t inputs[2] = {b, a};
    return frame::relay::run(h, kObjectShapeRow, inputs, 2, nullptr, 0);
}

int32_t set_tdi_tool_shape(LibHandle* h, uint16_t a, uint16_t b) {
    if (a == 0) {
        frame::reset_call_context(h);
        return frame::kBadNumber;
    }
    const uint32_t inputs[2] = {b, a};
    return frame::relay::run(h, kToolShapeRow, inputs, 2, nullptr, 0);
}

}  // namespace tdi

using frame::guarded;

namespace {

// The four patterns of the fronts.

// Value pattern: the caller's value is 0 until the read succeeds.
template <typename V, typename F>
int16_t value_front(V* value, F call) {
    if (value == nullptr) return frame::kBadData;
    V local = *value;
    *value = 0;
    const auto r = static_cast<int16_t>(call(&local));
    if (r == frame::kOk) *value = local;
    return r;
}

// Count pattern: the read fills the front's array; the caller's count is 0
// until it succeeds.
template <typename R, size_t N, typename F>
int16_t count_front(uint16_t* count, R* records, F call) {
    if (count == nullptr || records == nullptr) return frame::kBadData;
    uint16_t n = *count;
    *count = 0;
    R local[N] = {};
    const auto r = static_cast<int16_t>(call(&n, local));
    if (r != frame::kOk) return r;
    n = static_cast<uint16_t>(std::min<size_t>(n, N));
    std::memcpy(records, local, sizeof(R) * n);
    *count = n;
    return r;
}

// Own record: the read fills the front's record, copied out on success.
template <typename R, typename F>
int16_t record_front(R* record, F call) {
    if (record == nullptr) return frame::kBadData;
    R local{};
    const auto r = static_cast<int16_t>(call(&local));
    if (r == frame::kOk) *record = local;
    return r;
}

// Write-back pattern: the fields the write sends go through the front's
// record, which is copied back on success.
template <typename R, typename F>
int16_t write_back_front(R* record, F call) {
    if (record == nullptr) return frame::kBadData;
    R local = *record;
    const auto r = static_cast<int16_t>(call(&local));
    if (r == frame::kOk) *record = local;
    return r;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdtdiinfo(uint16_t handle, TdiInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_rdtdiinfo), [&](LibHandle* h) {
        return record_front(info, [&](TdiInfoRecord* r) { return tdi::read_tdi_info(h, r); });
    });
}

NCL_API int16_t cnc_rdtdinamesetting(uint16_t handle, int16_t a, uint16_t b, uint16_t* count,
                                     TdiNameSettingRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtdinamesetting), [&](LibHandle* h) {
        return count_front<TdiNameSettingRecord, NCL_TDI_NAME_SETTINGS_MAX>(
            count, records, [&](uint16_t* n, TdiNameSettingRecord* r) { return tdi::read_tdi_name_settings(h, a, b, n, r); });
    });
}

NCL_API int16_t cnc_wrtdinamesetting(uint16_t handle, int16_t a, uint16_t b, uint16_t count,
                                     const TdiNameSettingRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrtdinamesetting), [&](LibHandle* h) -> int16_t {
        if (records == nullptr) return frame::kBadData;
        TdiNameSettingRecord local[NCL_TDI_NAME_SETTINGS_MAX] = {};
        const uint16_t n = std::min<uint16_t>(count, NCL_TDI_NAME_SETTINGS_MAX);
        for (uint16_t i = 0; i < n; ++i) {
            local[i].wValues[2] = records[i].wValues[2];
            local[i].wValues[3] = records[i].wValues[3];
            frame::copy_zero_padded(local[i].szName, records[i].szName, NCL_TDI_NAME_BYTES);
        }
        return static_cast<int16_t>(tdi::write_tdi_name_settings(h, a, b, n, local));
    });
}

NCL_API int16_t cnc_rdtdifignum(uint16_t handle, uint16_t* value) {
    return guarded(handle, NCL_GUARD(cnc_rdtdifignum), [&](LibHandle* h) {
        return value_front(value, [&](uint16_t* v) { return tdi::read_tdi_fig_num(h, v); });
    });
}

NCL_API int16_t cnc_wrtdifignum(uint16_t handle, uint16_t value) {
    return guarded(handle, NCL_GUARD(cnc_wrtdifignum),
                   [&](LibHandle* h) { return static_cast<int16_t>(tdi::write_tdi_fig_num(h, value)); });
}

NCL_API int16_t cnc_rdtdidispsetting(uint16_t handle, int16_t a, uint16_t b, uint16_t* count,
                                     TdiDispSettingRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtdidispsetting), [&](LibHandle* h) {
        return count_front<TdiDispSettingRecord, NCL_TDI_DISP_SETTINGS_MAX>(
            count, records, [&](uint16_t* n, TdiDispSettingRecord* r) { return tdi::read_tdi_disp_settings(h, a, b, n, r); });
    });
}

NCL_API int16_t cnc_wrtdidispsetting(uint16_t handle, int16_t a, uint16_t b, uint16_t count,
                                     const TdiDispSettingRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrtdidispsetting), [&](LibHandle* h) -> int16_t {
        if (records == nullptr) return frame::kBadData;
        TdiDispSettingRecord local[NCL_TDI_DISP_SETTINGS_MAX] = {};
        const uint16_t n = std::min<uint16_t>(count, NCL_TDI_DISP_SETTINGS_MAX);
        for (uint16_t i = 0; i < n; ++i) std::memcpy(local[i].cBytes, records[i].cBytes, 2);
        return static_cast<int16_t>(tdi::write_tdi_disp_settings(h, a, b, n, local));
    });
}

NCL_API int16_t cnc_rdtdishapedata(uint16_t handle, int16_t selector, uint16_t figure, uint16_t element,
                                   uint16_t* count, TdiShapeRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtdishapedata), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        // The caller's array is filled directly; its count changes only on success.
        uint16_t n = *count;
        const auto r = static_cast<int16_t>(tdi::read_tdi_shape_data(h, selector, figure, element, &n, records));
        if (r == frame::kOk) *count = n;
        return r;
    });
}

NCL_API int16_t cnc_wrtdishapedata(uint16_t handle, int16_t selector, uint16_t figure, uint16_t element,
                                   uint16_t count, const TdiShapeRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrtdishapedata), [&](LibHandle* h) -> int16_t {
        if (records == nullptr) return frame::kBadData;
        return static_cast<int16_t>(tdi::write_tdi_shape_data(h, selector, figure, element, count, records));
    });
}

NCL_API int16_t cnc_rdtdicubedata(uint16_t handle, uint16_t number, TdiCubeRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtdicubedata), [&](LibHandle* h) {
        return record_front(record, [&](TdiCubeRecord* r) { return tdi::read_tdi_cube_data(h, number, r); });
    });
}

NCL_API int16_t cnc_wrtdicubedata(uint16_t handle, uint16_t number, TdiCubeRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtdicubedata), [&](LibHandle* h) {
        return write_back_front(record, [&](TdiCubeRecord* r) { return tdi::write_tdi_cube_data(h, number, r); });
    });
}

NCL_API int16_t cnc_rdtdicubeinfo(uint16_t handle, uint16_t number, uint16_t* count, TdiCubeInfoRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtdicubeinfo), [&](LibHandle* h) {
        return count_front<TdiCubeInfoRecord, NCL_TDI_CUBE_INFO_MAX>(
            count, records, [&](uint16_t* n, TdiCubeInfoRecord* r) { return tdi::read_tdi_cube_info(h, number, n, r); });
    });
}

NCL_API int16_t cnc_rdtdieffectshape(uint16_t handle, int16_t a, uint16_t b, uint16_t* value) {
    return guarded(handle, NCL_GUARD(cnc_rdtdieffectshape), [&](LibHandle* h) {
        return value_front(value, [&](uint16_t* v) { return tdi::read_tdi_effect_shape(h, a, b, v); });
    });
}

NCL_API int16_t cnc_wrtdieffectshape(uint16_t handle, int16_t a, uint16_t b, uint16_t value) {
    return guarded(handle, NCL_GUARD(cnc_wrtdieffectshape),
                   [&](LibHandle* h) { return static_cast<int16_t>(tdi::write_tdi_effect_shape(h, a, b, value)); });
}

NCL_API int16_t cnc_rdtdimoveaxis(uint16_t handle, int16_t a, uint16_t b, TdiMoveAxisRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtdimoveaxis), [&](LibHandle* h) {
        return record_front(record, [&](TdiMoveAxisRecord* r) { return tdi::read_tdi_move_axis(h, a, b, r); });
    });
}

NCL_API int16_t cnc_wrtdimoveaxis(uint16_t handle, int16_t a, uint16_t b, TdiMoveAxisRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtdimoveaxis), [&](LibHandle* h) {
        return write_back_front(record, [&](TdiMoveAxisRecord* r) { return tdi::write_tdi_move_axis(h, a, b, r); });
    });
}

NCL_API int16_t cnc_rdtdiseltool(uint16_t handle, uint32_t a, uint32_t* first, uint32_t* second) {
    return guarded(handle, NCL_GUARD(cnc_rdtdiseltool), [&](LibHandle* h) -> int16_t {
        if (first == nullptr || second == nullptr) return frame::kBadData;
        uint32_t f = *first, s = *second;
        *first = 0;
        *second = 0;
        const auto r = static_cast<int16_t>(tdi::read_tdi_sel_tool(h, a, &f, &s));
        if (r == frame::kOk) {
            *first = f;
            *second = s;
        }
        return r;
    });
}

NCL_API int16_t cnc_rdtdicurrentshape(uint16_t handle, int16_t a, uint16_t b, uint16_t* value) {
    return guarded(handle, NCL_GUARD(cnc_rdtdicurrentshape), [&](LibHandle* h) {
        return value_front(value, [&](uint16_t* v) { return tdi::read_tdi_current_shape(h, a, b, v); });
    });
}

NCL_API int16_t cnc_rdtdicrntshapeinf(uint16_t handle, int16_t a, uint16_t b, uint16_t c, uint16_t* count,
                                      TdiShapeInfoRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtdicrntshapeinf), [&](LibHandle* h) {
        return count_front<TdiShapeInfoRecord, NCL_TDI_SHAPE_INFO_MAX>(
            count, records,
            [&](uint16_t* n, TdiShapeInfoRecord* r) { return tdi::read_tdi_current_shape_info(h, a, b, c, n, r); });
    });
}

NCL_API int16_t cnc_opentdicubeinfo(uint16_t handle, uint16_t* first, uint16_t* second) {
    return guarded(handle, NCL_GUARD(cnc_opentdicubeinfo), [&](LibHandle* h) -> int16_t {
        if (first == nullptr || second == nullptr) return frame::kBadData;
        uint16_t f = *first, s = *second;
        *first = 0;
        *second = 0;
        const auto r = static_cast<int16_t>(tdi::open_tdi_cube_info(h, &f, &s));
        if (r == frame::kOk) {
            *first = f;
            *second = s;
        }
        return r;
    });
}

NCL_API int16_t cnc_seqrdtdicubeinfo(uint16_t handle, uint16_t a, uint16_t b, uint16_t* count,
                                     TdiCubeInfoRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_seqrdtdicubeinfo), [&](LibHandle* h) {
        return count_front<TdiCubeInfoRecord, NCL_TDI_CUBE_INFO_MAX>(
            count, records, [&](uint16_t* n, TdiCubeInfoRecord* r) { return tdi::seqread_tdi_cube_info(h, a, b, n, r); });
    });
}

NCL_API int16_t cnc_rdtdicylinderdata(uint16_t handle, uint16_t number, TdiCylinderRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtdicylinderdata), [&](LibHandle* h) {
        return record_front(record, [&](TdiCylinderRecord* r) { return tdi::read_tdi_cylinder_data(h, number, r); });
    });
}

NCL_API int16_t cnc_wrtdicylinderdata(uint16_t handle, uint16_t number, TdiCylinderRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtdicylinderdata), [&](LibHandle* h) {
        return write_back_front(record,
                                [&](TdiCylinderRecord* r) { return tdi::write_tdi_cylinder_data(h, number, r); });
    });
}

NCL_API int16_t cnc_rdtdiplanedata(uint16_t handle, uint16_t number, TdiPlaneRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtdiplanedata), [&](LibHandle* h) {
        return record_front(record, [&](TdiPlaneRecord* r) { return tdi::read_tdi_plane_data(h, number, r); });
    });
}

NCL_API int16_t cnc_wrtdiplanedata(uint16_t handle, uint16_t number, TdiPlaneRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtdiplanedata), [&](LibHandle* h) {
        return write_back_front(record, [&](TdiPlaneRecord* r) { return tdi::write_tdi_plane_data(h, number, r); });
    });
}

NCL_API int16_t cnc_rdtdifiguredata(uint16_t handle, uint16_t number, uint16_t* count, TdiFigureRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtdifiguredata), [&](LibHandle* h) {
        return count_front<TdiFigureRecord, NCL_TDI_FIGURES_MAX>(
            count, records, [&](uint16_t* n, TdiFigureRecord* r) { return tdi::read_tdi_figure_data(h, number, n, r); });
    });
}

NCL_API int16_t cnc_wrtdifiguredata(uint16_t handle, uint16_t number, uint16_t count, const TdiFigureRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrtdifiguredata), [&](LibHandle* h) -> int16_t {
        if (records == nullptr) return frame::kBadData;
        if (count < 1 || count > NCL_TDI_FIGURES_MAX) return frame::kBadLength;
        TdiFigureRecord local[NCL_TDI_FIGURES_MAX] = {};
        std::memcpy(local, records, sizeof(TdiFigureRecord) * count);
        return static_cast<int16_t>(tdi::write_tdi_figure_data(h, number, count, local));
    });
}

NCL_API int16_t cnc_rdtdiinitview(uint16_t handle, uint16_t* value) {
    return guarded(handle, NCL_GUARD(cnc_rdtdiinitview), [&](LibHandle* h) {
        return value_front(value, [&](uint16_t* v) { return tdi::read_tdi_init_view(h, v); });
    });
}

NCL_API int16_t cnc_wrtdiinitview(uint16_t handle, uint16_t value) {
    return guarded(handle, NCL_GUARD(cnc_wrtdiinitview),
                   [&](LibHandle* h) { return static_cast<int16_t>(tdi::write_tdi_init_view(h, value)); });
}

NCL_API int16_t cnc_settdiobjectshape(uint16_t handle, uint16_t a, uint16_t b) {
    return guarded(handle, NCL_GUARD(cnc_settdiobjectshape),
                   [&](LibHandle* h) { return static_cast<int16_t>(tdi::set_tdi_object_shape(h, a, b)); });
}

NCL_API int16_t cnc_settditoolshape(uint16_t handle, uint16_t a, uint16_t b) {
    return guarded(handle, NCL_GUARD(cnc_settditoolshape),
                   [&](LibHandle* h) { return static_cast<int16_t>(tdi::set_tdi_tool_shape(h, a, b)); });
}

}  // extern "C"
