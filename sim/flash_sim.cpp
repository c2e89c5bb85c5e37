#include "sim/flash_sim.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "sim/model.h"

namespace sim {
namespace {

constexpr uint16_t kSp = kFileServiceSpace;
constexpr int kDirectory = 159;
constexpr int kService = 180;
constexpr uint32_t kEntryBytes = 32;
constexpr uint32_t kEntriesAt = 32;
constexpr uint32_t kMaxEntries = 128;

std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
std::map<const NodeSim*, std::shared_ptr<FlashSim>>& registry() {
    static std::map<const NodeSim*, std::shared_ptr<FlashSim>> r;
    return r;
}

std::string name_at(const NodeSim& n, uint32_t at) {
    std::string s;
    for (uint32_t i = 0; i < 8; ++i) {
        const char c = static_cast<char>(n.peek(kSp, at + i));
        if (c == '\0') break;
        s.push_back(c);
    }
    return s;
}

void run(NodeSim& n, FlashSim& f) {
    const uint32_t b = kFlashBlock;
    FlashCommand c{n.get_u32(kSp, b + 8), name_at(n, b + 36), n.peek(kSp, b + 46), n.get_u32(kSp, b + 48),
                   n.get_u32(kSp, b + 56), n.peek(kSp, b + 45)};
    f.commands.push_back(c);
    uint32_t result = f.results.count(c.code) ? f.results.at(c.code) : 0;
    auto it = std::find_if(f.files.begin(), f.files.end(), [&](const FlashFile& x) { return x.valid && x.name == c.name; });
    if (result == 0) {
        switch (c.code) {
            case 3: {
                if (it == f.files.end()) {
                    result = 5;
                    break;
                }
                std::vector<uint8_t> chunk(c.chunk, 0);
                for (uint32_t i = 0; i < c.chunk && c.offset + i < it->data.size(); ++i) chunk[i] = it->data[c.offset + i];
                n.put_bytes(kSp, kFlashArea, chunk.data(), c.chunk);
                break;
            }
            case 4:
                if (it == f.files.end()) result = 3;
                else f.files.erase(it);
                f.publish(n);
                break;
            case 5:
            case 6: {
                if (c.offset == 0) {
                    f.writing.clear();
                    f.writing_name = c.name;
                }
                if (f.writing.size() < c.offset + c.chunk) f.writing.resize(c.offset + c.chunk);
                n.get_bytes(kSp, kFlashArea, f.writing.data() + c.offset, c.chunk);
                if (c.code == 6) {
                    FlashFile file;
                    file.name = f.writing_name;
                    file.blocks = c.blocks;
                    file.data = f.writing;
                    file.data.resize(size_t{c.blocks} * kFlashBlockBytes);
                    auto old = std::find_if(f.files.begin(), f.files.end(),
                                            [&](const FlashFile& x) { return x.name == file.name; });
                    if (old != f.files.end()) {
                        file.kind = old->kind;
                        file.value = old->value;
                        *old = file;
                    } else {
                        f.files.push_back(file);
                    }
                    f.publish(n);
                }
                break;
            }
            default: result = 9;
        }
    }
    n.put_u32(kSp, b + 20, result);
}

bool command_due(FlashSim& f) {
    if (f.clock == nullptr || f.answer_after_ms == 0) return due(&f.counter_polls, f.counter_echo);
    if (f.counter_polls < 0 || f.clock->now_ms - f.posted_at_ms < f.answer_after_ms) return false;
    f.counter_polls = -1;
    return true;
}

}  // namespace

FlashFile make_flash_file(const std::string& name, uint16_t blocks, uint8_t seed) {
    FlashFile f;
    f.name = name;
    f.blocks = blocks;
    f.data.resize(size_t{blocks} * kFlashBlockBytes);
    uint8_t* d = f.data.data();
    for (size_t i = 0, n = f.data.size(); i < n; ++i) d[i] = static_cast<uint8_t>(i * 7 + seed);
    // The image names its file and its size inside the data.
    std::memset(f.data.data() + 256, 0, 8);
    std::memcpy(f.data.data() + 256, name.data(), std::min<size_t>(name.size(), 8));
    f.data[267] = static_cast<uint8_t>(blocks);
    return f;
}

void FlashSim::publish(NodeSim& node) const {
    const uint32_t t = add_table(node, kDirectory, kEntriesAt + kMaxEntries * kEntryBytes);
    table_put_u32(node, kDirectory, 4, t + kEntriesAt);
    uint32_t valid = 0;
    for (const FlashFile& f : files) valid += f.valid ? 1 : 0;
    table_put_u32(node, kDirectory, 8, valid);
    table_put_u32(node, kDirectory, 12, static_cast<uint32_t>(std::min<size_t>(files.size(), kMaxEntries)));
    const uint16_t layout[8] = {kEntryBytes, 0, 2, 4, 6, 7, 8, 16};
    for (uint32_t i = 0; i < 8; ++i) table_put_u16(node, kDirectory, 16 + 2 * i, layout[i]);
    for (uint32_t i = 0; i < kMaxEntries; ++i) {
        uint8_t e[kEntryBytes] = {};
        if (i < files.size()) {
            const FlashFile& f = files[i];
            e[4] = static_cast<uint8_t>(f.blocks >> 8);
            e[5] = static_cast<uint8_t>(f.blocks);
            e[6] = f.valid ? 1 : 0;
            e[7] = f.kind;
            std::memcpy(e + 8, f.name.data(), std::min<size_t>(f.name.size(), 8));
            e[16] = static_cast<uint8_t>(static_cast<uint16_t>(f.value) >> 8);
            e[17] = static_cast<uint8_t>(f.value);
        }
        table_put_bytes(node, kDirectory, kEntriesAt + i * kEntryBytes, e, kEntryBytes);
    }
}

void FlashSim::use_chain(NodeSim& node) const {
    remove_table(node, kService);
    node.put_u32(kSp, kFlashChain + 8, 0x100);
    node.put_u32(kSp, kFlashChain + 0x100 + 20, kFlashChain + 0x200);
    node.poke(kSp, kFlashChain + 0x200, 1);
    node.put_u32(kSp, kFlashChain + 0x200 + 8, kFlashChain + 0x300);
    node.put_u32(kSp, kFlashChain + 0x300 + 4, kFlashBlock);
    node.put_u32(kSp, kFlashBlock + 52, kFlashArea);
}

void FlashSim::add_tables(NodeSim& node) const {
    publish(node);
    add_table(node, kService, 16);
    table_put_u32(node, kService, 4, kFlashBlock);
    table_put_u32(node, kService, 12, kFlashArea);
}

void FlashSim::reset_block(NodeSim& node) {
    const uint32_t area = node.get_u32(kSp, kFlashBlock + 52);
    for (uint32_t i = 0; i < 64; ++i) node.poke(kSp, kFlashBlock + i, 0);
    node.put_u32(kSp, kFlashBlock + 52, area);
    seen_open = seen_counter = 0;
    open_polls = counter_polls = -1;
    open = false;
    writing.clear();
}

const FlashFile* FlashSim::file(const std::string& name) const {
    for (const FlashFile& f : files)
        if (f.valid && f.name == name) return &f;
    return nullptr;
}

void install_flash_sim(NodeSim& node) {
    auto s = std::make_shared<FlashSim>();
    node.keep(s);
    s->files.push_back(make_flash_file("PROGA", 1, 3));
    s->files.push_back(make_flash_file("PARAMB", 2, 11));
    s->files[1].kind = 2;
    s->files[1].value = -2;
    node.mailboxes.memory_watchers.push_back([f = s](NodeSim& n, bool write, uint16_t space, uint32_t offset,
                                                     uint32_t length) {
        if (space != kSp || !touches(offset, length, kFlashBlock, 64)) return;
        const uint32_t b = kFlashBlock;
        if (write) {
            if (f->chunk_readback != 0 && touches(offset, length, b + 48, 4)) n.put_u32(kSp, b + 48, f->chunk_readback);
            const uint8_t open = n.peek(kSp, b + 0);
            if (open != f->seen_open) {
                f->seen_open = open;
                f->open_polls = 0;
            }
            const uint8_t counter = n.peek(kSp, b + 1);
            if (counter != f->seen_counter) {
                f->seen_counter = counter;
                // Only a command posted to the open service is run.
                if (f->open) {
                    f->counter_polls = 0;
                    f->posted_at_ms = f->clock != nullptr ? f->clock->now_ms : 0;
                }
            }
            return;
        }
        if (touches(offset, length, b + 12, 2) && due(&f->open_polls, f->open_echo)) {
            const uint8_t s = n.peek(kSp, b + 0);
            const bool asked = (s & 2) != 0;
            if (asked && !f->open) ++f->opens;
            if (!asked && f->open) ++f->closes;
            f->open = asked && !f->refuse_open;
            n.poke(kSp, b + 12, static_cast<uint8_t>((s & 1) | (f->open ? 2 : 0)));
            if (f->open) n.poke(kSp, b + 13, n.peek(kSp, b + 1));
        }
        if (touches(offset, length, b + 12, 2) && command_due(*f)) {
            run(n, *f);
            n.poke(kSp, b + 13, n.peek(kSp, b + 1));
        }
    });
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry()[&node] = s;
}

FlashSim& flash_sim(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    return *registry().at(&node);
}

}  // namespace sim
