// Node initialisation from the controller.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"

namespace frame {

int16_t init_node_from_controller(LibHandle* h);
int16_t init_node_config(LibHandle* h);
void read_descriptor(LibHandle* h, uint16_t number, DescriptorRecord* rec);
int16_t locate_path_mailboxes(LibHandle* h);
int16_t init_pmc_work_areas(LibHandle* h);

// Node and path settings read by requests and parameters at open.
int16_t read_settings_at_open(LibHandle* h);
int16_t read_node_settings(LibHandle* h);
int16_t read_path_settings(LibHandle* h);

}  // namespace frame
