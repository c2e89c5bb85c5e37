// A simulated node with a PMC: the controller laid out from a CNC model and
// a PMC model, the PMC window served, handles opened on it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/pmc_sim.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/window.h"
#include "src/frame/work_areas.h"
#include "tests/support/fixture.h"

namespace pmctest {

// The name of a parameterised sweep's case: the export's name, with any
// character a test name cannot hold made an underscore.
inline std::string export_case_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

constexpr uint16_t kEcho = 77;  // a command the tests' PMC answers with its request data

class PmcTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        use(sim::make_pmc(1));
    }
    void TearDown() override {
        sim::uninstall_pmc_server(ctrl(), server);
        LibraryTest::TearDown();
    }

    // Lays a PMC out on `node` of the current controller (fresh nodes only).
    void use(const sim::PmcModel& model, uint32_t node = 0) {
        layouts[node] = sim::build_pmc(ctrl().nodes[node], model);
        server.attach(node, layouts[node]);
        if (!installed) sim::install_pmc_server(ctrl(), server);
        installed = true;
        server.on(kEcho, [](sim::NodeSim&, const sim::PmcRequest& r) { return sim::pmc_reply(r.data); });
    }

    // A new controller laid out from both models.
    void rebuild_with(const sim::PmcModel& model, const sim::NodeModel& node = {}) {
        sim::uninstall_pmc_server(ctrl(), server);
        installed = false;
        rebuild(node);
        server = sim::PmcServer{};
        use(model);
    }

    static pmc::PmcHandleWorkArea* hwa(uint16_t handle) { return pmc::get_pmc_handle_area(testsupport::record(handle)); }
    static pmc::PmcNodeWorkArea* node_area(uint16_t handle) { return pmc::node_area_of(hwa(handle)); }

    const sim::PmcLayout& layout() const { return layouts[0]; }
    sim::NodeSim& node0() { return ctrl().nodes[0]; }
    uint8_t win_byte(uint32_t offset) {
        return node0().peek(sim::space_of(layout().window), sim::offset_of(layout().window) + offset);
    }
    uint32_t win_u32(uint32_t offset) {
        return node0().get_u32(sim::space_of(layout().window), sim::offset_of(layout().window) + offset);
    }
    uint16_t win_u16(uint32_t offset) {
        return node0().get_u16(sim::space_of(layout().window), sim::offset_of(layout().window) + offset);
    }

    sim::PmcServer server;
    sim::PmcLayout layouts[sim::kNodes];
    bool installed = false;
};

// What one window request asks and what it brought back.
struct WindowCall {
    uint16_t command = kEcho;
    uint32_t params[4] = {};
    std::vector<uint8_t> send;
    pmc::ComReqProducer producer = nullptr;
    void* producer_arg = nullptr;
    std::vector<uint8_t>* own_buffer = nullptr;  // else the node's exchange buffer
    bool keep_mutex = false;                      // skip release_comreq

    int16_t result = 0;
    std::vector<uint8_t> reply;
    uint32_t status = 0;
};

// The shape every window implementation has, run as the body of a front.
inline int16_t window_body(LibHandle* h, WindowCall& c) {
    pmc::begin_pmc_call(h);
    pmc::ComReq req;
    pmc::init_comreq(&req, pmc::get_pmc_handle_area(h));
    pmc::set_comreq_window(&req, 0);
    pmc::set_comreq_command(&req, c.command);
    pmc::set_comreq_params(&req, c.params[0], c.params[1], c.params[2], c.params[3]);
    if (c.producer != nullptr) pmc::set_comreq_send_producer(&req, c.producer, c.producer_arg);
    else if (!c.send.empty()) pmc::set_comreq_send_data(&req, c.send.data(), static_cast<uint32_t>(c.send.size()));
    if (c.own_buffer != nullptr) {
        pmc::set_comreq_recv_buffer(&req, c.own_buffer->data(), static_cast<uint32_t>(c.own_buffer->size()));
    }
    c.result = pmc::exchange_pmc_window(&req);
    uint32_t length = 0;
    const auto* reply = static_cast<const uint8_t*>(pmc::get_comreq_reply(&req, &length));
    c.reply.assign(reply, reply + length);
    c.status = req.dwStatus;
    if (!c.keep_mutex) pmc::release_comreq(&req);
    pmc::end_pmc_call(h);
    return c.result;
}

}  // namespace pmctest
