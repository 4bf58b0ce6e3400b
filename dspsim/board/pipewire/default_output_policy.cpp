#include "dspsim/board/pipewire/default_output_policy.h"

#include <algorithm>
#include <string>
#include <utility>

#include "dspsim/board/pipewire/default_node.h"

namespace dspsim {

std::string DefaultOutputPolicy::nameJson(const std::string& name) {
  std::string json = "{ \"name\": \"";
  for (const char c : name) {
    // Escaped so that DefaultNodeName reads the same name back.
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\" }";
}

const DefaultOutputPolicy::Output* DefaultOutputPolicy::find(const std::string& name) const {
  const auto known =
      std::ranges::find(outputs_, name, [](const Known& k) { return k.output.name; });
  return known == outputs_.end() ? nullptr : &known->output;
}

const DefaultOutputPolicy::Known* DefaultOutputPolicy::bestOutput() const {
  const Known* best = nullptr;
  for (const Known& known : outputs_) {
    // Strictly greater, so of priorities 1000, 1200 and 1200 the second output wins.
    if (best == nullptr || known.output.priority > best->output.priority) best = &known;
  }
  return best;
}

void DefaultOutputPolicy::playTo(std::string name, Actions& actions) {
  if (!keep_default_) actions.push_back({Action::Kind::set_target, name});
  if (name == lost_) lost_.clear();
  if (name == output_) return;
  output_ = std::move(name);
  actions.push_back({Action::Kind::log, "playing to " + outputDescription()});
}

std::string DefaultOutputPolicy::describe(const std::string& name) const {
  const Output* output = find(name);
  return output != nullptr && !output->description.empty() ? output->description : name;
}

std::string DefaultOutputPolicy::outputDescription() const { return describe(output_); }

bool DefaultOutputPolicy::takenTooOften() {
  const auto now = clock_();
  std::erase_if(takings_, [&](auto taken) { return now - taken >= kTakingsWindow; });
  takings_.push_back(now);
  return takings_.size() >= kTakingsToLeave;
}

DefaultOutputPolicy::Actions DefaultOutputPolicy::outputAdded(std::uint32_t id, Output output) {
  if (output.name.empty() || output.name == kOurName) return {};
  std::erase_if(outputs_, [id](const Known& k) { return k.id == id; });
  outputs_.push_back({id, std::move(output)});
  Actions actions;
  if (!choosing()) return actions;
  const Output& added = outputs_.back().output;
  if (output_.empty()) {
    // Nothing to play to before: the first output to come is the one.
    playTo(bestOutput()->output.name, actions);
  } else if (added.name == lost_) {
    playTo(lost_, actions);
  } else if (standingIn() && find(output_) != nullptr && added.priority > find(output_)->priority) {
    playTo(added.name, actions);
  }
  return actions;
}

DefaultOutputPolicy::Actions DefaultOutputPolicy::outputRemoved(std::uint32_t id) {
  const auto gone = std::ranges::find(outputs_, id, &Known::id);
  if (gone == outputs_.end()) return {};
  const std::string name = gone->output.name;
  outputs_.erase(gone);
  Actions actions;
  if (name == output_ && lost_.empty()) lost_ = name;
  if (!choosing() || name != output_) return actions;
  if (const Known* best = bestOutput()) {
    playTo(best->output.name, actions);
  } else {
    output_.clear();
    actions.push_back({Action::Kind::set_target, std::nullopt});
    actions.push_back({Action::Kind::log, "no output left to play to"});
  }
  return actions;
}

DefaultOutputPolicy::Actions DefaultOutputPolicy::configuredDefaultChanged(
    std::optional<std::string> json) {
  configured_now_ = std::move(json);
  Actions actions;
  if (!choosing() || !configured_now_) return actions;
  const std::string name = DefaultNodeName(*configured_now_);
  if (left_) {
    // The default is left to whoever takes it, unless the user gives it
    // back to us: then the board holds it again and gives back, when it
    // leaves, the output it plays to.
    if (name != kOurName) return actions;
    left_ = false;
    holding_ = true;
    if (!output_.empty()) configured_before_ = nameJson(output_);
    actions.push_back(
        {Action::Kind::log, std::string(kOurDescription) + " is the default output again"});
    return actions;
  }
  if (name.empty() || name == kOurName) return actions;
  // The user chose another output: our sound goes there, it is the choice
  // given back later, and the default comes back to us; unless it is taken
  // so often that someone else wants it more.
  configured_before_ = nameJson(name);
  lost_.clear();
  playTo(name, actions);
  if (takenTooOften()) {
    holding_ = false;
    left_ = true;
    takings_.clear();
    actions.push_back(
        {Action::Kind::log, "the default output was taken away " + std::to_string(kTakingsToLeave) +
                                " times in " + std::to_string(kTakingsWindow.count()) +
                                " s; leaving it to " + describe(name) +
                                " and playing there, no longer taking it back until " +
                                kOurDescription + " is chosen as the default"});
    return actions;
  }
  actions.push_back({Action::Kind::set_configured_default, nameJson(kOurName)});
  return actions;
}

bool DefaultOutputPolicy::choiceUnheard() const {
  return holding_ && !default_was_ours_ && configured_now_ &&
         DefaultNodeName(*configured_now_) == kOurName && !effective_default_.empty() &&
         effective_default_ != kOurName;
}

void DefaultOutputPolicy::configureOursAgain(Actions& actions) {
  actions.push_back({Action::Kind::set_configured_default, std::nullopt});
  actions.push_back({Action::Kind::set_configured_default, nameJson(kOurName)});
}

DefaultOutputPolicy::Actions DefaultOutputPolicy::defaultChanged(std::optional<std::string> json) {
  effective_default_ = json ? DefaultNodeName(*json) : std::string();
  if (effective_default_ == kOurName) default_was_ours_ = true;
  Actions actions;
  if (ready_ && (keep_default_ || left_) && !effective_default_.empty() &&
      effective_default_ != kOurName) {
    playTo(effective_default_, actions);
  }
  if (ready_ && choiceUnheard()) configureOursAgain(actions);
  return actions;
}

DefaultOutputPolicy::Actions DefaultOutputPolicy::ready() {
  ready_ = true;
  Actions actions;
  const bool default_is_other = !effective_default_.empty() && effective_default_ != kOurName;
  if (keep_default_) {
    if (default_is_other) playTo(effective_default_, actions);
    return actions;
  }
  holding_ = true;
  // Our own name there is left from a board that could not give the
  // default back (killed, or cut off by a restart of the sound server):
  // nothing of the user's to restore but what this board kept.
  if (configured_now_ && DefaultNodeName(*configured_now_) != kOurName) {
    configured_before_ = configured_now_;
  } else if (!restarted_) {
    configured_before_.reset();
  }
  if (choiceUnheard()) {
    configureOursAgain(actions);
  } else {
    actions.push_back({Action::Kind::set_configured_default, nameJson(kOurName)});
  }
  // After a restart of the sound server the default in use is whatever
  // the session manager found while our sink was not there: nobody's
  // choice, where the output played to before is.
  if (restarted_ && !lost_.empty() && find(lost_) != nullptr) {
    playTo(lost_, actions);
  } else if (default_is_other) {
    playTo(effective_default_, actions);
  } else if (const Known* best = bestOutput()) {
    playTo(best->output.name, actions);
  }
  return actions;
}

void DefaultOutputPolicy::metadataGone() {
  ready_ = false;
  holding_ = false;
  left_ = false;
  default_was_ours_ = false;
  takings_.clear();
  configured_now_.reset();
  effective_default_.clear();
}

DefaultOutputPolicy DefaultOutputPolicy::restarted() const {
  DefaultOutputPolicy fresh(keep_default_, clock_);
  fresh.configured_before_ = configured_before_;
  fresh.lost_ = lost_.empty() ? output_ : lost_;
  fresh.restarted_ = true;
  return fresh;
}

DefaultOutputPolicy::Actions DefaultOutputPolicy::leave() {
  if (!holding_) return {};
  // Cleared first, so that the change made by giving the default back does not lead
  // configuredDefaultChanged() to take it again, and a second leave() does nothing.
  holding_ = false;
  return {{Action::Kind::set_configured_default, configured_before_}};
}

}  // namespace dspsim
