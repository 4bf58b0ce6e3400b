#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace dspsim {

// The links of the sound graph around the board, as the registry shows
// them: which node's ports feed which. What they say about the board's
// place in the sound's path is worked out here, without PipeWire.
class GraphLinks {
 public:
  struct Link {
    std::uint32_t id = 0;
    std::uint32_t from_node = 0;  // link.output.node
    std::uint32_t to_node = 0;    // link.input.node
    bool operator==(const Link&) const = default;
  };

  void added(const Link& link);
  // Any registry id: only a link's is known here. True when it was one.
  bool removed(std::uint32_t id);
  void clear() { links_.clear(); }

  // How many nodes feed `node` (each stream counts once, whatever its
  // number of channels).
  std::uint32_t feeding(std::uint32_t node) const;
  // The node `node` feeds, the first linked when several; nullopt when none.
  std::optional<std::uint32_t> fedBy(std::uint32_t node) const;

 private:
  std::vector<Link> links_;
};

}  // namespace dspsim
