#pragma once

#include <string>

namespace dspsim {

// The installed copy of the stimulus file, found relative to the folder this
// library was loaded from; empty where that folder cannot be told.
std::string InstalledStimulusPath();

// The file the library measures with: the one the program names (its working
// directory's), or the installed copy when the named file does not exist.
std::string ChooseStimulusFile(const std::string& named, const std::string& installed);

}  // namespace dspsim
