#include "src/boards/front.h"

#include <cstring>

#include "src/frame/results.h"
#include "src/frame/wipe.h"

namespace boards {

int16_t refuse(LibHandle* h, uint16_t data_number) {
    h->DetailError.wNumber = kRefusalNumber;
    h->DetailError.wDataNumber = data_number;
    return frame::kBadData;
}

BoardCall::BoardCall(const LibHandle* h, uint16_t function) {
    std::memset(&request, 0, sizeof request);
    std::memset(&answer, 0, sizeof answer);
    request.board_no = h->wBoardNo;
    request.function = function;
}

BoardCall::~BoardCall() {
    frame::wipe(&request, sizeof request);
    frame::wipe(&answer, sizeof answer);
}

int16_t send_board_function(LibHandle* h, uint16_t function) {
    BoardCall call(h, function);
    return call.run(h);
}

int16_t read_board_record(LibHandle* h, uint16_t function, std::span<const uint32_t> args,
                          std::span<const FieldMap> map, RecordSide record) {
    BoardCall call(h, function);
    uint32_t* slots[4] = {&call.request.arg1, &call.request.arg2, &call.request.arg3, &call.request.arg4};
    for (size_t i = 0; i < args.size() && i < 4; ++i) *slots[i] = args[i];
    const int16_t r = call.run(h);
    if (r == frame::kOk) unpack_fields(map, record, call.answer_data());
    return r;
}

}  // namespace boards
