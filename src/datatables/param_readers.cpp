// Typed parameter readers: a parameter in the shape its caller needs, read
// through a path cursor of the catalogue on the handle's current path.
#include "src/datatables/catalogue.h"
#include "src/datatables/queries.h"

namespace dt {
namespace {

constexpr uint32_t kAllValues = 0xFFFFFFFFu;  // the record's axis field for axis -1

// Reads the parameter into `rec`; the typed readers' result.
int32_t read_values(LibHandle* h, uint16_t number, int32_t axis, ParamValueRecord* rec) {
    ParameterCatalogue c;
    if (open_prm_catalogue(&c, h, static_cast<int32_t>(h->wPathIndex)) != kPrmDone) return kPrmReaderNoCatalogue;
    *rec = ParamValueRecord{};
    if (read_prm_value(&c, number, axis, rec) != kPrmDone) return kPrmReaderFailed;
    return kPrmReaderDone;
}

template <typename T>
int32_t read_array(LibHandle* h, uint16_t number, T* values, uint32_t capacity) {
    ParamValueRecord rec;
    if (int32_t r = read_values(h, number, -1, &rec); r != kPrmReaderDone) return r;
    // The caller's array decides what is written, never the controller's count.
    if (rec.dwCount > capacity) return kPrmReaderNoCatalogue;
    for (uint32_t i = 0; i < rec.dwCount; ++i) values[i] = static_cast<T>(rec.Values[i].iValue);
    if (rec.dwAxis == kAllValues) {
        const uint32_t max_axes = frame::get_max_axes(h);
        const uint32_t end = max_axes < capacity ? max_axes : capacity;
        for (uint32_t i = rec.dwCount; i < end; ++i) values[i] = 0;
    }
    return kPrmReaderDone;
}

}  // namespace

int32_t test_prm_bit_axis(LibHandle* h, uint16_t number, uint8_t mask, uint8_t* result, uint32_t axis) {
    ParamValueRecord rec;
    if (int32_t r = read_values(h, number, static_cast<int32_t>(axis), &rec); r != kPrmReaderDone) return r;
    *result = (static_cast<uint32_t>(rec.Values[0].iValue) & mask) != 0 ? 1 : 0;
    return kPrmReaderDone;
}

int32_t test_prm_bit(LibHandle* h, uint16_t number, uint8_t mask, uint8_t* result) {
    return test_prm_bit_axis(h, number, mask, result, 0);
}

int32_t read_prm_byte_array(LibHandle* h, uint16_t number, uint8_t* values, uint32_t capacity) {
    return read_array(h, number, values, capacity);
}

int32_t read_prm_word_array(LibHandle* h, uint16_t number, uint16_t* values, uint32_t capacity) {
    return read_array(h, number, values, capacity);
}

int32_t read_prm_dword_array(LibHandle* h, uint16_t number, uint32_t* values, uint32_t capacity) {
    return read_array(h, number, values, capacity);
}

}  // namespace dt
