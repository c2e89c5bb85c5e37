// Other programs' mappings and windows on Linux: an in-process registry that
// tests publish into, and stand-in windows.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/platform/platform.h"

namespace plat {
namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> mappings;
    std::map<std::string, uint32_t> misses;
    std::map<WindowHandle, std::unique_ptr<StandinWindow>> windows;
    WindowHandle next = 0x1000;
    uint32_t attempts = 0;
};
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

void publish_foreign_mapping(const char* name, const void* data, std::size_t size, uint32_t missed_tries) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    const auto* p = static_cast<const uint8_t*>(data);
    r.mappings[name] = std::make_shared<std::vector<uint8_t>>(p, p + size);
    r.misses[name] = missed_tries;
}

void withdraw_foreign_mapping(const char* name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.mappings.erase(name);
    r.misses.erase(name);
}

bool open_foreign_mapping(const char* name, ForeignView* view) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    ++r.attempts;
    std::memset(view, 0, sizeof *view);
    const auto it = r.mappings.find(name);
    if (it == r.mappings.end()) return false;
    if (uint32_t& miss = r.misses[name]; miss > 0) {
        --miss;
        return false;
    }
    // The view keeps its bytes alive until it is closed.
    auto* keep = new std::shared_ptr<std::vector<uint8_t>>(it->second);
    view->data = (*keep)->data();
    view->size = (*keep)->size();
    view->handles[0] = keep;
    return true;
}

void close_foreign_mapping(ForeignView* view) {
    delete static_cast<std::shared_ptr<std::vector<uint8_t>>*>(view->handles[0]);
    std::memset(view, 0, sizeof *view);
}

uint32_t foreign_mapping_attempts() {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return r.attempts;
}

WindowHandle create_standin_window() {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    const WindowHandle h = r.next += 0x10;
    r.windows[h] = std::make_unique<StandinWindow>();
    return h;
}

void destroy_standin_window(WindowHandle window) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.windows.erase(window);
}

StandinWindow* standin_window(WindowHandle window) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    const auto it = r.windows.find(window);
    return it == r.windows.end() ? nullptr : it->second.get();
}

bool send_window_message(WindowHandle window, uint32_t msg, uint64_t wparam, int64_t lparam, uint64_t* answer) {
    StandinWindow* w = standin_window(window);
    if (w == nullptr) return false;
    if (w->count < sizeof w->received / sizeof w->received[0]) w->received[w->count] = {msg, wparam, lparam};
    ++w->count;
    if (w->silent) {
        sleep_ms(kWindowMessageTimeoutMs);
        return false;
    }
    *answer = w->answer;
    return true;
}

void show_window(WindowHandle window, int32_t command) {
    if (StandinWindow* w = standin_window(window); w != nullptr) {
        ++w->shows;
        w->last_show = command;
    }
}

bool is_window(WindowHandle window) { return standin_window(window) != nullptr; }

}  // namespace plat
