/*
 * Keeps the links in one flat list in order of arrival and works out each answer by scanning it,
 * so there is no second tally to keep in step.
 */
#include "dspsim/board/pipewire/graph_links.h"

#include <algorithm>
#include <set>

namespace dspsim {

void GraphLinks::added(const Link& link) {
  // An id announced again replaces its old entry, so no id is held twice.
  removed(link.id);
  links_.push_back(link);
}

bool GraphLinks::removed(std::uint32_t id) {
  return std::erase_if(links_, [id](const Link& link) { return link.id == id; }) > 0;
}

std::uint32_t GraphLinks::feeding(std::uint32_t node) const {
  std::set<std::uint32_t> sources;
  for (const Link& link : links_) {
    if (link.to_node == node && link.from_node != node) sources.insert(link.from_node);
  }
  return static_cast<std::uint32_t>(sources.size());
}

std::optional<std::uint32_t> GraphLinks::fedBy(std::uint32_t node) const {
  const auto link = std::ranges::find(links_, node, &Link::from_node);
  if (link == links_.end()) return std::nullopt;
  return link->to_node;
}

}  // namespace dspsim
