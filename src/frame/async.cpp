// Asynchronous requests and transfer streams. No reservations exist yet, so
// a handle has none to clear.
#include "src/frame/session.h"

namespace frame {

void clear_handle_reservations(LibHandle*) {}

}  // namespace frame
