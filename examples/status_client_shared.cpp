// A small client: opens a handle on node 0, prints the run status and the
// display mode of the selected path, and frees the handle. It uses only the
// exported interface and links the shared library as any application would.
#include <cstdio>

#include "nclink_cnc.h"

namespace {

const char* result_words(int16_t r) {
    switch (r) {
        case 0: return "done";
        case 1: return "the controller does not offer it";
        case -1: return "busy or no answer in time";
        case -3: return "no controller on the link (is the simulator running?)";
        case -6: return "the library could not set itself up";
        case -7: return "the controller's data is not as expected";
        case -8: return "the handle is not valid";
        case -9: return "the link is down";
        default: return "failed";
    }
}

}  // namespace

int main() {
    uint16_t handle = 0;
    int16_t r = cnc_allclibhndl2(0, &handle);
    if (r != 0) {
        std::printf("Opening node 0: %s (result %d)\n", result_words(r), r);
        return 1;
    }
    std::printf("Opened node 0 as handle %u.\n", handle);

    uint16_t path = 0, paths = 0;
    if (cnc_getpath(handle, &path, &paths) == 0) std::printf("Selected path %u of %u.\n", path, paths);

    StatusInfoRecord info{};
    r = cnc_statinfo(handle, &info);
    if (r == 0) {
        std::printf("Run status of path %u:\n", path);
        std::printf("  status flag code   %u\n", info.wFlagCode);
        std::printf("  path type word     %u\n", info.wPathWord);
        static const char* const kNames[7] = {"operation mode", "run state",   "motion",    "auxiliary function",
                                              "emergency",      "alarm state", "edit state"};
        for (int i = 0; i < 7; ++i) std::printf("  %-18s %u\n", kNames[i], info.wStatus[i]);
    } else {
        std::printf("Reading the run status: %s (result %d)\n", result_words(r), r);
    }

    uint16_t mode = 0;
    r = cnc_getdspmode(handle, &mode);
    if (r == 0) {
        std::printf("Display mode: %u\n", mode);
    } else {
        std::printf("Reading the display mode: %s (result %d)\n", result_words(r), r);
    }

    r = cnc_freelibhndl(handle);
    std::printf("Freed the handle: %s.\n", result_words(r));
    return 0;
}
