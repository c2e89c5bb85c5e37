// A PMC record allocates nothing: the copies of its request and reply (a
// password among them) live in wiped stack scratches. Counted with a
// replacement of the global allocation functions in this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/pmc/executor_fixture.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* counted(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return counted(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace pmctest;

class PmcExecutorAllocationTest : public ExecutorTest {};

TEST_F(PmcExecutorAllocationTest, APasswordRecordAllocatesNothing) {
    Record r;
    r.command = 0x8050;
    // An id this work area does not hold: refused without the controller,
    // after the record's payload went through the runner.
    r.args[0] = 1, r.args[1] = 1, r.args[2] = 4711;
    r.payload = {'s', 'e', 'c', 'r', 'e', 't', 0};
    std::vector<uint8_t> rq = encode(r);
    std::vector<uint8_t> rs(64, kGuard);
    g_allocations = 0;
    g_counting = true;
    const int16_t code = PmcProcessCB(work(), rq.data(), rs.data(), 64);
    g_counting = false;
    EXPECT_EQ(code, 0);
    EXPECT_NE(be16_at(rs.data() + 8), 0) << "the unknown id is refused";
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
