#include "sim/pmc_transfer_sim.h"

#include <algorithm>
#include <cstring>

#include "sim/pmc_perm_sim.h"

namespace sim {
namespace {

void put_be(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
std::vector<uint8_t> be_word(uint32_t v) {
    std::vector<uint8_t> out;
    put_be(out, v);
    return out;
}
uint32_t get_be(const std::vector<uint8_t>& d, size_t at) {
    if (at + 4 > d.size()) return 0;
    return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}
uint32_t get_host(const std::vector<uint8_t>& d, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= d.size()) std::memcpy(&v, d.data() + at, 4);
    return v;
}
std::string text_of(const std::vector<uint8_t>& d, size_t at = 0) {
    std::string s;
    for (size_t i = at; i < d.size() && d[i] != 0; ++i) s.push_back(static_cast<char>(d[i]));
    return s;
}
PmcReply status(uint32_t s) { return pmc_reply({}, s); }

// Devices.
enum class Kind { kProgram, kParameters, kTrace, kMessages };

struct DeviceServer {
    PmcDeviceModel& m;

    const std::vector<uint8_t>& source(Kind k) const {
        switch (k) {
            case Kind::kProgram: return m.program;
            case Kind::kParameters: return m.parameters;
            case Kind::kTrace: return m.trace;
            case Kind::kMessages: break;
        }
        return m.messages;
    }
    PmcReply start(const PmcRequest& r, uint32_t bytes) {
        const uint32_t n = m.next_transfer++;
        m.transfers[n] = PmcTransferRun{r.command, r.params[0], 0, bytes, 0, 0};
        return pmc_reply(be_word(n));
    }
    PmcDeviceFile* floppy_file(uint32_t number) {
        return number >= 1 && number <= m.floppy.size() ? &m.floppy[number - 1] : nullptr;
    }
    PmcDeviceFile* floppy_named(const std::string& name) {
        for (PmcDeviceFile& f : m.floppy) {
            if (f.name == name) return &f;
        }
        return nullptr;
    }
    static PmcReply file_status(const PmcDeviceFile& f, uint32_t number) {
        std::vector<uint8_t> out;
        put_be(out, static_cast<uint32_t>(f.bytes.size()));
        out.insert(out.end(), {'F', 'I', 'L', 'E'});
        out.push_back(static_cast<uint8_t>(number >> 8));
        out.push_back(static_cast<uint8_t>(number));
        std::string name = f.name;
        name.resize(22);
        out.insert(out.end(), name.begin(), name.end());
        return pmc_reply(out);
    }
    PmcReply transfer_status(uint32_t number) {
        auto it = m.transfers.find(number);
        if (it == m.transfers.end()) return status(kPmcStatusRange);
        PmcTransferRun& t = it->second;
        ++t.polls;
        if (t.state == 0) {
            t.done = std::min(t.total, t.done + m.bytes_per_poll);
            if (t.done == t.total) t.state = 1;
        }
        std::vector<uint8_t> out;
        for (uint32_t v : {number, uint32_t{t.command}, t.done, t.total, t.state}) put_be(out, v);
        std::string tag = "XFER";
        tag.resize(16);
        out.insert(out.end(), tag.begin(), tag.end());
        put_be(out, t.polls);
        put_be(out, t.path);
        out.insert(out.end(), {0xA1, 0xA2, 0xA3, 0xA4});
        return pmc_reply(out);
    }
    static bool same(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { return a == b; }
};

void on_device(PmcServer& server, PmcDeviceModel& model, uint16_t command,
               PmcReply (*answer)(DeviceServer&, const PmcRequest&)) {
    server.on(command, [&model, answer](NodeSim&, const PmcRequest& r) {
        DeviceServer d{model};
        return answer(d, r);
    });
}

using Answer = PmcReply (*)(DeviceServer&, const PmcRequest&);

PmcReply card_write(DeviceServer& d, const PmcRequest& r, Kind k) {
    const std::string name = text_of(r.data);
    if (name.empty()) return status(kPmcStatusBadData);
    d.m.card[name] = d.source(k);
    return d.start(r, static_cast<uint32_t>(d.source(k).size()));
}
PmcReply floppy_write(DeviceServer& d, const PmcRequest& r, Kind k) {
    const std::string name = text_of(r.data);
    if (name.empty()) return status(kPmcStatusBadData);
    if (PmcDeviceFile* f = d.floppy_named(name)) {
        f->bytes = d.source(k);
    } else {
        d.m.floppy.push_back({name, d.source(k)});
    }
    return d.start(r, static_cast<uint32_t>(d.source(k).size()));
}
PmcReply flash(DeviceServer& d, const PmcRequest& r, std::map<uint32_t, std::vector<uint8_t>>& image, Kind k,
               int op) {  // 0 write, 1 read, 2 compare
    const uint32_t path = r.params[0];
    const auto it = image.find(path);
    if (op == 0) {
        image[path] = d.source(k);
    } else if (it == image.end()) {
        return status(kPmcStatusMissing);
    } else if (op == 2 && it->second != d.source(k)) {
        return pmc_reply(be_word(0xFFFFFFFFu));
    }
    return d.start(r, static_cast<uint32_t>(d.source(k).size()));
}
PmcReply card_file(DeviceServer& d, const PmcRequest& r, int op) {  // 0 read, 1 compare, 2 delete
    const auto it = d.m.card.find(text_of(r.data));
    if (it == d.m.card.end()) return status(kPmcStatusMissing);
    if (op == 2) {
        d.m.card.erase(it);
        return pmc_reply(be_word(0));
    }
    if (op == 1 && it->second != d.m.program && it->second != d.m.parameters) return pmc_reply(be_word(0xFFFFFFFFu));
    return d.start(r, static_cast<uint32_t>(it->second.size()));
}
PmcReply floppy_file(DeviceServer& d, const PmcRequest& r, PmcDeviceFile* f, int op) {
    if (f == nullptr) return status(kPmcStatusMissing);
    if (op == 2) {
        d.m.floppy.erase(d.m.floppy.begin() + (f - d.m.floppy.data()));
        return pmc_reply(be_word(0));
    }
    return d.start(r, static_cast<uint32_t>(f->bytes.size()));
}
PmcReply comm_set(std::array<uint8_t, 8>& comm, const PmcRequest& r) {
    if (r.data.size() != comm.size()) return status(kPmcStatusBadData);
    std::copy(r.data.begin(), r.data.end(), comm.begin());
    return pmc_reply({});
}

}  // namespace

void serve_pmc_devices(PmcServer& server, PmcDeviceModel& model) {
    const std::pair<uint16_t, Answer> rows[] = {
        {74, [](DeviceServer& d, const PmcRequest& r) { return card_write(d, r, Kind::kProgram); }},
        {75, [](DeviceServer& d, const PmcRequest& r) { return card_write(d, r, Kind::kParameters); }},
        {76, [](DeviceServer& d, const PmcRequest& r) { return card_write(d, r, Kind::kTrace); }},
        {161, [](DeviceServer& d, const PmcRequest& r) { return card_write(d, r, Kind::kMessages); }},
        {77, [](DeviceServer& d, const PmcRequest& r) { return card_file(d, r, 0); }},
        {78, [](DeviceServer& d, const PmcRequest& r) { return card_file(d, r, 1); }},
        {79, [](DeviceServer& d, const PmcRequest& r) { return card_file(d, r, 2); }},
        {80, [](DeviceServer& d, const PmcRequest&) { d.m.card.clear(); return pmc_reply(be_word(0)); }},
        {81, [](DeviceServer& d, const PmcRequest& r) { return d.start(r, 32u * static_cast<uint32_t>(d.m.card.size())); }},
        {82, [](DeviceServer& d, const PmcRequest& r) {
             if (r.params[1] < 1 || r.params[1] > d.m.card.size()) return status(kPmcStatusRange);
             auto it = d.m.card.begin();
             std::advance(it, r.params[1] - 1);
             return DeviceServer::file_status(PmcDeviceFile{it->first, it->second}, r.params[1]);
         }},
        {83, [](DeviceServer& d, const PmcRequest&) { return pmc_reply(be_word(static_cast<uint32_t>(d.m.card.size()))); }},
        {84, [](DeviceServer& d, const PmcRequest& r) { return flash(d, r, d.m.flash_program, Kind::kProgram, 0); }},
        {85, [](DeviceServer& d, const PmcRequest& r) { return flash(d, r, d.m.flash_program, Kind::kProgram, 1); }},
        {86, [](DeviceServer& d, const PmcRequest& r) { return flash(d, r, d.m.flash_program, Kind::kProgram, 2); }},
        {162, [](DeviceServer& d, const PmcRequest& r) { return flash(d, r, d.m.flash_message, Kind::kMessages, 0); }},
        {163, [](DeviceServer& d, const PmcRequest& r) { return flash(d, r, d.m.flash_message, Kind::kMessages, 1); }},
        {164, [](DeviceServer& d, const PmcRequest& r) { return flash(d, r, d.m.flash_message, Kind::kMessages, 2); }},
        {87, [](DeviceServer& d, const PmcRequest& r) { return floppy_write(d, r, Kind::kProgram); }},
        {88, [](DeviceServer& d, const PmcRequest& r) { return floppy_write(d, r, Kind::kParameters); }},
        {89, [](DeviceServer& d, const PmcRequest& r) { return floppy_file(d, r, d.floppy_file(r.params[1]), 0); }},
        {90, [](DeviceServer& d, const PmcRequest& r) { return floppy_file(d, r, d.floppy_named(text_of(r.data)), 0); }},
        {91, [](DeviceServer& d, const PmcRequest& r) { return floppy_file(d, r, d.floppy_file(r.params[1]), 1); }},
        {92, [](DeviceServer& d, const PmcRequest& r) { return floppy_file(d, r, d.floppy_named(text_of(r.data)), 1); }},
        {93, [](DeviceServer& d, const PmcRequest& r) { return floppy_file(d, r, d.floppy_file(r.params[1]), 2); }},
        {94, [](DeviceServer& d, const PmcRequest& r) { return floppy_file(d, r, d.floppy_named(text_of(r.data)), 2); }},
        {95, [](DeviceServer& d, const PmcRequest&) { d.m.floppy.clear(); return pmc_reply(be_word(0)); }},
        {96, [](DeviceServer& d, const PmcRequest& r) { return comm_set(d.m.floppy_comm, r); }},
        {97, [](DeviceServer& d, const PmcRequest&) {
             return pmc_reply(std::vector<uint8_t>(d.m.floppy_comm.begin(), d.m.floppy_comm.end()));
         }},
        {98, [](DeviceServer& d, const PmcRequest&) { d.m.floppy_comm = d.m.default_comm; return pmc_reply({}); }},
        {99, [](DeviceServer& d, const PmcRequest& r) { return d.start(r, 32u * static_cast<uint32_t>(d.m.floppy.size())); }},
        {100, [](DeviceServer& d, const PmcRequest& r) {
             const PmcDeviceFile* f = d.floppy_file(r.params[1]);
             return f != nullptr ? DeviceServer::file_status(*f, r.params[1]) : status(kPmcStatusRange);
         }},
        {101, [](DeviceServer& d, const PmcRequest&) { return pmc_reply(be_word(static_cast<uint32_t>(d.m.floppy.size()))); }},
        {102, [](DeviceServer& d, const PmcRequest& r) {
             d.m.port.insert(d.m.port.end(), d.m.program.begin(), d.m.program.end());
             return d.start(r, static_cast<uint32_t>(d.m.program.size()));
         }},
        {103, [](DeviceServer& d, const PmcRequest& r) {
             d.m.port.insert(d.m.port.end(), d.m.parameters.begin(), d.m.parameters.end());
             return d.start(r, static_cast<uint32_t>(d.m.parameters.size()));
         }},
        {104, [](DeviceServer& d, const PmcRequest& r) { return d.start(r, static_cast<uint32_t>(d.m.port.size())); }},
        {105, [](DeviceServer& d, const PmcRequest& r) { return d.start(r, static_cast<uint32_t>(d.m.port.size())); }},
        {106, [](DeviceServer& d, const PmcRequest& r) { return comm_set(d.m.port_comm, r); }},
        {107, [](DeviceServer& d, const PmcRequest&) {
             return pmc_reply(std::vector<uint8_t>(d.m.port_comm.begin(), d.m.port_comm.end()));
         }},
        {108, [](DeviceServer& d, const PmcRequest&) { d.m.port_comm = d.m.default_comm; return pmc_reply({}); }},
        {109, [](DeviceServer& d, const PmcRequest& r) {
             return pmc_reply(be_word(d.m.default_name_word + r.params[1] + r.params[2] + r.params[3]));
         }},
        {110, [](DeviceServer& d, const PmcRequest& r) { return d.transfer_status(r.params[1]); }},
        {111, [](DeviceServer& d, const PmcRequest& r) {
             auto it = d.m.transfers.find(r.params[1]);
             if (it == d.m.transfers.end()) return status(kPmcStatusRange);
             if (it->second.state == 0) it->second.state = 2;
             return pmc_reply({});
         }},
        {112, [](DeviceServer& d, const PmcRequest& r) {
             auto it = d.m.transfers.find(r.params[1]);
             if (it == d.m.transfers.end()) return status(kPmcStatusRange);
             if (it->second.state == 2) it->second.state = 0;
             return pmc_reply({});
         }},
        {113, [](DeviceServer& d, const PmcRequest&) {
             for (auto& [n, t] : d.m.transfers) {
                 if (t.state == 0) t.state = 2;
             }
             return pmc_reply({});
         }},
        {177, [](DeviceServer& d, const PmcRequest& r) {
             PmcStartRecord s;
             std::copy(r.params, r.params + 4, s.params);
             for (int k = 0; k < 6; ++k) s.words[k] = get_be(r.data, 4u * k);
             s.name = text_of(r.data, 24);
             s.length = static_cast<uint32_t>(r.data.size());
             d.m.starts.push_back(s);
             return d.start(r, 128);
         }},
    };
    for (const auto& [command, answer] : rows) on_device(server, model, command, answer);
}

std::vector<uint8_t> check_reply(const std::array<uint8_t, 16>& header, const std::array<uint8_t, 16>& next,
                                 uint32_t left, uint8_t result, const std::vector<std::array<uint8_t, 16>>& entries) {
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), next.begin(), next.end());
    const uint32_t n = static_cast<uint32_t>(entries.size());
    out.resize(44);
    std::memcpy(out.data() + 32, &n, 4);
    std::memcpy(out.data() + 36, &left, 4);
    out[40] = result;
    for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

void serve_pmc_xref_checks(PmcServer& server, PmcSearchModel& model) {
    PmcSearchModel* m = &model;
    const auto start = [m](NodeSim&, const PmcRequest& r) {
        m->starts.push_back(r);
        return pmc_reply({});
    };
    server.on(126, start);
    server.on(166, start);
    server.on(127, [m](NodeSim&, const PmcRequest&) {
        return pmc_reply(std::vector<uint8_t>(m->xref_status.begin(), m->xref_status.end()));
    });
    server.on(128, [m](NodeSim&, const PmcRequest& r) {
        std::vector<uint8_t> out(8);
        if (r.params[3] == 1) {
            const uint32_t n = static_cast<uint32_t>(m->xref_instruction.size());
            out.resize(12);
            std::memcpy(out.data(), &m->xref_result_word, 4);
            std::memcpy(out.data() + 8, &n, 4);
            out.insert(out.end(), m->xref_instruction.begin(), m->xref_instruction.end());
            return pmc_reply(out);
        }
        const uint32_t n = static_cast<uint32_t>(m->xref_lists[0].size());
        std::memcpy(out.data(), &m->xref_result_word, 4);
        std::memcpy(out.data() + 4, &n, 4);
        for (const auto& list : m->xref_lists) {
            std::vector<uint8_t> l = list;
            l.resize(n);
            out.insert(out.end(), l.begin(), l.end());
        }
        return pmc_reply(out);
    });
    server.on(167, [m](NodeSim&, const PmcRequest& r) {
        if (!m->scripted_replies.empty()) {
            std::vector<uint8_t> out = m->scripted_replies.front();
            m->scripted_replies.pop_front();
            return pmc_reply(out);
        }
        const uint32_t total = static_cast<uint32_t>(m->check_entries.size());
        const uint32_t index = std::min(get_host(r.data, 0), total);
        const uint32_t wanted = get_host(r.data, 4);
        const uint32_t n = std::min({wanted, m->per_reply, total - index});
        const std::vector<std::array<uint8_t, 16>> part(m->check_entries.begin() + index,
                                                       m->check_entries.begin() + index + n);
        const std::array<uint8_t, 16> next = index + n < total ? m->check_entries[index + n] : std::array<uint8_t, 16>{};
        return pmc_reply(check_reply(m->check_header, next, total - index - n, m->check_result, part));
    });
    server.on(168, [m](NodeSim&, const PmcRequest&) {
        ++m->aborts;
        return pmc_reply({});
    });
}

void serve_pmc_io_assignment(PmcServer& server, PmcIoModel& model, NodeSim& node, const PmcLayout& layout) {
    PmcIoModel* m = &model;
    const PmcLayout* l = &layout;
    NodeSim* nd = &node;
    const auto bump = [m, l, nd](uint32_t path) {
        ++m->versions[path];
        set_object_version(*nd, *l, path, 2, m->versions[path], 0);
    };
    const auto table = [m](uint32_t path) -> std::vector<PmcIoModel::Entry>* {
        return path < m->tables.size() ? &m->tables[path] : nullptr;
    };
    server.on(30, [m](NodeSim&, const PmcRequest&) { return pmc_reply(be_word(m->channels)); });
    server.on(31, [m](NodeSim&, const PmcRequest& r) {
        std::vector<uint8_t> out;
        for (uint32_t a : m->addresses) put_be(out, a + r.params[1]);
        return pmc_reply(out);
    });
    server.on(32, [table](NodeSim&, const PmcRequest& r) {
        const auto* t = table(r.params[0]);
        if (t == nullptr || uint64_t{r.params[1]} + r.params[2] > t->size()) return status(kPmcStatusRange);
        std::vector<uint8_t> out;
        for (uint32_t k = 0; k < r.params[2]; ++k) {
            for (uint16_t w : (*t)[r.params[1] + k]) {
                out.push_back(static_cast<uint8_t>(w >> 8));
                out.push_back(static_cast<uint8_t>(w));
            }
        }
        return pmc_reply(out);
    });
    server.on(33, [table](NodeSim&, const PmcRequest& r) {
        const auto* t = table(r.params[0]);
        if (t == nullptr) return status(kPmcStatusRange);
        for (uint64_t k = r.params[1]; k < uint64_t{r.params[1]} + r.params[2] && k < t->size(); ++k) {
            if ((*t)[k] != PmcIoModel::Entry{}) return status(kPmcStatusBadData);
        }
        return pmc_reply({});
    });
    server.on(34, [m, table, bump](NodeSim&, const PmcRequest& r) {
        auto* t = table(r.params[0]);
        const uint32_t count = r.params[2];
        if (t == nullptr || r.data.size() != 12u * count || uint64_t{r.params[1]} + count > m->max_entries) {
            return status(kPmcStatusRange);
        }
        if (t->size() < r.params[1] + count) t->resize(r.params[1] + count);
        for (uint32_t k = 0; k < count; ++k) {
            for (int w = 0; w < 6; ++w) {
                (*t)[r.params[1] + k][w] = static_cast<uint16_t>(r.data[12 * k + 2 * w] << 8 | r.data[12 * k + 2 * w + 1]);
            }
        }
        bump(r.params[0]);
        return pmc_reply({});
    });
    server.on(35, [table, bump](NodeSim&, const PmcRequest& r) {
        auto* t = table(r.params[0]);
        if (t == nullptr || r.params[1] > t->size()) return status(kPmcStatusRange);
        const uint64_t end = r.params[2] == 0xFFFFFFFFu ? t->size() : std::min<uint64_t>(t->size(), uint64_t{r.params[1]} + r.params[2]);
        t->erase(t->begin() + r.params[1], t->begin() + static_cast<std::ptrdiff_t>(end));
        bump(r.params[0]);
        return pmc_reply({});
    });
    server.on(129, [m, bump](NodeSim&, const PmcRequest& r) {
        if (r.params[0] >= m->raw.size()) return status(kPmcStatusRange);
        std::vector<uint8_t>& raw = m->raw[r.params[0]];
        const uint64_t end = uint64_t{r.params[2]} + r.data.size();
        if (end > (1u << 20)) return status(kPmcStatusRange);
        if (raw.size() < end) raw.resize(end);
        std::copy(r.data.begin(), r.data.end(), raw.begin() + r.params[2]);
        m->raw_chunks[r.params[0]].push_back(r.params[2]);
        bump(r.params[0]);
        return pmc_reply({});
    });
    server.on(122, [m](NodeSim&, const PmcRequest& r) {
        if (r.params[2] == 1) return pmc_reply(std::vector<uint8_t>(m->snp_comm.begin(), m->snp_comm.end()));
        std::vector<uint8_t> out;
        put_be(out, m->snp_status[0] + r.params[1]);
        put_be(out, m->snp_status[1]);
        return pmc_reply(out);
    });
    server.on(123, [m](NodeSim&, const PmcRequest& r) {
        m->snp_controls.push_back({r.params[1], r.params[2]});
        return pmc_reply({});
    });
}

}  // namespace sim
