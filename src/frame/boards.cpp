// Option-board mailbox discovery. Until the controller directory is read, a
// handle holds board 5 without areas.
#include "src/frame/session.h"

namespace frame {

void locate_board_mailboxes(LibHandle* h) {
    h->dwBoardInfo[0] = 0;
    h->dwBoardInfo[1] = 0;
    h->wBoardNo = 5;
    for (uint64_t& a : h->qwBoardMailbox) a = 0;
}

}  // namespace frame
