/*
 * Runs readSettingsFile and writeSettingsFile on real files in a temporary folder made by each
 * test. Both return a result with an ok flag and an error text, and the tests check these together
 * with what is left on disk. Reading is tried on missing paths, folders, devices, FIFOs and an
 * oversized file. Saving is tried over an older file, into places that cannot take a file and on a
 * full file system, where the old contents must survive.
 */
#include "settings/settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#include "settings/settings_text.h"
#include "tests/support/test_files.h"

namespace {

// The gains run from -16 to 15, so no two lines are alike and a lost or swapped line changes the
// comparison.
QByteArray sampleText() {
  SettingsGains gains{};
  for (int i = 0; i < kSettingsValueCount; ++i) gains[i] = i - 16;
  return settingsFileText(gains);
}

TEST(SettingsFile, SaveThenReadGivesTheText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("TEMP.HAL");
  putFile(path, QByteArray(500, 'x'));  // an older, longer file is replaced whole

  const SettingsFileWrite saved = writeSettingsFile(path, sampleText());
  ASSERT_TRUE(saved.ok) << saved.error.toStdString();
  EXPECT_EQ(fileBytes(path), sampleText());

  const SettingsFileRead read = readSettingsFile(path);
  ASSERT_TRUE(read.ok) << read.error.toStdString();
  EXPECT_EQ(read.text, sampleText());
  EXPECT_TRUE(read.error.isEmpty());
}

// The first two messages are the system's own texts for ENOENT and EISDIR. The device opens
// without an error, so it has to be refused by its file type.
TEST(SettingsFile, ReadRefusesWhatIsNotARegularFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.HAL"));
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

  // The read runs in its own thread so that this one can time out. The lambda holds path by
  // reference, which works because get() below waits for the thread before path goes away.
  auto pending = std::async(std::launch::async, [&] { return readSettingsFile(path); });
  // Only a guard against hanging the whole run: if the read blocked in
  // open(), a writer releases it and the test fails.
  if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // With O_NONBLOCK this open cannot block in turn: it fails at once if no reader is there. If
    // the reader is waiting in open(), it is let through, and get() can return.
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
  // The pattern repeats after 7 bytes, which does not divide a power of two, so a block read twice
  // or skipped would shift the digits and show.
  for (qint64 i = 0; i < kSettingsReadLimit + 1000; ++i) bytes += char('0' + i % 7);
  putFile(path, bytes);

  const SettingsFileRead read = readSettingsFile(path);
  ASSERT_TRUE(read.ok) << read.error.toStdString();
  // The size is written out here, so changing the constant alone makes the test fail. Cutting the
  // file short still counts as a successful read.
  EXPECT_EQ(read.text.size(), 1024 * 1024);
  EXPECT_EQ(read.text, bytes.first(kSettingsReadLimit));
}

// Saving must not create the missing folder.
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
  // The folder is not empty, so the test also notices if its contents are touched.
  putFile(dir.filePath("folder.HAL/inside"), "kept");

  const SettingsFileWrite saved = writeSettingsFile(path, sampleText());
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(saved.error.isEmpty());
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(fileBytes(dir.filePath("folder.HAL/inside")), "kept");
  // Hidden entries are listed too, because a temporary file left by the failed save could have a
  // name starting with a dot.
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
  // Declared after dir and mountPoint, so it is destroyed before them: the path is still valid,
  // and the mount is gone when QTemporaryDir removes the folder. As a destructor it also runs when
  // an ASSERT leaves the test early. MNT_DETACH detaches the mount even if it is still in use.
  struct Unmount {
    const char* path;
    ~Unmount() { umount2(path, MNT_DETACH); }
  } unmount{mountPoint.constData()};

  const QString path = dir.filePath("old.HAL");
  const QByteArray oldText = sampleText();
  // The old file has to be saved while there is still room.
  const SettingsFileWrite first = writeSettingsFile(path, oldText);
  ASSERT_TRUE(first.ok) << first.error.toStdString();

  // Fill what is left of the file system.
  const QByteArray fillerPath = QFile::encodeName(dir.filePath("filler"));
  const int filler = open(fillerPath.constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(filler, 0) << std::strerror(errno);
  const char block[4096] = {};
  // A short write counts as progress, so the loop goes on until a write stores nothing.
  while (write(filler, block, sizeof block) > 0) {
  }
  // Kept before close(), which may change errno.
  const int fillError = errno;
  close(filler);
  ASSERT_EQ(fillError, ENOSPC);

  // 32 times -21 gives 160 bytes that differ from the old text, so a file overwritten in place
  // could not pass for the old one.
  SettingsGains gains;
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
