// A program that ends as asked, for the checks of the wine runner:
//   crash_probe exit N        prints a line on stdout and one on stderr, returns N
//   crash_probe crash-in-main writes through a null pointer in main()
//   crash_probe crash-at-exit returns 0 from main(), then writes through a null
//                             pointer while the program ends
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile int* volatile g_nowhere = nullptr;

void write_nowhere() { *g_nowhere = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "exit") == 0) {
        std::printf("probe: out\n");
        std::fflush(stdout);
        std::fprintf(stderr, "probe: err\n");
        return std::atoi(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "crash-in-main") == 0) {
        write_nowhere();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "crash-at-exit") == 0) {
        std::atexit(write_nowhere);
        return 0;
    }
    std::fprintf(stderr, "usage: crash_probe exit N | crash-in-main | crash-at-exit\n");
    return 2;
}
