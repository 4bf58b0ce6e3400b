#pragma once

#include <string>

namespace dspsim {

// The node name a default-node value of the session manager names: its
// JSON text looks like { "name": "alsa_output.pci-0000_00_1f.3.analog-stereo" }.
// Empty when there is none.
std::string DefaultNodeName(const std::string& json);

}  // namespace dspsim
