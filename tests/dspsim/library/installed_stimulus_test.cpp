/*
 * Checks the choice between a stimulus file named by the caller and an installed copy: an existing
 * named file wins, then an existing installed copy, then the name as given. The tests rely on a
 * TempFile existing on disk only once it has been written, so an unwritten one serves as the
 * missing file.
 */
#include "dspsim/library/installed_stimulus.h"

#include <gtest/gtest.h>

#include "tests/dspsim/temp_file.h"

namespace {

TEST(DspsimInstalledStimulus, NamedFileWinsWhenItExists) {
  TempFile named;
  TempFile installed;
  named.write("0.5\n");
  installed.write("1\n");
  EXPECT_EQ(dspsim::ChooseStimulusFile(named.path().string(), installed.path().string()),
            named.path().string());
}

TEST(DspsimInstalledStimulus, InstalledCopyStandsInForAMissingFile) {
  TempFile missing;
  TempFile installed;
  installed.write("1\n");
  EXPECT_EQ(dspsim::ChooseStimulusFile(missing.path().string(), installed.path().string()),
            installed.path().string());
}

TEST(DspsimInstalledStimulus, NamedFileKeptWhenNeitherExists) {
  TempFile missing;
  TempFile alsoMissing;
  EXPECT_EQ(dspsim::ChooseStimulusFile(missing.path().string(), alsoMissing.path().string()),
            missing.path().string());
  EXPECT_EQ(dspsim::ChooseStimulusFile(missing.path().string(), ""), missing.path().string());
}

#if defined(_WIN32)
// Windows has no installed copy: the installer puts the data file in the
// program's working folder, the one the program names.
TEST(DspsimInstalledStimulus, NoInstalledCopyOnWindows) {
  EXPECT_EQ(dspsim::InstalledStimulusPath(), "");
}
#else
TEST(DspsimInstalledStimulus, InstalledPathLiesBesideThisBinarysShareFolder) {
  const std::string path = dspsim::InstalledStimulusPath();
  // Only the tail of the path is compared, because what precedes it depends on where the binary
  // lies.
  EXPECT_NE(path.find("share/zirovivizur/Sample100_Wavelet.OUT"), std::string::npos) << path;
}
#endif

}  // namespace
