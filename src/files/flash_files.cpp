#include "src/files/flash_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "src/datatables/readers.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/datatables/flash_block.h"

namespace files {
namespace {

using namespace from;
using frame::kBadData;
using frame::kOk;

constexpr char kDeviceName[] = "MAIN            ";
constexpr uint8_t kFillByte = 0xFF;
// Inside the file data: where an image names its file and its size.
constexpr uint32_t kDataName = 256;
constexpr uint32_t kDataBlocks = 267;

// Detail codes.
constexpr uint16_t kNoDevice = 10;
constexpr uint16_t kNotFound = 5;
constexpr uint16_t kReadRefused = 9;
constexpr uint16_t kWriteRefused = 1;
constexpr uint16_t kWriteRefusedFull = 6;
constexpr uint16_t kDeleteRefused = 3;
constexpr uint16_t kGetEndedEarly = 144;
constexpr uint16_t kPutTooLong = 145;
constexpr uint16_t kPutShort = 146;
// A file of more blocks than the service block's one-byte count can name.
constexpr uint16_t kTooManyBlocks = 147;
// Transfer error of a put whose command the controller did not answer in
// time: it may still run that command on whatever the data area then holds.
constexpr uint16_t kCommandOwed = static_cast<uint16_t>(kFlashBusy);

// A controller result of one command and what it becomes.
struct ResultRow {
    uint32_t controller;
    int16_t result;       // 0 go on
    uint16_t detail;      // 0: DetailError unchanged
    uint16_t transfer;    // the transfer error it leaves, 0 none
};
constexpr ResultRow kReadResults[] = {{0, 0, 0, 0}, {6, 0, 0, 0}, {2, 5, kReadRefused, 5},
                                      {4, 5, kReadRefused, 5}, {5, 5, kNotFound, 5}, {8, 7, 0, 7}};
constexpr ResultRow kWriteResults[] = {{0, 0, 0, 0}, {6, 0, 0, 0}, {1, 5, kWriteRefused, 5},
                                       {4, 5, kWriteRefused, 5}, {7, 5, kWriteRefusedFull, 5}};
constexpr ResultRow kDeleteResults[] = {{0, 0, 0, 0}, {3, 5, kDeleteRefused, 5}, {5, 5, kNotFound, 5}};

template <size_t N>
int16_t map_result(LibHandle* h, const ResultRow (&rows)[N], uint32_t value) {
    for (const ResultRow& row : rows) {
        if (row.controller != value) continue;
        if (row.detail != 0) h->DetailError.wNumber = row.detail;
        if (row.transfer != 0) flash_error(h) = row.transfer;
        return row.result;
    }
    return frame::kSystemError;
}

// Refusal with a detail code that the transfer's end reports again.
int16_t transfer_refusal(LibHandle* h, uint16_t detail) {
    h->DetailError.wNumber = detail;
    flash_error(h) = kBadData;
    return kBadData;
}

int16_t check_device(LibHandle* h, uint32_t device) {
    if (device == kAnyDevice || device == 0) return kOk;
    return transfer_refusal(h, kNoDevice);
}

// The directory counts blocks in 16 bits: an image of 32,768 blocks or more
// is past what a 32-bit size holds.
uint64_t image_bytes(uint32_t blocks) { return uint64_t{blocks} * kBlockBytes + kHeaderBytes; }
// The size a directory record lists, saturated where its field ends.
uint32_t listed_bytes(uint32_t blocks) {
    return static_cast<uint32_t>(std::min<uint64_t>(image_bytes(blocks), UINT32_MAX));
}
// The image of a transfer: at most 255 blocks, as its service block counts.
uint32_t transfer_bytes(uint8_t blocks) { return static_cast<uint32_t>(image_bytes(blocks)); }
uint8_t image_blocks(uint32_t image) { return static_cast<uint8_t>((image - kHeaderBytes) / kBlockBytes); }

// `blocks`, when given, receives each listed entry's block count as the
// directory states it.
int16_t read_flash_entries(LibHandle* h, uint32_t first, uint32_t* count, char* out, uint16_t* blocks = nullptr) {
    if (first > kFlashMaxEntries) return frame::kBadNumber;
    if (*count > kFlashMaxEntries) return frame::kBadLength;
    uint32_t files = 0;
    if (dt::read_dt_from_word(&files, h) != dt::kDone) return frame::kControllerData;
    std::memcpy(out, kDeviceName, kFlashDeviceNameBytes);
    if (*count > 0) out[kFlashDeviceNameBytes] = '\0';
    const int16_t last = static_cast<int16_t>(first + *count - 1);
    const int64_t n = last < static_cast<int64_t>(files) ? int64_t{*count} : int64_t{files} - first + 1;
    if (n <= 0) {
        *count = 0;
        return kOk;
    }
    uint32_t written = 0;
    for (uint32_t e = first; e <= kFlashMaxEntries && written < n; ++e) {
        dt::FromEntry entry{};
        const int32_t r = dt::read_dt_from_entry(&entry, static_cast<int16_t>(e), h);
        if (r == dt::kAbsent) return frame::kControllerData;
        if (r != dt::kDone) return frame::kBadNumber;
        if (entry.cInUse == 0) continue;
        char* rec = out + kFlashDeviceNameBytes + written * kFlashEntryBytes;
        std::memset(rec, 0, 8);
        std::memcpy(rec, entry.Name, strnlen(reinterpret_cast<const char*>(entry.Name), 8));
        std::memset(rec + 8, ' ', 8);
        if (blocks != nullptr) blocks[written] = entry.wSize128k;
        const uint32_t words[3] = {listed_bytes(entry.wSize128k), entry.cType == 1 ? 1u : 2u,
                                   static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(entry.wWord30)))};
        std::memcpy(rec + 16, words, sizeof words);
        ++written;
    }
    *count = written;
    return kOk;
}

// A file whose block count does not fit the service block's one-byte field
// is refused: the command would name another size (256 blocks as 0).
int16_t find_flash_file(LibHandle* h, const uint8_t name[8], uint8_t* blocks) {
    char list[kFlashDeviceNameBytes + kFlashMaxEntries * kFlashEntryBytes];
    uint16_t listed[kFlashMaxEntries] = {};
    uint32_t count = kFlashMaxEntries;
    if (int16_t r = read_flash_entries(h, 1, &count, list, listed); r != kOk) return r;
    for (uint32_t i = 0; i < count; ++i) {
        const char* rec = list + kFlashDeviceNameBytes + i * kFlashEntryBytes;
        if (std::memcmp(rec, name, 8) != 0) continue;
        if (listed[i] > UINT8_MAX) return transfer_refusal(h, kTooManyBlocks);
        *blocks = static_cast<uint8_t>(listed[i]);
        return kOk;
    }
    return transfer_refusal(h, kNotFound);
}

// Locates the block, takes the lock and opens the service; on failure
// nothing stays held.
int16_t begin_service(LibHandle* h) {
    if (int16_t r = locate_from_service(h); r != kOk) return r;
    if (take_service_lock(h) != kOk) return kRefused;
    if (int16_t r = open_from_service(h); r != kOk) {
        release_service_lock(h);
        return r;
    }
    return kOk;
}

void end_service(LibHandle* h) {
    close_from_service(h);
    release_service_lock(h);
}

const uint8_t* image_header() {
    static const auto header = [] {
        struct Header {
            uint8_t bytes[kHeaderBytes];
        } x{};
        std::memset(x.bytes, ' ', sizeof x.bytes);
        std::memcpy(x.bytes, "OVARNROM", 8);
        x.bytes[58] = '0';
        x.bytes[59] = '0';
        return x;
    }();
    return header.bytes;
}

// The chunk just filled goes to the controller; the first one names the
// file and its size.
int16_t write_flash_chunk(LibHandle* h) {
    const uint32_t chunk = flash_chunk(h);
    const uint32_t offset = ((flash_done(h) - kHeaderBytes) / chunk - 1) * chunk;
    uint8_t name[8] = {};
    if (offset == 0) {
        read_from_bytes(h, flash_area(h) + kDataName, name, 8);
        flash_image_size(h) = transfer_bytes(read_from_u8(h, flash_area(h) + kDataBlocks));
    }
    const uint32_t code = flash_image_size(h) <= flash_done(h) ? kWriteLast : kWrite;
    flash_position(h) = 0;
    uint32_t value = 0;
    if (int16_t r = run_from_command(h, code, offset == 0 ? name : nullptr, image_blocks(flash_image_size(h)), chunk,
                                     offset, 1, &value);
        r != kOk) {
        flash_error(h) = kCommandOwed;
        return r;
    }
    return map_result(h, kWriteResults, value);
}

// A new chunk is staged only once the controller has answered every command
// posted before: it reads the data area when it runs one, however late.
bool area_free(LibHandle* h) {
    if (flash_position(h) != 0 || wait_command_settled(h)) return true;
    flash_error(h) = kCommandOwed;
    return false;
}

// Completes a put cut short with 0xFF up to the image size.
int16_t flush_flash_image(LibHandle* h) {
    // Until the first chunk goes out, its name and size come from what was
    // given: without the size byte there is nothing sound to write.
    if (flash_image_size(h) == 0 && flash_done(h) <= kHeaderBytes + kDataBlocks) return transfer_refusal(h, kPutShort);
    uint8_t fill[512];
    std::memset(fill, kFillByte, sizeof fill);
    for (;;) {
        const uint32_t image = flash_image_size(h);
        if (image != 0 && flash_done(h) >= image)
            return transfer_refusal(h, flash_done(h) == image ? kPutShort : kPutTooLong);
        if (!area_free(h)) return kFlashBusy;
        const uint32_t chunk = flash_chunk(h);
        for (uint32_t p = flash_position(h); p < chunk;) {
            const uint32_t k = std::min<uint32_t>(sizeof fill, chunk - p);
            write_from_bytes(h, flash_area(h) + p, fill, k);
            p += k;
        }
        flash_done(h) += chunk - flash_position(h);
        flash_position(h) = chunk;
        if (int16_t r = write_flash_chunk(h); r != kOk) return r;
    }
}

}  // namespace

int16_t flash_name_field(LibHandle* h, const char* name, uint8_t out[8]) {
    const size_t n = strnlen(name, 9);
    if (n > 8) {
        h->DetailError.wNumber = kNotFound;
        return kBadData;
    }
    std::memset(out, 0, 8);
    std::memcpy(out, name, n);
    return kOk;
}

int16_t read_flash_directory(LibHandle* h, uint32_t device, uint32_t first, uint32_t* count, char* out) {
    // The handle's own get or put holds the service: closing it here would
    // cut that transfer short.
    if (h->cFlashTransferState != kNoTransfer) return kFlashBusy;
    if (int16_t r = check_device(h, device); r != kOk) return r;
    if (int16_t r = begin_service(h); r != kOk) return r;
    const int16_t r = read_flash_entries(h, first, count, out);
    const int16_t closed = close_from_service(h);
    release_service_lock(h);
    return r != kOk ? r : closed;
}

int16_t start_flash_file_get(LibHandle* h, uint32_t device, const uint8_t name[8], uint32_t* size) {
    frame::reset_call_context(h);
    if (h->cFlashTransferState != kNoTransfer) return kFlashBusy;
    if (int16_t r = check_device(h, device); r != kOk) return r;
    uint8_t blocks = 0;
    if (int16_t r = find_flash_file(h, name, &blocks); r != kOk) return r;
    if (int16_t r = begin_service(h); r != kOk) return r;
    // A new transfer does not report what an earlier refusal left behind.
    reset_flash_transfer(h);
    h->cFlashTransferState = kFlashGet;
    flash_image_size(h) = transfer_bytes(blocks);
    *size = flash_image_size(h);
    write_from_bytes(h, flash_block(h) + kName, name, 8);
    return kOk;
}

int16_t read_flash_image(LibHandle* h, uint32_t* length, void* buffer) {
    if (h->cFlashTransferState != kFlashGet) return frame::kNotAvailable;
    if (*length == 0) {
        close_from_service(h);
        return frame::kBadLength;
    }
    const uint32_t want = std::min(*length, flash_image_size(h) - flash_done(h));
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t given = 0;
    while (given < want && flash_done(h) < kHeaderBytes) out[given++] = image_header()[flash_done(h)++];
    const uint32_t chunk = flash_chunk(h);
    while (given < want) {
        if (flash_position(h) == 0) {
            const uint32_t offset = (flash_done(h) - kHeaderBytes) / chunk * chunk;
            uint32_t value = 0;
            int16_t r = run_from_command(h, kRead, nullptr, image_blocks(flash_image_size(h)), chunk, offset, 1, &value);
            if (r == kOk) r = map_result(h, kReadResults, value);
            if (r != kOk) {
                close_from_service(h);
                *length = given;
                return r;
            }
        }
        const uint32_t k = std::min(want - given, chunk - flash_position(h));
        read_from_bytes(h, flash_area(h) + flash_position(h), out + given, k);
        given += k;
        flash_done(h) += k;
        flash_position(h) += k;
        if (flash_position(h) == chunk) flash_position(h) = 0;
    }
    *length = given;
    h->cFlashTransferEnd = flash_done(h) == flash_image_size(h) ? 1 : 0;
    return h->cFlashTransferEnd ? kImageDelivered : kOk;
}

int16_t end_flash_file_get(LibHandle* h) {
    if (h->cFlashTransferState != kFlashGet) return frame::kNotAvailable;
    if (flash_done(h) < flash_image_size(h)) transfer_refusal(h, kGetEndedEarly);
    const int16_t r = static_cast<int16_t>(flash_error(h));
    reset_flash_transfer(h);
    end_service(h);
    return r;
}

int16_t start_flash_file_put(LibHandle* h, uint32_t device) {
    if (h->cFlashTransferState != kNoTransfer) return kFlashBusy;
    if (int16_t r = check_device(h, device); r != kOk) return r;
    if (int16_t r = begin_service(h); r != kOk) return r;
    reset_flash_transfer(h);
    h->cFlashTransferState = kFlashPut;
    return kOk;
}

int16_t write_flash_image(LibHandle* h, uint32_t* length, const void* buffer) {
    if (h->cFlashTransferState != kFlashPut) return frame::kNotAvailable;
    if (*length == 0) {
        close_from_service(h);
        return frame::kBadLength;
    }
    // After an unanswered command the transfer cannot be completed soundly.
    if (flash_error(h) == kCommandOwed) {
        *length = 0;
        return kFlashBusy;
    }
    uint32_t n = *length;
    const uint32_t image = flash_image_size(h);
    if (image != 0 && uint64_t{flash_done(h)} + n > image) {
        // An image whose size byte claims less than its first chunk leaves
        // nothing to take.
        n = flash_done(h) < image ? image - flash_done(h) : 0;
        transfer_refusal(h, kPutTooLong);
    }
    if (n == 0) {
        transfer_refusal(h, kPutTooLong);
        close_from_service(h);
        *length = 0;
        return kBadData;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint32_t used = 0;
    while (used < n && flash_done(h) < kHeaderBytes) {
        ++used;
        ++flash_done(h);
    }
    const uint32_t chunk = flash_chunk(h);
    while (used < n) {
        if (!area_free(h)) {
            *length = used;
            return kFlashBusy;
        }
        const uint32_t k = std::min(n - used, chunk - flash_position(h));
        write_from_bytes(h, flash_area(h) + flash_position(h), in + used, k);
        used += k;
        flash_done(h) += k;
        flash_position(h) += k;
        if (flash_position(h) == chunk) {
            if (int16_t r = write_flash_chunk(h); r != kOk) {
                *length = used;
                return r;
            }
        }
        if (flash_image_size(h) != 0 && flash_done(h) >= flash_image_size(h) && used < n) {
            transfer_refusal(h, kPutTooLong);
            close_from_service(h);
            *length = used;
            return kBadData;
        }
    }
    *length = n;
    return static_cast<int16_t>(flash_error(h));
}

int16_t end_flash_file_put(LibHandle* h) {
    if (h->cFlashTransferState != kFlashPut) return frame::kNotAvailable;
    int16_t r = kOk;
    if (flash_error(h) == 0) {
        const uint32_t image = flash_image_size(h);
        if (image != 0 && image < flash_done(h))
            transfer_refusal(h, kPutTooLong);
        else if (image == 0 || image > flash_done(h))
            r = flush_flash_image(h);
    }
    if (flash_error(h) != 0) r = static_cast<int16_t>(flash_error(h));
    reset_flash_transfer(h);
    end_service(h);
    return r;
}

void end_flash_transfer_after_fault(LibHandle* h) {
    const bool open = h->cFlashTransferState != kNoTransfer;
    reset_flash_transfer(h);
    if (!open) return;
    try {
        close_from_service(h);
    } catch (...) {
        // The link failed again: the controller's service stays as it is.
    }
    release_service_lock(h);
}

int16_t remove_flash_file(LibHandle* h, uint32_t device, const uint8_t name[8]) {
    if (h->cFlashTransferState != kNoTransfer) return kFlashBusy;
    if (int16_t r = check_device(h, device); r != kOk) return r;
    if (int16_t r = begin_service(h); r != kOk) return r;
    uint8_t blocks = 0;
    int16_t r = find_flash_file(h, name, &blocks);
    if (r == kOk) {
        uint32_t value = 0;
        r = run_from_command(h, kDelete, name, blocks, flash_chunk(h), 0, 1, &value);
        if (r == kOk) r = map_result(h, kDeleteResults, value);
        const int16_t closed = close_from_service(h);
        if (r == kOk) r = closed;
    } else {
        close_from_service(h);
    }
    release_service_lock(h);
    return r;
}

}  // namespace files
