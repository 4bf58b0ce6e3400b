/*
 * Finds the name by plain text search, not a JSON parser: the first quoted string after the first
 * "name" and its colon.
 */
#include "dspsim/board/pipewire/default_node.h"

namespace dspsim {

std::string DefaultNodeName(const std::string& json) {
  const std::size_t key = json.find("\"name\"");
  if (key == std::string::npos) return {};
  const std::size_t colon = json.find(':', key + 6);
  if (colon == std::string::npos) return {};
  const std::size_t open = json.find('"', colon + 1);
  if (open == std::string::npos) return {};
  std::string name;
  for (std::size_t i = open + 1; i < json.size(); ++i) {
    if (json[i] == '"') return name;
    // Drops the backslash, so an escaped quote does not end the name.
    if (json[i] == '\\' && i + 1 < json.size()) ++i;
    name += json[i];
  }
  return {};  // no closing quote
}

}  // namespace dspsim
