/*
 * Checks saving and reading settings files against a real file system, since the results depend on
 * file types, owners, permissions and free space. A test builds its situation in a temporary
 * folder of its own, so the tests share no state and can run in any order. It then makes one save
 * or read and compares the returned flag and error text with what is on disk: bytes, mode bits and
 * the folder's entries. The entry lists also reveal temporary files left behind by a save. Cases
 * that need privileges skip where the system refuses them.
 */
#include "settings/settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include "settings/settings_text.h"
#include "tests/support/test_files.h"

namespace {

// Counts the gains up from -16 (index 0 gives -16, index 16 gives 0), so no two values are equal
// and a shifted or swapped value changes the text.
QByteArray sampleText() {
  SettingsGains gains{};
  for (int i = 0; i < kSettingsValueCount; ++i) gains[i] = i - 16;
  return settingsFileText(gains);
}

// Everything in a folder, links, devices, FIFOs and sockets included.
QStringList entriesOf(const QString& folder) {
  // Without QDir::System Qt leaves out FIFOs, sockets, devices and broken links; without
  // QDir::Hidden a dot-named temporary file would go unnoticed. Sorting by name lets the lists be
  // compared directly.
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Uses lstat, so a link reports its own mode and not its target's. The result includes the file
// type bits; 0 means the path could not be examined, which no existing file's mode equals.
mode_t modeOf(const QString& path) {
  struct stat facts {};
  if (lstat(QFile::encodeName(path).constData(), &facts) != 0) return 0;
  return facts.st_mode;
}

TEST(SettingsFile, SaveThenReadGivesTheText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("TEMP.HAL");
  putFile(path, QByteArray(500, 'x'));  // an older, longer file is replaced whole
  // 0640 differs both from the 0644 a new file gets under the common umask 022 and from a private
  // 0600, so the later check can only pass if the mode was carried over.
  ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);

  const SettingsFileWrite saved = writeSettingsFile(path, sampleText());
  ASSERT_TRUE(saved.ok) << saved.error.toStdString();
  EXPECT_EQ(fileBytes(path), sampleText());
  EXPECT_EQ(modeOf(path), S_IFREG | 0640);  // the old file's permissions go on
  EXPECT_EQ(entriesOf(dir.path()), QStringList{"TEMP.HAL"});

  const SettingsFileRead read = readSettingsFile(path);
  ASSERT_TRUE(read.ok) << read.error.toStdString();
  EXPECT_EQ(read.text, sampleText());
  EXPECT_TRUE(read.error.isEmpty());
}

TEST(SettingsFile, ReadRefusesWhatIsNotARegularFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.HAL"));
  // /dev/zero opens without trouble and never reaches an end, so it has to be refused for its
  // type; a missing file and a folder must report the system's own wording.
  const struct {
    QString path;
    QString error;
  } cases[] = {
      {dir.filePath("missing.HAL"), "No such file or directory"},
      {dir.filePath("folder.HAL"), "Is a directory"},
      {"/dev/zero", "Not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const SettingsFileRead read = readSettingsFile(c.path);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, c.error);
    EXPECT_TRUE(read.text.isEmpty());
  }
}

TEST(SettingsFile, ReadRefusesFifoWithoutWriterAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("pipe.HAL");
  const QByteArray nativePath = QFile::encodeName(path);
  ASSERT_EQ(mkfifo(nativePath.constData(), 0600), 0) << std::strerror(errno);

  // std::launch::async forces a separate thread. A deferred call would not start until get(), and
  // the timeout below could not guard it.
  auto pending = std::async(std::launch::async, [&] { return readSettingsFile(path); });
  // Only a guard against hanging the whole run: if the read blocked in
  // open(), a writer releases it and the test fails.
  if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // With O_NONBLOCK this open fails at once if no reader is there, so the guard cannot hang
    // itself. Closing the writer gives a released reader end of file.
    const int writer = open(nativePath.constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    ADD_FAILURE() << "reading a FIFO without a writer blocked";
  }
  const SettingsFileRead read = pending.get();
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, "Not a regular file");
}

TEST(SettingsFile, ReadsOnlyTheFirstMebibyte) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("big.HAL");
  QByteArray bytes;
  bytes.reserve(kSettingsReadLimit + 1000);
  // The pattern repeats every 7 bytes, which does not divide a power of two: losing or repeating a
  // 4096-byte block shifts the digits by one (4096 % 7 = 1) and shows in the comparison.
  for (qint64 i = 0; i < kSettingsReadLimit + 1000; ++i) bytes += char('0' + i % 7);
  putFile(path, bytes);

  const SettingsFileRead read = readSettingsFile(path);
  ASSERT_TRUE(read.ok) << read.error.toStdString();
  // The number is written out here so that a changed kSettingsReadLimit fails the test.
  EXPECT_EQ(read.text.size(), 1024 * 1024);
  EXPECT_EQ(read.text, bytes.first(kSettingsReadLimit));
}

// A link that another user put under the name being saved, in a folder
// others may write to, could point at any file of the saver's: it is not
// followed. Links that only the folder's owner or the saver could have made
// are followed, as the kernel does for sticky folders.
TEST(SettingsFile, SaveFollowsAnotherUsersLinkOnlyWhereNoOtherCouldHaveMadeIt) {
  const uid_t me = geteuid();
  // Only has to differ from the running user; chown takes bare numbers, so no such account need
  // exist.
  constexpr uid_t kOther = 65534;
  // The write bits for group and others decide first: 0775 & 0022 leaves 0020, so a stranger's
  // link is refused, while 0755 & 0022 leaves 0 and it is followed. In a sticky folder the link's
  // owner must be the saver or the folder's owner.
  const struct {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"sticky, everyone writes: another user's link", 01777, me, kOther, false},
      {"sticky, everyone writes: my own link", 01777, me, me, true},
      {"sticky, everyone writes: the folder owner's link", 01777, kOther, kOther, true},
      {"everyone writes: another user's link", 0777, me, kOther, false},
      {"the group writes: another user's link", 0775, me, kOther, false},
      {"only its owner writes: another user's link", 0755, me, kOther, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString victim = dir.filePath("mine.HAL");
    putFile(victim, "my curve");
    const QString shared = dir.filePath("shared");
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    const QByteArray sharedPath = QFile::encodeName(shared);
    // Set by chmod because the umask would trim a mode given at creation, turning 0777 into 0755
    // under umask 022.
    ASSERT_EQ(chmod(sharedPath.constData(), c.folderMode), 0) << std::strerror(errno);
    const QString link = shared + "/now.HAL";
    const QByteArray linkPath = QFile::encodeName(link);
    ASSERT_EQ(symlink(QFile::encodeName(victim).constData(), linkPath.constData()), 0);
    // lchown changes the link itself, where chown would change the victim file. Without privileges
    // the first case already fails here, and the skip leaves the whole test.
    if (lchown(linkPath.constData(), c.linkOwner, c.linkOwner) != 0 ||
        chown(sharedPath.constData(), c.folderOwner, c.folderOwner) != 0) {
      GTEST_SKIP() << "cannot give a link to another user here: " << std::strerror(errno);
    }

    const SettingsFileWrite saved = writeSettingsFile(link, sampleText());
    EXPECT_EQ(saved.ok, c.followed) << saved.error.toStdString();
    EXPECT_EQ(fileBytes(victim), c.followed ? sampleText() : QByteArray("my curve"));
    if (!c.followed) {
      EXPECT_EQ(saved.error,
                "Is another user's link in a folder others may write to; it is not followed");
    }
    // A save that renamed its new file over the link would leave a regular file here, with no link
    // target.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), victim);
    EXPECT_EQ(entriesOf(shared), QStringList{"now.HAL"});
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"mine.HAL", "shared"}));
  }
}

// A save onto a device, a FIFO or a socket would put a regular file in its
// place (as root, /dev/zero became one); it is named and left alone.
TEST(SettingsFile, SaveReplacesNothingButARegularFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Returns a temporary QByteArray, so a constData() pointer taken from it is valid only within
  // the same full expression.
  const auto native = [&](const char* name) { return QFile::encodeName(dir.filePath(name)); };
  ASSERT_EQ(mkfifo(native("fifo.HAL").constData(), 0600), 0) << std::strerror(errno);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed struct and the size less one keep the path terminated; the path must fit in
  // sun_path to be bound under its full name.
  std::strncpy(address.sun_path, native("socket.HAL").constData(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  // Closing the socket does not remove the name that bind made, so the entry stays for the save to
  // meet.
  close(listener);
  ASSERT_EQ(symlink(native("fifo.HAL").constData(), native("link.HAL").constData()), 0);
  // The null device's numbers, under a name of the test's own.
  const bool device = mknod(native("device.HAL").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;

  struct Case {
    const char* name;
    QString error;
  };
  std::vector<Case> cases = {
      {"fifo.HAL", "Is a FIFO, not a regular file"},
      {"socket.HAL", "Is a socket, not a regular file"},
      {"link.HAL", "Leads to " + dir.filePath("fifo.HAL") + ", a FIFO, not a regular file"},
  };
  if (device) cases.push_back({"device.HAL", "Is a character device, not a regular file"});
  // Taken once all the nodes exist, so a removed entry or a stray temporary file shows up
  // afterwards.
  const QStringList before = entriesOf(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    const mode_t mode = modeOf(path);
    const SettingsFileWrite saved = writeSettingsFile(path, sampleText());
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, c.error);
    EXPECT_EQ(modeOf(path), mode);
  }
  // For link.HAL the loop compares only the link's own mode; this checks that its target is still
  // a FIFO.
  EXPECT_EQ(modeOf(dir.filePath("fifo.HAL")) & S_IFMT, S_IFIFO);
  EXPECT_EQ(entriesOf(dir.path()), before);
  // Skipping comes last so that the other kinds have been checked by then.
  if (!device) GTEST_SKIP() << "no device node could be made here; the other kinds were saved onto";
}

TEST(SettingsFile, SaveIntoMissingFolderFails) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("no such folder/TEMP.HAL");
  const SettingsFileWrite saved = writeSettingsFile(path, sampleText());
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(saved.error.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(SettingsFile, SaveOntoFolderNameFails) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("folder.HAL");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.HAL"));
  // Content inside makes it visible if a save cleared the folder away to take its name.
  putFile(dir.filePath("folder.HAL/inside"), "kept");

  const SettingsFileWrite saved = writeSettingsFile(path, sampleText());
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(saved.error.isEmpty());
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(fileBytes(dir.filePath("folder.HAL/inside")), "kept");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"folder.HAL"});
}

TEST(SettingsFile, FailedSaveOnFullDiskKeepsOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray mountPoint = QFile::encodeName(dir.path());
  if (mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  // Declared after dir, so it is destroyed first: the mount must be gone before QTemporaryDir can
  // remove the folder. It also runs when an ASSERT returns early. The path points into mountPoint,
  // which outlives it.
  struct Unmount {
    const char* path;
    ~Unmount() { umount2(path, MNT_DETACH); }
  } unmount{mountPoint.constData()};

  const QString path = dir.filePath("old.HAL");
  const QByteArray oldText = sampleText();
  const SettingsFileWrite first = writeSettingsFile(path, oldText);
  ASSERT_TRUE(first.ok) << first.error.toStdString();

  // Fill what is left of the file system.
  const QByteArray fillerPath = QFile::encodeName(dir.filePath("filler"));
  const int filler = open(fillerPath.constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(filler, 0) << std::strerror(errno);
  const char block[4096] = {};
  while (write(filler, block, sizeof block) > 0) {
  }
  // Kept before close, which may overwrite errno. Only ENOSPC proves the disk is full; any other
  // error would leave the save below untested.
  const int fillError = errno;
  close(filler);
  ASSERT_EQ(fillError, ENOSPC);

  SettingsGains gains;
  // -21 does not occur in sampleText, whose lowest gain is -16, so new text reaching the old file
  // cannot pass for the old text.
  gains.fill(-21);
  const SettingsFileWrite saved = writeSettingsFile(path, settingsFileText(gains));
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(saved.error.isEmpty());
  EXPECT_EQ(fileBytes(path), oldText);
  // No temporary file is left behind either.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{"filler", "old.HAL"}));
}

}  // namespace
