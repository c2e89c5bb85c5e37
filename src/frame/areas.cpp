#include "src/frame/areas.h"

#include <cstring>

#include "src/frame/attach.h"
#include "src/frame/session.h"
#include "src/frame/perm_tables.h"
#include "src/frame/work_areas.h"

namespace frame {

bool add_open_area(LibHandle* area) {
    OpenAreaSet& s = open_area_set();
    OpenArea* e = find_open_area(area);
    if (e == nullptr) {
        if (s.count == s.capacity) {
            const uint32_t capacity = s.capacity == 0 ? 8 : s.capacity * 2;
            auto* grown = static_cast<OpenArea*>(alloc_lib_memory(static_cast<uint32_t>(sizeof(OpenArea) * capacity)));
            if (grown == nullptr) return false;
            if (s.count != 0) std::memcpy(grown, s.entries, sizeof(OpenArea) * s.count);
            free_lib_memory(s.entries);
            s.entries = grown;
            s.capacity = capacity;
        }
        e = &s.entries[s.count++];
    }
    static uint32_t next_serial = 0;
    if (++next_serial == 0) next_serial = 1;
    *e = OpenArea{area, area->pNodeContext, area->pPmcNodeArea, area->pPmcHandleArea, area->wNode, 0, 0, next_serial};
    return true;
}

uint32_t open_area_serial(const LibHandle* area) {
    global_lock();
    const OpenArea* e = find_open_area(area);
    const uint32_t serial = e != nullptr ? e->dwSerial : 0;
    global_unlock();
    return serial;
}

OpenArea* find_open_area(const LibHandle* area) {
    OpenAreaSet& s = open_area_set();
    for (uint32_t i = 0; i < s.count; ++i) {
        if (s.entries[i].area == area) return &s.entries[i];
    }
    return nullptr;
}

void remove_open_area(const LibHandle* area) {
    OpenAreaSet& s = open_area_set();
    OpenArea* e = find_open_area(area);
    if (e == nullptr) return;
    *e = s.entries[--s.count];
    if (s.count == 0) {
        // No block stays behind once the last area is closed.
        free_lib_memory(s.entries);
        s = OpenAreaSet{};
    }
}

void close_open_areas() {
    OpenAreaSet& s = open_area_set();
    while (s.count != 0) {
        const OpenArea e = s.entries[s.count - 1];
        remove_open_area(e.area);
        // The caller may have freed or reused its area: the close runs on a
        // handle of the library's own, from what the open attached. Its PMC
        // handle area is blank; the records the area's own one owns are
        // disowned by address, never read through it.
        struct {
            LibHandle handle;
            alignas(8) unsigned char pmc_area[pmc::kPmcHandleWorkAreaSize];
        } stand_in{};
        LibHandle* h = &stand_in.handle;
        h->wNode = e.wNode;
        h->pNodeContext = e.pNodeContext;
        h->pPmcNodeArea = e.pPmcNodeArea;
        h->pPmcHandleArea = stand_in.pmc_area;
        pmc::disown_area_records(e.wNode, static_cast<const pmc::PmcHandleWorkArea*>(e.pPmcHandleArea));
        close_node_unwaited(h);
    }
}

bool open_area_busy(uint16_t node, const LibHandle* except) {
    const OpenAreaSet& s = open_area_set();
    for (uint32_t i = 0; i < s.count; ++i) {
        const OpenArea& e = s.entries[i];
        if (e.area != except && e.wNode == node && e.wBusy != 0) return true;
    }
    return false;
}

void spread_link_error_to_areas(uint16_t node, int16_t error, const LibHandle* from) {
    if (error == 0) return;
    OpenAreaSet& s = open_area_set();
    for (uint32_t i = 0; i < s.count; ++i) {
        OpenArea& e = s.entries[i];
        if (e.area != from && e.wNode == node && e.PendingLinkError == 0) e.PendingLinkError = error;
    }
}

}  // namespace frame
