#include "src/state/program_status.h"

#include "src/state/records.h"

#include "src/datatables/readers.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace state {

int16_t read_alarm_status(LibHandle* h, uint32_t* word) {
    frame::reset_call_context(h);
    uint32_t w = 0;
    if (dt::read_dt_alarm_status(&w, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    *word = w;
    return frame::kOk;
}

int16_t read_program_numbers(LibHandle* h, uint32_t* executing, uint32_t* main) {
    frame::reset_call_context(h);
    uint32_t e = 0, m = 0;
    if (dt::read_dt_exe_prgnum(&e, h, h->wPathIndex) != dt::kDone || dt::read_dt_prgnum2(&m, h, h->wPathIndex) != dt::kDone) {
        return frame::kControllerData;
    }
    *executing = e;
    *main = m;
    return frame::kOk;
}

int16_t read_sequence_number(LibHandle* h, uint32_t* out) {
    frame::reset_call_context(h);
    uint32_t w = 0;
    if (dt::read_dt_seqnum(&w, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    *out = w;
    return frame::kOk;
}

}  // namespace state
