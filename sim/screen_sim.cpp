#include "sim/screen_sim.h"

#include "sim/mailbox_engine.h"

namespace sim {

ScreenSim& install_screen_sim(NodeSim& node) {
    auto s = std::make_shared<ScreenSim>();
    node.keep(s);
    node.mailboxes.on(1, kScreenSelectCommand, [s](const MailboxCall& c) {
        MailboxAnswer a;
        a.status = s->status;
        if (s->status == 0) s->selected.push_back(c.args[0]);
        return a;
    });
    return *s;
}

}  // namespace sim
