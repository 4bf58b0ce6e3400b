/*
 * Picks the stimulus file to read, preferring the path the program names over the copy located
 * relative to the loaded library.
 */
#include "dspsim/library/installed_stimulus.h"

#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace dspsim {

std::string InstalledStimulusPath() {
#if defined(_WIN32) || !defined(ZV_STIMULUS_FROM_LIBRARY_DIR)
  return {};
#else
  Dl_info info{};
  // Looking up this function's own address yields the module that contains it, not the host
  // program.
  if (dladdr(reinterpret_cast<void*>(&InstalledStimulusPath), &info) == 0 ||
      info.dli_fname == nullptr)
    return {};
  const std::filesystem::path library(info.dli_fname);
  return (library.parent_path() / ZV_STIMULUS_FROM_LIBRARY_DIR).lexically_normal().string();
#endif
}

std::string ChooseStimulusFile(const std::string& named, const std::string& installed) {
  std::error_code error;
  // With neither file present the named path is returned.
  if (std::filesystem::exists(named, error) || installed.empty()) return named;
  return std::filesystem::exists(installed, error) ? installed : named;
}

}  // namespace dspsim
