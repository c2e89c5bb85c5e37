#include "src/link/link_backend.h"

#include <atomic>

namespace linkb {
namespace {

Backend g_installed{};
std::atomic<const Backend*> g_current{nullptr};

}  // namespace

void install_backend(const Backend* b) {
    if (b == nullptr) {
        g_current.store(nullptr);
        return;
    }
    g_installed = *b;
    g_current.store(&g_installed);
}

const Backend& backend() {
    const Backend* b = g_current.load();
    return b != nullptr ? *b : default_backend();
}

}  // namespace linkb
