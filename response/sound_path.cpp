/*
 * Words a SoundPath as one line: the states with the board out of the path return at once, the
 * others build a text that the bypass and limiting marks are added to.
 */
#include "response/sound_path.h"

namespace response {

QString soundPathText(const SoundPath& path) {
  QString text;
  // There is no default case: a new State without a case here would leave the text empty but for
  // the marks.
  switch (path.state) {
    case SoundPath::State::in_process:
      return QStringLiteral(
          "In-process DSP: no sound passes through it (start the board: see README, Live audio)");
    case SoundPath::State::no_sound_server:
      return QStringLiteral("Board: not in the path, there is no sound server to play through");
    case SoundPath::State::not_linked:
      return path.output.isEmpty()
                 ? QStringLiteral("Board: not in the path, there is no output to play to")
                 : QStringLiteral("Board: not in the path, not linked to %1 (yet)")
                       .arg(path.output);
    case SoundPath::State::nothing_plays:
      text = QStringLiteral("Board: in the path to %1, nothing plays").arg(path.output);
      break;
    case SoundPath::State::no_sound:
      text = QStringLiteral("Board: linked to %1, but the sound server does not run it")
                 .arg(path.output);
      break;
    case SoundPath::State::in_path:
      text = QStringLiteral("Board: playing to %1, in the path").arg(path.output);
      break;
  }
  // Both marks can appear, in this order: "Board: playing to Speakers, in the path (bypassed)
  // (limiting)".
  if (path.bypassed) text += QStringLiteral(" (bypassed)");
  if (path.limiting) text += QStringLiteral(" (limiting)");
  return text;
}

}  // namespace response
