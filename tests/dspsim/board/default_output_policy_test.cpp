/*
 * Plays scripted graph events to DefaultOutputPolicy and compares its answers (write the
 * configured default, set the playback target, log a line) with those each step expects. Helpers
 * such as Added and Configured build the steps, and Deliver turns each into one policy call. Steps
 * run in order on one policy, so what it remembers from earlier ones decides later answers. Time
 * is a variable that a Wait step moves, so the 10 s rule is tested without sleeping. The last
 * tests cover a server restart and names that need JSON escaping.
 */
#include "dspsim/board/pipewire/default_output_policy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dspsim/board/pipewire/default_node.h"

namespace dspsim {

// Failures name the action rather than its bytes.
void PrintTo(const DefaultOutputPolicy::Action& action, std::ostream* out) {
  using Kind = DefaultOutputPolicy::Action::Kind;
  *out << (action.kind == Kind::set_configured_default ? "configure "
           : action.kind == Kind::set_target           ? "target "
                                                       : "log ")
       << (action.value ? "'" + *action.value + "'" : std::string("(none)"));
}

}  // namespace dspsim

namespace {

using dspsim::DefaultOutputPolicy;
using Kind = DefaultOutputPolicy::Action::Kind;
using Actions = DefaultOutputPolicy::Actions;

// Puts the name in without escaping, so it suits only names free of quotes and backslashes. Values
// are compared as text, so the spacing counts too.
std::string Json(const std::string& name) { return "{ \"name\": \"" + name + "\" }"; }

// Without a value the action clears the configured default, as expected on leaving when the user
// had chosen none.
DefaultOutputPolicy::Action Configure(std::optional<std::string> json) {
  return {Kind::set_configured_default, std::move(json)};
}
// Takes the bare node name, not JSON; no value means there is no output left to play to.
DefaultOutputPolicy::Action Target(std::optional<std::string> name) {
  return {Kind::set_target, std::move(name)};
}
DefaultOutputPolicy::Action Log(std::string line) { return {Kind::log, std::move(line)}; }

// One thing the graph tells the policy, and what the policy must answer; or
// time passing.
struct Step {
  // Only `added` uses every one of id, name and priority; `removed` goes by id alone, and
  // `configured` and `in_use` by name alone. `configured` is the default someone asked for,
  // `in_use` the one in effect, and the policy answers them differently.
  enum class Event { added, removed, configured, in_use, ready, gone, leave, wait } event;
  std::uint32_t id = 0;
  std::string name;  // the output added, or the default named (empty: removed)
  int priority = 0;
  // The complete answer to this one event. Empty means the policy must stay silent, so an
  // unexpected extra action fails the step as surely as a missing one.
  Actions expected;
  std::chrono::milliseconds wait{0};
};

// The id is what a later Removed refers to. An output that comes back gets a new id with its old
// name, which is how the cases tell the two apart.
Step Added(std::uint32_t id, std::string name, int priority, Actions expected = {}) {
  return {Step::Event::added, id, std::move(name), priority, std::move(expected)};
}
Step Removed(std::uint32_t id, Actions expected = {}) {
  return {Step::Event::removed, id, {}, 0, std::move(expected)};
}
Step Configured(std::string name, Actions expected = {}) {
  return {Step::Event::configured, 0, std::move(name), 0, std::move(expected)};
}
Step InUse(std::string name, Actions expected = {}) {
  return {Step::Event::in_use, 0, std::move(name), 0, std::move(expected)};
}
// Unlike the helpers above, ready and leave have no default for the expected actions, so a row has
// to spell out even an empty answer.
Step ready(Actions expected) { return {Step::Event::ready, 0, {}, 0, std::move(expected)}; }
Step Gone() { return {Step::Event::gone, 0, {}, 0, {}}; }
Step leave(Actions expected) { return {Step::Event::leave, 0, {}, 0, std::move(expected)}; }
// Expects nothing, since moving the clock does not call the policy; an effect of the elapsed time
// shows only at the next event.
Step Wait(int ms) { return {Step::Event::wait, 0, {}, 0, {}, std::chrono::milliseconds(ms)}; }

// The policy's clock in the tests: only Wait moves it.
using Time = std::chrono::steady_clock::time_point;

// Makes the one policy call a step stands for and returns its answer. `now` has to be the variable
// the policy's clock reads, or Wait steps would have no effect on it.
Actions Deliver(DefaultOutputPolicy& policy, const Step& step, Time& now) {
  // An empty name becomes no value at all, which is how the policy hears that the default was
  // removed, rather than JSON holding an empty name.
  const auto json = [&]() -> std::optional<std::string> {
    return step.name.empty() ? std::nullopt : std::optional(Json(step.name));
  };
  switch (step.event) {
    case Step::Event::added:
      // The description differs from the node name on purpose: targets must carry "a" while log
      // lines must say "Output a", so mixing the two up fails.
      return policy.outputAdded(step.id, {step.name, "Output " + step.name, step.priority});
    case Step::Event::removed:
      return policy.outputRemoved(step.id);
    case Step::Event::configured:
      return policy.configuredDefaultChanged(json());
    case Step::Event::in_use:
      return policy.defaultChanged(json());
    case Step::Event::ready:
      return policy.ready();
    case Step::Event::gone:
      // This call returns no actions, so a row cannot expect any from it; its effect shows in the
      // steps that follow, such as a leave that has nothing to give back.
      policy.metadataGone();
      return {};
    case Step::Event::leave:
      return policy.leave();
    case Step::Event::wait:
      now += step.wait;
      return {};
  }
  return {};
}

// One script for a fresh policy. `output_at_end` is the node name the policy must report after the
// last step, empty if it never came to play anywhere.
struct Case {
  const char* name;
  bool keep_default;
  std::vector<Step> steps;
  std::string output_at_end;
};

// The policy's constructor is not given this name, so it must equal the one the policy uses for
// its own sink; otherwise the tests would treat that sink as a stranger's.
constexpr char kUs[] = "coravel_equalizer";
// Compared word for word, so the count, the time span and the output's description must match the
// policy's message. It takes the place of the Configure that answers the four takings before.
constexpr char kLeft[] =
    "the default output was taken away 5 times in 10 s; leaving it to Output b and playing "
    "there, no longer taking it back until Coravel Equalizer is chosen as the default";
constexpr char kLeftToA[] =
    "the default output was taken away 5 times in 10 s; leaving it to Output a and playing "
    "there, no longer taking it back until Coravel Equalizer is chosen as the default";

// The two timing cases sit on either side of the limit. With waits of 2000 ms the takings come at
// 0, 2, 4, 6 and 8 s, so the fifth is within 10 s of the first and is answered with a log line
// instead of Configure. With waits of 2600 ms the fifth comes at 10.4 s, when the first no longer
// counts, so it and the sixth at 13 s are still taken back.
TEST(DefaultOutputPolicyTest, FollowsTheOutputsAndTheUsersChoice) {
  const Case cases[] = {
      {"plays to the default it found, not to a higher ranked output",
       false,
       {Added(1, "a", 1000), Added(2, "b", 2000), Configured("a"), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}), Configured(kUs),
        InUse(kUs), leave({Configure(Json("a"))})},
       "a"},
      {"an output added later changes nothing",
       false,
       {Added(1, "a", 1000), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}), Added(3, "c", 3000),
        Removed(3)},
       "a"},
      {"while our sink is not yet there, the default in use is nobody's choice",
       false,
       {Added(1, "a", 1000), Added(2, "b", 2000), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}), InUse("b"),
        InUse(kUs)},
       "a"},
      {"its output gone: the highest ranked left, the earliest among equals",
       false,
       {Added(1, "a", 1000), Added(2, "b", 500), Added(3, "c", 800), Added(4, "d", 800), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}), Removed(2),
        Removed(1, {Target("c"), Log("playing to Output c")}),
        Removed(3, {Target("d"), Log("playing to Output d")}),
        Removed(4, {Target(std::nullopt), Log("no output left to play to")}),
        Added(5, "e", 10, {Target("e"), Log("playing to Output e")})},
       "e"},
      {"its output made again under a new id (suspend and resume): it plays there again",
       false,
       {Added(1, "a", 1000), Added(2, "b", 2000), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}),
        Removed(1, {Target("b"), Log("playing to Output b")}),
        Added(3, "a", 1000, {Target("a"), Log("playing to Output a")}), Added(4, "c", 3000)},
       "a"},
      {"its output renamed (a Bluetooth profile switch): the new name, ranked above the "
       "stand-in, takes over; one ranked below does not; the old name coming back does",
       false,
       {Added(1, "bt_a2dp", 2000), Added(2, "b", 1000), InUse("bt_a2dp"),
        ready({Configure(Json(kUs)), Target("bt_a2dp"), Log("playing to Output bt_a2dp")}),
        Removed(1, {Target("b"), Log("playing to Output b")}), Added(3, "c", 10),
        Added(4, "bt_hsp", 2000, {Target("bt_hsp"), Log("playing to Output bt_hsp")}),
        Added(5, "bt_a2dp", 1500, {Target("bt_a2dp"), Log("playing to Output bt_a2dp")}),
        Added(6, "d", 3000)},
       "bt_a2dp"},
      {"the user's pick ends the standing in: the output gone coming back changes nothing",
       false,
       {Added(1, "a", 1000), Added(2, "b", 500), Added(3, "c", 100), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}),
        Removed(1, {Target("b"), Log("playing to Output b")}),
        Configured("c", {Target("c"), Log("playing to Output c"), Configure(Json(kUs))}),
        Added(4, "a", 1000)},
       "c"},
      {"the user picks another default: it plays there and takes the default back",
       false,
       {Added(1, "a", 1000), Added(2, "b", 2000), Configured("a"), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}), Configured(kUs),
        Configured("b", {Target("b"), Log("playing to Output b"), Configure(Json(kUs))}),
        Configured(kUs), Configured("b", {Target("b"), Configure(Json(kUs))}),
        leave({Configure(Json("b"))}), leave({})},
       "b"},
      {"the session manager came after our sink was chosen, and so picked another: the "
       "choice is written anew, until the session manager has once made our sink the default",
       false,
       {Added(1, "a", 1000), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}), Configured(kUs),
        InUse("a", {Configure(std::nullopt), Configure(Json(kUs))}), Configured(""),
        Configured(kUs), InUse(kUs), InUse("a")},
       "a"},
      {"a default of ours left by a killed board is not the user's",
       false,
       {Added(1, "a", 100), Added(2, "b", 900), Configured(kUs), InUse(kUs),
        ready({Configure(Json(kUs)), Target("b"), Log("playing to Output b")}),
        leave({Configure(std::nullopt)})},
       "b"},
      {"no output at all until one comes",
       false,
       {ready({Configure(Json(kUs))}), Added(1, "a", 1, {Target("a"), Log("playing to Output a")}),
        Added(2, "b", 2)},
       "a"},
      {"our own sink is no output",
       false,
       {Added(7, kUs, 5000), Added(1, "a", 1),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}), Removed(7)},
       "a"},
      {"nothing is done before the metadata is known",
       false,
       {Added(1, "a", 1), Configured("b"), InUse("b"), Removed(1)},
       ""},
      {"the session manager restarted: the default is taken again",
       false,
       {Added(1, "a", 1), Added(2, "b", 2), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}), Gone(),
        Configured("b"), leave({}), InUse("b"),
        ready({Configure(Json(kUs)), Target("b"), Log("playing to Output b")})},
       "b"},
      {"another program takes the default at once, each time: the fifth taking within 10 s "
       "leaves it there, and the board plays where the default goes from then on",
       false,
       {Added(1, "a", 1000),
        Added(2, "b", 2000),
        Added(3, "c", 3000),
        InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}),
        Configured(kUs),
        Configured("b", {Target("b"), Log("playing to Output b"), Configure(Json(kUs))}),
        Configured(kUs),
        Wait(2000),
        Configured("b", {Target("b"), Configure(Json(kUs))}),
        Configured(kUs),
        Wait(2000),
        Configured("b", {Target("b"), Configure(Json(kUs))}),
        Configured(kUs),
        Wait(2000),
        Configured("b", {Target("b"), Configure(Json(kUs))}),
        Configured(kUs),
        Wait(2000),
        Configured("b", {Target("b"), Log(kLeft)}),
        InUse("b", {Target("b")}),
        Configured("c"),
        InUse("c", {Target("c"), Log("playing to Output c")}),
        InUse(kUs),
        Removed(3, {Target("b"), Log("playing to Output b")}),
        leave({})},
       "b"},
      {"the user's choices, however many, are each taken back when they come slower",
       false,
       {Added(1, "a", 1000), Added(2, "b", 2000), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}),
        Configured("b", {Target("b"), Log("playing to Output b"), Configure(Json(kUs))}),
        Wait(2600),
        Configured("a", {Target("a"), Log("playing to Output a"), Configure(Json(kUs))}),
        Wait(2600),
        Configured("b", {Target("b"), Log("playing to Output b"), Configure(Json(kUs))}),
        Wait(2600),
        Configured("a", {Target("a"), Log("playing to Output a"), Configure(Json(kUs))}),
        Wait(2600),
        Configured("b", {Target("b"), Log("playing to Output b"), Configure(Json(kUs))}),
        Wait(2600),
        Configured("a", {Target("a"), Log("playing to Output a"), Configure(Json(kUs))}),
        leave({Configure(Json("a"))})},
       "a"},
      {"left to another program, the default is ours again when the user chooses our sink, "
       "and after a restart of the session manager",
       false,
       {Added(1, "a", 1000),
        Added(2, "b", 2000),
        InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")}),
        Configured("b", {Target("b"), Log("playing to Output b"), Configure(Json(kUs))}),
        Configured("b", {Target("b"), Configure(Json(kUs))}),
        Configured("b", {Target("b"), Configure(Json(kUs))}),
        Configured("b", {Target("b"), Configure(Json(kUs))}),
        Configured("b", {Target("b"), Log(kLeft)}),
        InUse("b", {Target("b")}),
        Configured(kUs, {Log("Coravel Equalizer is the default output again")}),
        InUse(kUs),
        Configured("a", {Target("a"), Log("playing to Output a"), Configure(Json(kUs))}),
        Configured("a", {Target("a"), Configure(Json(kUs))}),
        Configured("a", {Target("a"), Configure(Json(kUs))}),
        Configured("a", {Target("a"), Configure(Json(kUs))}),
        Configured("a", {Target("a"), Log(kLeftToA)}),
        Gone(),
        InUse("a"),
        ready({Configure(Json(kUs)), Target("a")}),
        Configured("b", {Target("b"), Log("playing to Output b"), Configure(Json(kUs))}),
        leave({Configure(Json("b"))})},
       "b"},
      {"keep_default: it says where the default is and touches nothing",
       true,
       {Added(1, "a", 1), Added(2, "b", 2), Configured("a"), InUse("a"),
        ready({Log("playing to Output a")}), Added(3, "c", 3), Removed(1),
        InUse("b", {Log("playing to Output b")}), Configured("c"), leave({})},
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts its own clock at zero, so takings in one cannot count in the next. It is
    // declared before the policy because the clock lambda holds a reference to it.
    Time now{};
    DefaultOutputPolicy policy(c.keep_default, [&now] { return now; });
    // A failed step does not stop the script, so one wrong answer can make later steps fail as
    // well; the first failure reported is the one to read.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // Counted from 1, matching the position of the step in its row.
      SCOPED_TRACE("step " + std::to_string(i + 1));
      EXPECT_EQ(Deliver(policy, c.steps[i], now), c.steps[i].expected);
    }
    // Catches a policy that gave the right answers but remembers another output than the one it
    // last named.
    EXPECT_EQ(policy.output(), c.output_at_end);
  }
}

// The sound server restarted: the new connection's policy plays to the
// output played to before once it is back, not to what the session manager
// made the default while our sink was away, and gives the user's choice
// back, though the session manager remembers our sink as the default. That
// our sink is the configured default while another is in use means the
// session manager has not heard it, so the choice is written anew.
TEST(DefaultOutputPolicyTest, AfterARestartOfTheServerTheOutputAndTheUsersChoiceStay) {
  Time now{};
  DefaultOutputPolicy before(false, [&now] { return now; });
  // Brings the first policy to the state to be carried over: playing to a, with a also the user's
  // choice. The answers are checked here so that a failure below is not mistaken for one in the
  // restart.
  for (const Step& step :
       {Added(1, "a", 1000), Added(2, "b", 2000), Configured("a"), InUse("a"),
        ready({Configure(Json(kUs)), Target("a"), Log("playing to Output a")})}) {
    EXPECT_EQ(Deliver(before, step, now), step.expected);
  }
  // b arrives first, so ready has to target it although a was played to before: b only stands in.
  // When a appears it takes over at once, with id 8 instead of 1, so it is known by name. The
  // final leave gives back a, although this connection only ever heard our own sink as the
  // configured default.
  const Step steps[] = {
      Added(7, "b", 2000),
      Configured(kUs),
      InUse("b"),
      ready(
          {Configure(std::nullopt), Configure(Json(kUs)), Target("b"), Log("playing to Output b")}),
      Added(8, "a", 1000, {Target("a"), Log("playing to Output a")}),
      leave({Configure(Json("a"))}),
  };
  // What carries over is the output played to and the user's choice, not the list of outputs: a
  // was known to `before`, yet `after` does not target it until it is added again.
  DefaultOutputPolicy after = before.restarted();
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    EXPECT_EQ(Deliver(after, steps[i], now), steps[i].expected);
  }
  EXPECT_FALSE(after.standingIn());
}

// The user's choice of an output whose node name holds a quote and a
// backslash is handed back when the board leaves as JSON naming that very
// output; written as it stands, it would be broken JSON and the choice lost.
TEST(DefaultOutputPolicyTest, ANameWithQuotesAndBackslashesIsGivenBackWhole) {
  const std::string name = R"(odd "quoted" \ name)";
  // The same name as JSON: each quote gains a backslash and the backslash itself is doubled.
  // Spacing follows Json(), since the answer is compared as text.
  const std::string json = R"({ "name": "odd \"quoted\" \\ name" })";
  // No clock is passed, as a single taking of the default cannot come near the limit on takings.
  DefaultOutputPolicy policy(false);
  policy.outputAdded(1, {"a", "Output a", 1});
  policy.outputAdded(2, {name, "Odd output", 1});
  // Makes a the output in use before ready, so that choosing the odd name below is a real change
  // and brings the log line with it.
  policy.defaultChanged(Json("a"));
  policy.ready();
  // The target carries the name unescaped, because it is a node name and not JSON, while the log
  // uses the description.
  EXPECT_EQ(policy.configuredDefaultChanged(json),
            (Actions{Target(name), Log("playing to Odd output"), Configure(Json(kUs))}));
  EXPECT_EQ(policy.leave(), Actions{Configure(json)});
  // Reads the expected JSON back to the name, which shows that the escaped text above really names
  // that output and that writing and reading agree.
  EXPECT_EQ(dspsim::DefaultNodeName(json), name);
}

// Covers values with and without inner spaces and with escaped quotes. A value that is cut short
// or lacks a "name" key gives an empty name rather than a partial one, so "unterminated" must not
// come back as a name.
TEST(DefaultNodeTest, NameFromTheSessionManagersValue) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"name":"test_output"})", "test_output"},
      {R"({ "name": "alsa_output.pci-0000_00_1f.3.analog-stereo" })",
       "alsa_output.pci-0000_00_1f.3.analog-stereo"},
      {R"({ "name": "odd \"quoted\" name" })", "odd \"quoted\" name"},
      {R"({ "name": "unterminated)", ""},
      {R"({ "other": "x" })", ""},
      {"", ""},
  };
  for (const auto& [json, name] : cases) EXPECT_EQ(dspsim::DefaultNodeName(json), name) << json;
}

}  // namespace
