#include "sim/standard_node.h"

#include "sim/state_sim.h"
#include "sim/alarm_sim.h"
#include "sim/panel_sim.h"
#include "sim/program_store.h"
#include "sim/edit_sim.h"
#include "sim/settings_sim.h"
#include "sim/transfer_sim.h"
#include "sim/gcode_sim.h"
#include "sim/memory_sim.h"
#include "sim/tool_offset_sim.h"
#include "sim/work_offset_sim.h"
#include "sim/card_usb_sim.h"
#include "sim/flash_sim.h"
#include "sim/tool_sim.h"
#include "sim/sampling_sim.h"
#include "sim/screen_sim.h"
#include "sim/display_sim.h"
#include "sim/robot_sim.h"
#include "sim/servo_sim.h"
#include "sim/protection_sim.h"
#include "sim/history_sim.h"
#include "sim/board_sim.h"
#include "sim/catalogue_builder.h"
#include "sim/exec_tables.h"
#include "sim/macro_sim.h"
#include "sim/motion_tables.h"
#include "sim/pcode_sim.h"
#include "sim/pmc_address_sim.h"
#include "sim/pmc_objects_sim.h"
#include "sim/pmc_perm_sim.h"
#include "sim/pmc_sim.h"
#include "sim/pmc_symbols_sim.h"
#include "sim/pmc_trace_sim.h"
#include "sim/pmc_transfer_sim.h"
#include "sim/toollife_sim.h"
#include "sim/punch_sim.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

namespace sim {
namespace {

MailboxHandler words(std::vector<uint32_t> values) {
    return [values](const MailboxCall&) { return answer_u32(values); };
}

}  // namespace

void build_standard_node(NodeSim& node, const NodeModel& model) {
    build_node(node, model);
    MailboxEngine& m = node.mailboxes;
    // The requests of the node open.
    m.on(0, 0x1067, [](const MailboxCall&) { return answer_bytes({0, 1, 0, 2, 0, 3}); });  // one line
    m.on(0, 0x0074, words({1}));
    m.on(0, 0x0012, words({1, 0, 0, 0, 0}));
    m.on(0, 0x0013, words({0}));
    m.on(0, 0x0014, words({0}));
    m.on(0, 0x0016, words({0, 0}));
    m.on(0, 0x0017, words({0}));
    m.on(0, 0x1035, words({1, 9999}));
    m.on(0, 0x005B, words({0}));
    m.on(0, 0x0069, words({0, 0}));
    m.on(0, 0x0070, words({0}));
    m.on(0, 0x0038, words(std::vector<uint32_t>(17, 1)));
    // The first exports.
    m.on(0, 0x0011, words({kStandardDisplayMode}));
    install_state_handlers(node);
    install_alarm_handlers(node);
    install_panel_handlers(node);
    // The program memory and its folders.
    install_program_store(node);
    install_edit_sim(node);
    // Parameters, settings and diagnosis data.
    if (model.catalogue) install_settings_sim(node, model, {}, {}, true, false);
    // Program transfer, DNC and the device files.
    install_transfer_sim(node);
    install_gcode_handlers(node, model);
    install_memory_sim(node);  // item memory and the data server
    // Tool-offset requests; the open answers stay as above and no offset memory is laid out.
    install_tool_offset_sim(node, tool_offset_requests_only());
    install_work_offset_sim(node, model);
    install_card_usb_sim(node);
    install_flash_sim(node);
    install_tool_sim(node, static_cast<uint32_t>(model.paths.size()), false);
}

}  // namespace sim

namespace sim {

// Everything the machine's simulator parts keep and serve from.
struct MachineParts {
    std::shared_ptr<SettingsSim> settings;
    std::shared_ptr<MacroSim> macros;
    std::shared_ptr<RtmSim> rtm;
    std::shared_ptr<PcodeSim> pcode;
    std::shared_ptr<ToolOffsetSim> tool_offsets;
    // The PMC and its objects.
    PmcLayout pmc_layout;
    PmcServer pmc;
    PmcInfoModel pmc_info;
    PmcSemaphoreModel semaphores;
    PmcObjectsModel objects;
    SymCmtModel symbols;
    MessageModel messages;
    TitleModel titles;
    SearchModel searches;
    PmcTraceModel trace;
    PmcDeviceModel devices;
    PmcSearchModel xref;
    PmcIoModel io;
    AddressSimModel addresses;
    // The option board.
    bool board = false;
    BoardServer boards;
    std::shared_ptr<EthProfibusBoard> eth_profibus;
    Controller* controller = nullptr;
};

Machine::Machine() : parts(std::make_unique<MachineParts>()) {}
Machine::~Machine() {
    if (parts && parts->controller != nullptr) {
        if (parts->board) uninstall_board_server(*parts->controller, parts->boards);
        uninstall_pmc_server(*parts->controller, parts->pmc);
    }
}

const SettingsSim* machine_settings(const Machine& m) { return m.parts->settings.get(); }
const MacroSim* machine_macros(const Machine& m) { return m.parts->macros.get(); }
const ToolOffsetSim* machine_tool_offsets(const Machine& m) { return m.parts->tool_offsets.get(); }
const PmcLayout& machine_pmc_layout(const Machine& m) { return m.parts->pmc_layout; }

void Machine::forget_logs() {
    parts->pmc.log.clear();
    parts->boards.log.clear();
    parts->trace.positions.clear();
    parts->devices.starts.clear();
    parts->xref.starts.clear();
    parts->io.snp_controls.clear();
    parts->objects.write_flags.clear();
}

namespace {

// The parameter catalogue: what the node open and the families read, and a
// value of every kind, per axis and per spindle, so that a user finds
// something to read and write. 3211 and 3221 are protected (the readers
// withhold them); their protection values 3210 and 3220 stay 0.
std::vector<ParamDef> machine_catalogue(const NodeModel& m) {
    const int axes = m.axis_total();
    const int spindles = m.spindle_total();
    auto per_axis = [axes](double first, double step) {
        std::vector<double> v;
        for (int i = 0; i < axes; ++i) v.push_back(first + step * i);
        return v;
    };
    auto per_spindle = [spindles](double first, double step) {
        std::vector<double> v;
        for (int i = 0; i < spindles; ++i) v.push_back(first + step * i);
        return v;
    };
    // Axis names by path: X Y Z A B C U V W on a milling path, X Z C Y B U V
    // W A on a lathe path, then letters in turn.
    std::vector<double> names;
    for (const PathModel& path : m.paths) {
        const char* letters = path.lathe ? "XZCYBUVWA" : "XYZABCUVW";
        for (int i = 0; i < path.axes; ++i) names.push_back(i < 9 ? letters[i] : 'A' + (i % 26));
    }
    const std::vector<double> paths(m.paths.size(), 1.0);
    std::vector<double> axes_per_path;
    for (const PathModel& p : m.paths) axes_per_path.push_back(p.axes);
    constexpr double kReal = 1e8;  // the controller keeps reals in units of 10^-8
    using T = ParamType;
    using K = ParamKind;
    return {
        // Settings (the setting attribute) and the first common parameters.
        {0, T::Byte, K::Common, kParamAttrSetting, {0x01}},
        {2, T::Byte, K::Common, kParamAttrSetting, {0x00}},
        {20, T::Byte, K::Common, kParamAttrSetting, {4}},
        {980, T::Byte, K::PerPath, 0, paths},
        {1006, T::Byte, K::PerAxis, 0, {}},
        {1020, T::Byte, K::PerAxis, 0, names},
        {1023, T::Byte, K::PerAxis, 0, {}},
        {1320, T::Real, K::PerAxis, kParamAttrAxisDecimals, per_axis(500.0 * kReal, 100.0 * kReal)},
        {1321, T::Real, K::PerAxis, kParamAttrAxisDecimals, per_axis(-500.0 * kReal, -100.0 * kReal)},
        {1401, T::Byte, K::Common, 0, {0}},
        {1410, T::DWord, K::Common, 0, {1000}},
        {1420, T::Real, K::PerAxis, kParamAttrAxisDecimals, per_axis(24000.0 * kReal, 0.0)},
        {1825, T::Word, K::PerAxis, 0, per_axis(3000, 0)},
        {1826, T::Real, K::PerAxis, kParamAttrAxisDecimals, per_axis(0.01 * kReal, 0.0)},
        {3030, T::Byte, K::Common, 0, {8}},
        {3031, T::Byte, K::Common, 0, {5}},
        {3032, T::Byte, K::Common, 0, {8}},
        {3033, T::Byte, K::Common, 0, {8}},
        {3104, T::Byte, K::Common, 0, {0}},
        {3112, T::Byte, K::Common, 0, {0x04}},  // the operator-message history in use
        {3115, T::Byte, K::PerAxis, 0, {}},
        {3132, T::Byte, K::PerAxis, 0, {}},
        {3133, T::Byte, K::PerAxis, 0, {}},  // the other G-code system's letters, read on a lathe path
        {3194, T::Byte, K::Common, 0, {0}},
        {3195, T::Byte, K::Common, 0, {0}},  // key history on
        {3210, T::Word, K::Common, 0, {0}},
        {machine_data::kProtectedParam, T::Word, K::Common, 0, {0}},
        {3220, T::DWord, K::Common, 0, {0}},
        {3221, T::DWord, K::Common, 0, {0}},
        {3280, T::Byte, K::Common, 0, {0}},
        {3401, T::Byte, K::Common, 0, {0}},
        {3701, T::Byte, K::Common, 0, {0}},
        {3716, T::Byte, K::PerSpindle, 0, per_spindle(1, 0)},
        {3717, T::Byte, K::PerSpindle, 0, per_spindle(1, 1)},
        {3741, T::DWord, K::PerSpindle, 0, per_spindle(6000, -1000)},
        {4020, T::DWord, K::PerSpindle, 0, per_spindle(6000, 0)},
        {6008, T::Byte, K::Common, 0, {0}},
        {6711, T::DWord, K::Common, 0, {0}},
        // Tool life: group words and values readable (6802), the larger limits (6805).
        {6802, T::Byte, K::Common, 0, {0x28}},
        {6805, T::Byte, K::Common, 0, {0x10}},
        {7200, T::Word, K::Common, 0, {0}},
        {8130, T::Byte, K::PerPath, 0, axes_per_path},
        {8169, T::Byte, K::Common, 0, {0}},
        {9820, T::Byte, K::Common, 0, {0}},
        {9872, T::Byte, K::PerPath, 0, std::vector<double>(m.paths.size(), 2.0)},
        {9906, T::Byte, K::Common, 0, {0}},
        {9908, T::Byte, K::Common, 0, {0}},
        {9918, T::Byte, K::Common, 0, {0}},
        {9928, T::Byte, K::Common, 0, {0}},
        {9968, T::Byte, K::Common, 0, {static_cast<double>(m.capability)}},
        {9995, T::Byte, K::Common, 0, {0}},
        {10339, T::Byte, K::Common, 0, {0}},
        {11317, T::Byte, K::Common, 0, {0}},
        {11931, T::Byte, K::Common, 0, {0}},
        {13104, T::Byte, K::Common, 0, {static_cast<double>(m.status_param_byte)}},
        {13210, T::Byte, K::Common, 0, {0}},
        // Servo tuning selected on the first axis; ftrq data in both slots.
        {2420, T::Byte, K::PerAxis, 0, {0x40}},
        {6350, T::Byte, K::Common, 0, {0x04}},
        {9985, T::Byte, K::Common, 0, {0x01}},
        // Sampling: the multiple base, the garvo enables, the axes' groups.
        {9800, T::Byte, K::Common, 0, {10}},
        {9915, T::Byte, K::Common, 0, {4}},
        {9936, T::Byte, K::Common, 0, {16}},
        {24855, T::Word, K::PerAxis, 0, per_axis(1, 0)},
    };
}

// Diagnosis data of every kind.
std::vector<DiagDef> machine_diagnosis(const NodeModel& m) {
    std::vector<int32_t> axis_values, spindle_values;
    for (int i = 0; i < m.axis_total(); ++i) axis_values.push_back(10 * (i + 1));
    for (int i = 0; i < m.spindle_total(); ++i) spindle_values.push_back(100 * (i + 1));
    return {
        {300, 4, 1, axis_values},     // position deviation per axis
        {308, 1, 1, {}},              // motor temperature
        {309, 1, 1, {}},
        {411, 4, 2, spindle_values},  // spindle speed per spindle
        {445, 3, 2, {}},
        {752, 3, 2, {}},
        {1000, 1, 0, {0x21}},
        {400, 5, 0, {0x80}},          // one byte: the spindle kind of the trace channels
    };
}

// The tables the tool-offset family reads beside the offset memory: the
// quick-set numbers, the offset lengths, a pitch map and one pitch record of
// points 1..50.
constexpr uint16_t kPitchSpace = 18;
void lay_out_offset_tables(NodeSim& n) {
    add_table(n, 101, 4);
    add_table(n, 102, 4);
    table_put_u16(n, 101, 0, 12);
    table_put_u16(n, 102, 0, 54);
    add_table(n, 128, 8);
    table_put_u32(n, 128, 0, 1);
    add_table(n, 145, 4 + 20 * 5);
    table_put_u32(n, 145, 0, 0x1000);
    for (uint32_t a = 0; a < 5; ++a) {
        table_put_u32(n, 145, 4 + 20 * a, link_address(kPitchSpace, 0x10000 * (a + 1)));
        table_put_u32(n, 145, 12 + 20 * a, 8);
        table_put_u32(n, 145, 16 + 20 * a, 32);
        table_put_u32(n, 145, 20 + 20 * a, 50);
    }
    add_table(n, 92, 24);
    table_put_u32(n, 92, 0, 1);
    table_put_u32(n, 92, 4, 1);
    table_put_u32(n, 92, 8, 50);
    table_put_u32(n, 92, 16, link_address(kPitchSpace, 0x100000));
}

void add_programs(NodeSim& node, const NodeModel& m) {
    ProgramStore& store = program_store(node);
    store.folders.push_back({"//CNC_MEM/USER/LIBRARY/", 0});
    struct Text {
        uint32_t number;
        const char* comment;
        const char* text;
    };
    static const Text kPrograms[] = {
        {1, "FACE MILL", "O0001(FACE MILL)\nG90G54G00X0Y0\nS1200M03\nG01Z-1.F300\nX100.\nM30\n%"},
        {100, "DRILL 4X", "O0100(DRILL 4X)\nG81X10.Y10.Z-5.R2.F120\nX20.\nX30.\nX40.\nG80\nM30\n%"},
        {9000, "TOOL CHANGE", "O9000(TOOL CHANGE)\nM06\nM99\n%"},
    };
    for (size_t p = 0; p < m.paths.size() && p < static_cast<size_t>(kStorePaths); ++p) {
        for (const Text& t : kPrograms) {
            StoredProgram& sp = store.add_program(static_cast<int>(p), t.number, t.comment);
            sp.text = t.text;
            sp.size = static_cast<uint32_t>(sp.text.size());
        }
    }
    // A named program in a folder of its own.
    const std::string current = store.current_folder;
    store.current_folder = "//CNC_MEM/USER/LIBRARY/";
    StoredProgram& named = store.add_program(0, 0, "SUB");
    store.current_folder = current;
    named.name = "POCKET";
    named.text = "(POCKET)\nG91G01X10.Y10.\nM99\n%";
    named.size = static_cast<uint32_t>(named.text.size());
}

// A packed PMC address on R of path 0.
constexpr uint32_t r_address(uint32_t byte, uint32_t bit = 0) { return (7u << 20) | (byte << 3) | bit; }

void install_pmc(Controller& c, MachineParts& p, const MachineModel& machine) {
    NodeSim& node = c.nodes[0];
    PmcModel model = make_perm_pmc(machine.pmc_paths);
    for (PmcPathModel& path : model.paths) {
        path.dt_control_bytes = 2 + 8u * path.dt_group_limit;
        path.er_control_bytes = 2 + 8u * path.er_group_limit;
        path.program_bytes = 4096;
    }
    model.keep_memory_bytes = 1024;
    p.pmc_layout = build_pmc(node, model);
    p.pmc.attach(0, p.pmc_layout);
    install_pmc_server(c, p.pmc);

    p.pmc_info.alarms = {"1000 LUBRICATION LOW"};
    serve_pmc_information(p.pmc, p.pmc_info);
    serve_pmc_semaphores(p.pmc, p.semaphores);
    // The sequence program object of path 0.
    p.objects.object.resize(1200);
    for (size_t i = 0; i < p.objects.object.size(); ++i) p.objects.object[i] = static_cast<uint8_t>(i * 7 + 1);
    put_seq_object(node, p.pmc_layout, p.objects.object);
    serve_pmc_objects(p.pmc, p.pmc_layout, p.objects, p.semaphores);
    // Symbols and comments, messages and titles.
    p.symbols.paths.resize(static_cast<size_t>(machine.pmc_paths));
    p.symbols.paths[0].entries = {
        {r_address(10), 1, "SPINDLE_CMD", {"spindle command byte"}},
        {r_address(11, 0), 0, "COOLANT", {"coolant on"}},
        {r_address(11, 1), 0, "DOOR", {"door closed"}},
    };
    serve_pmc_symbols(p.pmc, p.symbols, node, p.pmc_layout);
    p.messages.paths.assign(static_cast<size_t>(machine.pmc_paths), {"AIR PRESSURE LOW", "DOOR OPEN"});
    serve_pmc_messages(p.pmc, p.messages, node, p.pmc_layout);
    p.titles.layout = &p.pmc_layout;
    p.titles.message_title_address = p.pmc_layout.paths[0].entry_data[3];
    p.titles.message_title_text = "MACHINE MESSAGES";
    serve_pmc_titles(p.pmc, p.titles);
    serve_pmc_searches(p.pmc, p.searches);
    // The trace, the devices, the cross reference and the I/O assignment.
    serve_pmc_trace(p.pmc, p.trace, p.semaphores);
    serve_pmc_devices(p.pmc, p.devices);
    serve_pmc_xref_checks(p.pmc, p.xref);
    serve_pmc_io_assignment(p.pmc, p.io, node, p.pmc_layout);
    serve_pmc_address(p.pmc, p.addresses);
}

void install_board(Controller& c, MachineParts& p, const MachineModel& machine) {
    if (!machine.ethernet && !machine.fieldbus_master) return;
    const BoardLayout layout = build_board_directory(c.nodes[0]);
    p.boards.attach(0, layout);
    p.eth_profibus = add_ethernet_profibus_handlers(p.boards);
    // The embedded Ethernet board answers functions 0x01-0x28, the PROFIBUS
    // master 0x101-0x10E; the slave (0x201-0x207) is not on any machine.
    for (auto it = p.boards.entries.begin(); it != p.boards.entries.end();) {
        const uint16_t f = it->first;
        const bool keep = (f <= 0x28 && machine.ethernet) || (f >= 0x101 && f <= 0x10E && machine.fieldbus_master);
        it = keep ? std::next(it) : p.boards.entries.erase(it);
    }
    install_board_server(c, p.boards);
    p.board = true;
}

}  // namespace

std::unique_ptr<Machine> build_machine(Controller& c, const MachineModel& machine) {
    auto out = std::make_unique<Machine>();
    MachineParts& p = *out->parts;
    p.controller = &c;
    const NodeModel model = node_model_of(machine);
    for (uint32_t n = 1; n < kNodes; ++n) build_standard_node(c.nodes[n], model);

    NodeSim& node = c.nodes[0];
    build_standard_node(node, model);
    build_state_tables(node, model);
    build_clock(node, ClockModel{});
    // Positions a user can read as such: axis j of a path at 10 + 25.5 j mm
    // (absolute, relative and machine), nothing left to go.
    for (int path = 0; path < static_cast<int>(model.paths.size()); ++path) {
        for (int axis = 0; axis < model.paths[static_cast<size_t>(path)].axes; ++axis) {
            const int32_t at = 10000 + 25500 * axis;
            for (int table : {4, 5, 6}) put_axis_scaled(node, model, table, path, axis, at, 3);
            put_axis_scaled(node, model, 7, path, axis, 0, 3);
        }
    }
    // Feed and spindle speeds as the run status has them: no path moves
    // (each stands stopped, path 1 by its alarm below), so the actual feed
    // is 0 mm/min, and every spindle of a path turns at the path's speed.
    for (int path = 0; path < static_cast<int>(model.paths.size()); ++path) {
        table_put_u32(node, 8, 8 * static_cast<uint32_t>(path), 0);
        table_put_u32(node, 8, 8 * static_cast<uint32_t>(path) + 4, 0);
        const auto rpm = static_cast<uint32_t>(machine.paths[static_cast<size_t>(path)].spindle_rpm);
        for (int spindle = 0; spindle < model.paths[static_cast<size_t>(path)].spindles; ++spindle) {
            put_spindle_u32(node, model, 9, 8, 0, path, spindle, rpm);
            put_spindle_u32(node, model, 9, 8, 4, path, spindle, 0);
        }
    }
    // Axis names: the same letters as parameter 1020.
    {
        const std::vector<ParamDef> catalogue = machine_catalogue(model);
        for (const ParamDef& d : catalogue) {
            if (d.number != 1020) continue;
            for (size_t i = 0; i < d.values.size(); ++i) {
                put_axis_name(node, static_cast<int>(i), 1, std::string(1, static_cast<char>(d.values[i])));
            }
        }
    }
    // Parameters, settings and diagnosis data; a written parameter reads back.
    std::vector<ParamDef> catalogue = machine_catalogue(model);
    for (ParamDef& d : punch_catalogue(model)) catalogue.push_back(std::move(d));  // the punch-press part below
    if (machine.tool_management) {
        // Tool management with the per-path free-number table (the tool part below).
        for (ParamDef& d : catalogue) {
            if (d.number == 9995) d.values = {0x80};
            if (d.number == 9906) d.values = {0x02};
            if (d.number == 13210) d.values = {0x04};
        }
    }
    p.settings = install_settings_sim(node, model, std::move(catalogue), machine_diagnosis(model), true, true);
    // Macro, real-time macro and P-code variables.
    p.macros = install_macro_sim(node);
    p.rtm = install_rtm_sim(node);
    PcodeModel pcode;
    pcode.ext = true;  // with the extended word area
    p.pcode = install_pcode_sim(node, pcode);
    // Tool offset memory of every path, pitch error data.
    ToolOffsetModel tofs;
    tofs.memory_type = 1;
    tofs.count = machine_data::kToolOffsets;
    tofs.option_a = tofs.option_d = true;
    tofs.split = machine.tool_offset_split;
    p.tool_offsets = install_tool_offset_sim(node, tofs);
    {
        // A lathe path keeps a lathe memory type (geometry and wear apart,
        // every column) with both lathe options; a milling path the
        // milling one.
        std::vector<std::vector<uint32_t>> kinds;
        for (const PathModel& path : model.paths) {
            kinds.push_back(path.lathe ? std::vector<uint32_t>{4, tofs.count, 2, 1, 0}
                                       : std::vector<uint32_t>{tofs.memory_type, tofs.count, 2, 0, 0});
        }
        node.mailboxes.on(0, 0x0012, [kinds](const MailboxCall& c) {
            return answer_u32(kinds[std::min<size_t>(c.path, kinds.size() - 1)]);
        });
    }
    lay_out_offset_tables(node);
    // The PMC and the option board.
    install_pmc(c, p, machine);
    install_board(c, p, machine);
    // What a user finds: programs in folders, an alarm, an operator message.
    add_programs(node, model);
    set_alarms(node, 0, {PendingAlarm{2, 1001, -1, "LUBRICATION PRESSURE LOW"}});
    alarm_data(node).messages[0][0] = OperatorMessage{2001, "CHECK COOLANT LEVEL"};
    put_opmsg_status(node, 0, 1u << 0);
    // Families built later install their simulator parts here, for every
    // machine (one call each, after the parts above).
    install_screen_sim(node);
    // The display unit's communication area, found through the PMC's directory.
    place_display_area(node, p.pmc_layout.entry[1]);
    add_display_handlers(node);
    {
        const auto paths = static_cast<uint32_t>(model.paths.size());
        install_robot_sim(node, paths);
        install_tdi_sim(node);
        GraphicsLayout ring;
        ring.graphics_path = paths > 1 ? 1 : 0;
        install_graphics_sim(node, paths, ring);
    }
    install_servo_sim(node, static_cast<uint32_t>(model.paths.size()), static_cast<uint32_t>(model.axis_total()));
    // Tool life groups on every path; the first spindle of path 1 follows
    // the second as a synchronized pair.
    install_toollife_sim(node, std::vector<ToolLifeModel>(model.paths.size(), demo_tool_life()));
    if (!model.paths.empty() && model.paths[0].spindles >= 2)
        put_spindle_u32(node, model, 3, 8, 4, 0, 0, static_cast<uint32_t>(node_spindle_index(model, 0, 1)));
    {
        // Tool management: a few tools and tool-life view records on every
        // machine, the free-number tables where it has tool management.
        auto tools = install_tool_sim(node, static_cast<uint32_t>(model.paths.size()), machine.tool_management);
        for (uint32_t t = 1; t <= 5; ++t) tools->tools[t] = tool_wire(t, 100 * t);
        for (uint8_t i = 1; i <= 3; ++i) {
            std::array<uint8_t, 24> r{};
            r[3] = i;       // the tool number
            r[7] = 10 * i;  // the life
            r[22] = 1;
            tools->life_records.push_back(r);
            tools->life_d_records.push_back(r);
        }
        tools->life_count = 3;
        tools->life_d_count = 3;
    }
    install_maintenance_sim(node);
    {
        // Histories with a few entries of each kind; the controller takes keys.
        auto hist = install_history_sim(node);
        hist->consume_keys = true;
        for (int kind : {5, 6, 0, 9}) hist->ops.push_back(op_event(kind, static_cast<uint32_t>(hist->ops.size() + 1)));
        hist->alarms.push_back(AlarmEvent{1, 1001, 0, 26, 4, 30, 13, 58, 0, 0, "LUBRICATION PRESSURE LOW"});
        hist->messages.push_back(OmEvent{2001, 0, 26, 4, 30, 13, 59, 1, "CHECK COOLANT LEVEL"});
    }
    install_punch_sim(node);
    install_sampling_sim(node, static_cast<uint32_t>(model.axis_total()));
    // What the PMC and the option board keep, saved with the node's own parts.
    node.keep(&p.pmc);
    node.keep(&p.pmc_info);
    node.keep(&p.semaphores);
    node.keep(&p.objects);
    node.keep(&p.symbols);
    node.keep(&p.messages);
    node.keep(&p.titles);
    node.keep(&p.searches);
    node.keep(&p.trace);
    node.keep(&p.devices);
    node.keep(&p.xref);
    node.keep(&p.io);
    node.keep(&p.addresses);
    if (p.board) node.keep(&p.boards);
    if (p.eth_profibus) node.keep(p.eth_profibus);
    return out;
}

}  // namespace sim
