#include "src/files/usb_files.h"

#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/readers.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/files/card_files_core.h"
#include "src/datatables/flash_block.h"

namespace files {
namespace {

using frame::kBadData;
using frame::kOk;

// UsbCommandBlock fields past the common words.
constexpr uint32_t kSelector = 40, kCount = 42, kFirst = 44, kStatus = 56, kDetail = 58;
constexpr ToggleBlock kUsbLayout{0, 48, 50, 52};
constexpr uint16_t kUsbMode = 8;
constexpr uint16_t kModeListType = 0x20, kModeLongNames = 0x40, kModeFlag = 0x100;
constexpr int kAckPolls = 31;
constexpr uint32_t kPathBytes = 256;
constexpr uint32_t kMaxPath = 241;
constexpr uint32_t kNameField = 36;
constexpr uint32_t kMaxNewName = 32;
constexpr uint32_t kListMax = NCL_USB_LIST_MAX;
constexpr uint16_t kTimeoutParameter = 11376;
constexpr uint32_t kDefaultTimeoutSeconds = 30;

enum UsbCommand : uint16_t { kList = 5, kRename = 6, kMakeFolder = 7, kRemoveFile = 8, kRemoveFolder = 9,
                             kCheck = 11, kSearch = 12 };

// DetailError values.
constexpr int16_t kBadPathDetail = 529, kBadNameDetail = 530, kBadListType = 537, kBadDrive = 773;
constexpr int16_t kBadLongNames = -3, kBadModeFlag = -4;
constexpr int16_t kNoDetail = 1023;

struct DetailRange {
    int16_t first, last;
};
constexpr DetailRange kArgumentDetails[] = {{529, 530}, {536, 539}, {772, 775}, {896, 901}};

ToggleBlock usb_block(LibHandle* h) {
    ToggleBlock b = kUsbLayout;
    b.address = h->dwUsbCommandBlock;
    return b;
}

int16_t locate_usb_block(LibHandle* h) {
    uint32_t block = 0, area = 0;
    if (dt::read_dt_usb_list_addr(&block, 0, h) != dt::kDone) return frame::kNotAvailable;
    if (dt::read_dt_usb_list_addr(&area, 1, h) != dt::kDone) return frame::kNotAvailable;
    h->dwUsbCommandBlock = block;
    h->dwUsbFileArea = area;
    return kOk;
}

uint32_t get_usb_timeout(LibHandle* h) {
    uint16_t v = 0;
    const int32_t r = dt::read_prm_word_array(h, kTimeoutParameter, &v, 1);
    const auto seconds = static_cast<int16_t>(v);
    return (r == 0 && seconds > 0 ? static_cast<uint32_t>(seconds) : kDefaultTimeoutSeconds) * 1000 - 96;
}

int16_t acknowledge_usb_error(LibHandle* h) { return acknowledge_toggle_error(h, usb_block(h), kAckPolls); }

int16_t map_usb_detail(LibHandle* h, int16_t d) {
    if (d == kNoDetail) return kOk;
    int16_t result = kRefused;
    for (const DetailRange& r : kArgumentDetails)
        if (d >= r.first && d <= r.last) result = kBadData;
    return refuse(h, d, result);
}

int16_t read_usb_status(LibHandle* h) {
    const uint16_t status = read_from_u16(h, h->dwUsbCommandBlock + kStatus);
    if (status == 0) return kOk;
    acknowledge_usb_error(h);
    if (status == 1 || status == 0xFFFF)
        return map_usb_detail(h, static_cast<int16_t>(read_from_u16(h, h->dwUsbCommandBlock + kDetail)));
    return frame::kSystemError;
}

int16_t run_usb_command(LibHandle* h, uint16_t code) {
    const ToggleBlock b = usb_block(h);
    if (!post_toggle_command(h, b, code, get_usb_timeout(h))) {
        acknowledge_usb_error(h);
        return refuse(h, kNoAnswer, kRefused);
    }
    return read_usb_status(h);
}

bool control_character(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A single name for the controller: fits `room` with its NUL, no separators
// or control characters, not a parent reference.
bool single_name_ok(const char* name, uint32_t room) {
    const size_t n = strnlen(name, room);
    if (n >= room) return false;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (control_character(c) || c == '/' || c == '\\') return false;
    }
    return std::strcmp(name, "..") != 0;
}

// The second text goes right after the path's NUL, in its 36-byte field.
void put_second_text(LibHandle* h, uint32_t path_length, const char* text) {
    char field[kNameField] = {};
    std::memcpy(field, text, strnlen(text, kNameField));
    write_from_bytes(h, h->dwUsbFileArea + path_length + 1, field, kNameField);
}

void convert_usb_file_entry(const uint8_t* a, bool long_names, UsbFileEntry* e) {
    auto be16 = [&](uint32_t at) { return static_cast<uint16_t>((a[at] << 8) | a[at + 1]); };
    const uint16_t t = be16(4), d = be16(6);
    e->dwSize = (uint32_t{a[8]} << 24) | (uint32_t{a[9]} << 16) | (uint32_t{a[10]} << 8) | a[11];
    e->wInfo1 = be16(0);
    e->wInfo2 = be16(2);
    e->cSecond = static_cast<uint8_t>((t & 31) * 2);
    e->cMinute = static_cast<uint8_t>((t >> 5) & 63);
    e->cHour = static_cast<uint8_t>((t >> 11) & 31);
    e->cDay = static_cast<uint8_t>(d & 31);
    e->cMonth = static_cast<uint8_t>((d >> 5) & 15);
    e->wYear = static_cast<uint16_t>(((d >> 9) & 127) + 1980);
    std::memcpy(e->Name, a + 16, sizeof e->Name);
    if (long_names) std::memcpy(e->LongName, a + 64, sizeof e->LongName);
}

int16_t read_list(LibHandle* h, uint16_t mode, const UsbCall& call) {
    UsbFileListRequest& q = *call.list;
    const uint32_t count = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(q.wCount)));
    if (q.cListType == 0) {
        mode &= ~kModeListType;
        if (q.dwFirst < 0xFFFFFFFFu && q.dwFirst > 0xFFFFFFFFu - count)
            q.wCount = static_cast<uint16_t>(0xFFFFFFFFu - q.dwFirst);
    } else if (q.cListType == 1) {
        mode |= kModeListType;
        if (q.dwFirst < 512 && q.dwFirst > 512 - count) q.wCount = static_cast<uint16_t>(512 - q.dwFirst);
    } else {
        return refuse(h, kBadListType, kBadData);
    }
    if (q.cLongNames > 1) return refuse(h, kBadLongNames, kBadData);
    mode = q.cLongNames ? (mode | kModeLongNames) : (mode & ~kModeLongNames);
    if (q.cModeFlag > 1) return refuse(h, kBadModeFlag, kBadData);
    mode = q.cModeFlag == 0 ? (mode | kModeFlag) : (mode & ~kModeFlag);
    const uint32_t block = h->dwUsbCommandBlock;
    write_from_u16(h, block + kModeWord, mode);
    write_from_u32(h, block + kFirst, q.dwFirst + 1);
    write_from_u16(h, block + kCount, q.wCount);
    write_from_u16(h, block + kSelector, q.wSelector);
    if (int16_t r = run_usb_command(h, kList); r != kOk) return r;

    uint8_t head[8];
    read_from_bytes(h, h->dwUsbFileArea, head, sizeof head);
    // Never more entries than the caller's array holds for the count asked.
    const int32_t listed = static_cast<int16_t>((head[4] << 8) | head[5]);
    const int32_t n = listed <= 0 ? 0 : std::min<int32_t>({listed, static_cast<int32_t>(kListMax), q.wCount});
    call.header->sCount = static_cast<int16_t>(listed <= 0 ? listed : n);
    call.header->cFlags = head[7];
    call.header->dwValue = (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) | (uint32_t{head[2]} << 8) | head[3];
    const bool long_names = q.cLongNames == 1;
    const uint32_t stride = long_names ? 128 : 64;
    uint8_t entry[128];
    for (int32_t i = 0; i < n; ++i) {
        read_from_bytes(h, h->dwUsbFileArea + 8 + static_cast<uint32_t>(i) * stride, entry, stride);
        convert_usb_file_entry(entry, long_names, &call.entries[i]);
    }
    return kOk;
}

int16_t search(LibHandle* h, uint16_t mode, uint32_t path_length, const UsbCall& call) {
    const UsbFileSearchRequest& q = *call.search;
    if (q.cListType > 1) return refuse(h, kBadListType, kBadData);
    if (!single_name_ok(q.Name, kNameField)) return refuse(h, kBadNameDetail, kBadData);
    mode = q.cListType ? (mode | kModeListType) : (mode & ~kModeListType);
    mode = static_cast<uint16_t>((mode & ~kModeFlag) | kModeLongNames);
    const uint32_t block = h->dwUsbCommandBlock;
    write_from_u16(h, block + kModeWord, mode);
    write_from_u16(h, block + kCount, 1);
    write_from_u16(h, block + kSelector, q.wSelector);
    put_second_text(h, path_length, q.Name);
    if (int16_t r = run_usb_command(h, kSearch); r != kOk) return r;
    *call.index = read_from_u32(h, h->dwUsbFileArea + 20) - 1;
    return kOk;
}

int16_t run_operation(LibHandle* h, UsbSelector selector, const UsbCall& call) {
    if (selector == UsbSelector::DeviceInfo) return kOk;
    char path[kPathBytes];
    uint32_t length = 0;
    if (int16_t r = check_usb_path(h, call.path, path, &length); r != kOk) return r;
    write_from_bytes(h, h->dwUsbFileArea, path, kPathBytes);
    switch (selector) {
        case UsbSelector::List: return read_list(h, kUsbMode, call);
        case UsbSelector::MakeFolder: return run_usb_command(h, kMakeFolder);
        case UsbSelector::RemoveFolder: return run_usb_command(h, kRemoveFolder);
        case UsbSelector::Remove: return run_usb_command(h, kRemoveFile);
        case UsbSelector::Rename:
            if (!single_name_ok(call.second, kMaxNewName + 1)) return refuse(h, kBadNameDetail, kBadData);
            put_second_text(h, length, call.second);
            return run_usb_command(h, kRename);
        case UsbSelector::Check:
            if (int16_t r = run_usb_command(h, kCheck); r != kOk) return r;
            *call.answer = read_from_u8(h, h->dwUsbFileArea);
            return kOk;
        case UsbSelector::Search: return search(h, kUsbMode, length, call);
        default: return frame::kSystemError;
    }
}

}  // namespace

int16_t check_usb_path(LibHandle* h, const char* path, char out[256], uint32_t* length) {
    std::memset(out, 0, kPathBytes);
    const size_t n = strnlen(path, kPathBytes);
    if (n == 0 || n > kMaxPath) return refuse(h, kBadPathDetail, kBadData);
    std::memcpy(out, path, n);
    if (n >= 2 && out[1] == ':' && out[0] != 'A' && out[0] != 'a') return refuse(h, kBadDrive, kBadData);
    // No control characters and no parent references: the path names what
    // it says.
    size_t component = 0;
    for (size_t i = 0; i <= n; ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (i < n && control_character(c)) return refuse(h, kBadPathDetail, kBadData);
        if (i == n || c == '\\' || c == '/') {
            if (i - component == 2 && out[component] == '.' && out[component + 1] == '.')
                return refuse(h, kBadPathDetail, kBadData);
            component = i + 1;
        }
    }
    size_t len = n;
    if (len >= 2 && out[len - 1] == '\\') out[--len] = '\0';
    *length = static_cast<uint32_t>(len);
    return kOk;
}

int16_t run_usb_service(LibHandle* h, UsbSelector selector, const UsbCall& call) {
    frame::reset_call_context(h);
    if (int16_t r = locate_usb_block(h); r != kOk) return r;
    return run_toggle_service(h, usb_block(h), kUsbMode, false, [&] { return run_operation(h, selector, call); });
}

}  // namespace files

namespace {

using files::UsbCall;
using files::UsbSelector;
using frame::guarded;

template <typename Fill>
int16_t usb_front(LibHandle* h, UsbSelector selector, Fill&& fill) {
    UsbCall c;
    if (!fill(c)) return frame::kBadData;
    return files::run_usb_service(h, selector, c);
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdusbdevinfo(uint16_t handle, const char* drive, UsbDeviceInfo* info) {
    return guarded(handle, NCL_GUARD(cnc_rdusbdevinfo), [&](LibHandle* h) -> int16_t {
        (void)drive;
        (void)info;
        return usb_front(h, UsbSelector::DeviceInfo, [](UsbCall&) { return true; });
    });
}

NCL_API int16_t cnc_rdusbfilelist(uint16_t handle, UsbFileListRequest* request, UsbFileListHeader* header,
                                  UsbFileEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_rdusbfilelist), [&](LibHandle* h) -> int16_t {
        return usb_front(h, UsbSelector::List, [&](UsbCall& c) {
            c.list = request;
            c.path = request != nullptr ? request->szPath : nullptr;
            c.header = header;
            c.entries = entries;
            return request != nullptr && header != nullptr && entries != nullptr;
        });
    });
}

NCL_API int16_t cnc_usbmkdir(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_usbmkdir), [&](LibHandle* h) -> int16_t {
        return usb_front(h, UsbSelector::MakeFolder, [&](UsbCall& c) { return (c.path = path) != nullptr; });
    });
}

NCL_API int16_t cnc_usbrmdir(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_usbrmdir), [&](LibHandle* h) -> int16_t {
        return usb_front(h, UsbSelector::RemoveFolder, [&](UsbCall& c) { return (c.path = path) != nullptr; });
    });
}

NCL_API int16_t cnc_usbremove(uint16_t handle, const char* path) {
    return guarded(handle, NCL_GUARD(cnc_usbremove), [&](LibHandle* h) -> int16_t {
        return usb_front(h, UsbSelector::Remove, [&](UsbCall& c) { return (c.path = path) != nullptr; });
    });
}

NCL_API int16_t cnc_usbrename(uint16_t handle, const char* path, const char* new_name) {
    return guarded(handle, NCL_GUARD(cnc_usbrename), [&](LibHandle* h) -> int16_t {
        return usb_front(h, UsbSelector::Rename, [&](UsbCall& c) {
            c.path = path;
            c.second = new_name;
            return path != nullptr && new_name != nullptr;
        });
    });
}

NCL_API int16_t cnc_chkusbfile(uint16_t handle, const char* path, uint8_t* answer) {
    return guarded(handle, NCL_GUARD(cnc_chkusbfile), [&](LibHandle* h) -> int16_t {
        return usb_front(h, UsbSelector::Check, [&](UsbCall& c) {
            c.path = path;
            c.answer = answer;
            return path != nullptr && answer != nullptr;
        });
    });
}

NCL_API int16_t cnc_searchusbfile(uint16_t handle, UsbFileSearchRequest* request, uint32_t* index) {
    return guarded(handle, NCL_GUARD(cnc_searchusbfile), [&](LibHandle* h) -> int16_t {
        return usb_front(h, UsbSelector::Search, [&](UsbCall& c) {
            c.search = request;
            c.path = request != nullptr ? request->szPath : nullptr;
            c.index = index;
            return request != nullptr && index != nullptr;
        });
    });
}

}  // extern "C"
