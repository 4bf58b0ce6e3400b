#include "dspsim/board/pipewire/graph_links.h"

#include <gtest/gtest.h>

namespace {

using dspsim::GraphLinks;

constexpr std::uint32_t kSink = 40, kOutput = 41, kSpeakers = 50, kHeadset = 51;

TEST(GraphLinksTest, StreamsIntoTheSinkAndTheOutputItFeeds) {
  GraphLinks links;
  EXPECT_EQ(links.feeding(kSink), 0u);
  EXPECT_EQ(links.fedBy(kOutput), std::nullopt);
  // A player's two channels, another player's one, our output's two.
  links.added({100, 60, kSink});
  links.added({101, 60, kSink});
  links.added({102, 61, kSink});
  links.added({103, kOutput, kSpeakers});
  links.added({104, kOutput, kSpeakers});
  // A recorder of the speakers' monitor, and a link elsewhere: not ours.
  links.added({105, kSpeakers, 70});
  links.added({106, 62, kHeadset});
  EXPECT_EQ(links.feeding(kSink), 2u);
  EXPECT_EQ(links.fedBy(kOutput), kSpeakers);

  links.removed(100);
  EXPECT_EQ(links.feeding(kSink), 2u);  // its other channel still plays
  links.removed(101);
  EXPECT_EQ(links.feeding(kSink), 1u);
  links.removed(103);
  links.removed(104);
  EXPECT_EQ(links.fedBy(kOutput), std::nullopt);
  links.added({107, kOutput, kHeadset});
  EXPECT_EQ(links.fedBy(kOutput), kHeadset);
  // A registry id seen again is the same link, told again.
  links.added({102, 61, kSink});
  EXPECT_EQ(links.feeding(kSink), 1u);
  links.clear();
  EXPECT_EQ(links.feeding(kSink), 0u);
}

}  // namespace
