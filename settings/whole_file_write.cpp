#include "settings/whole_file_write.h"

#ifdef _WIN32

#include <QSaveFile>

// Windows offers no other user's link and no device under a name a file
// dialog gives: QSaveFile does the job there.
QString writeWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  // commit() does not reliably report a failed flush of its own, hence the
  // explicit one first.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString();
  return {};
}

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>

namespace {

// The system's reason for an errno value, as QFile words it.
QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A file or folder descriptor, closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // Closes now, for the error of a write that the system delayed.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// The kernel gives up after 40 links in a row; so does a save.
constexpr int kMostLinks = 40;

bool followsLink(uid_t linkOwner, const struct stat& folder, uid_t follower) {
  const bool othersMayWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return !othersMayWrite || linkOwner == follower || linkOwner == folder.st_uid;
}

QString kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a directory");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  return QStringLiteral("something else");
}

// What was found instead of a file to replace: at the path itself, or at
// `reached` at the end of its links.
QString refusal(const QString& what, const std::string& reached, int links) {
  if (links == 0) return QStringLiteral("Is %1").arg(what);
  return QStringLiteral("Leads to %1, %2").arg(QFile::decodeName(reached.c_str()), what);
}

struct Place {
  std::string folder;
  std::string name;
};

Place placeOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The target of the link `name` in `folder`, as a path from where the
// program runs; empty with errno set when it cannot be read.
std::string linkTarget(int folder, const Place& place) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlinkat(folder, place.name.c_str(), target.data(), target.size());
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) == target.size()) {
    errno = ENAMETOOLONG;
    return {};
  }
  target.resize(static_cast<std::size_t>(length));
  return target.starts_with('/') ? target : place.folder + "/" + target;
}

// A name for the file written aside, beside the target, that nothing has.
std::string asideName(const std::string& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string aside = "." + name + ".";
  for (int i = 0; i < 6; ++i) aside += kLetters[random() % (sizeof kLetters - 1)];
  return aside;
}

// Writes `bytes` to a new file in `folder` and renames it to `name`; `old`
// is the regular file there, if any, whose permissions the new one takes.
QString writeAside(int folder, const std::string& name, const struct stat* old,
                   const QByteArray& bytes) {
  std::string aside;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    aside = asideName(name);
    fd =
        ::openat(folder, aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return reason(errno);
  }
  if (fd < 0) return reason(EEXIST);
  Descriptor file(fd);
  const auto failed = [&](int error) {
    ::unlinkat(folder, aside.c_str(), 0);
    return reason(error);
  };

  if (old != nullptr && ::fchmod(fd, old->st_mode & 07777) != 0) return failed(errno);
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t written =
        ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return failed(errno);
    done += written;
  }
  // On the disk before the rename: after a crash the name holds the old
  // file or the whole new one, never an empty one.
  if (::fdatasync(fd) != 0) return failed(errno);
  if (file.close() != 0) return failed(errno);
  if (::renameat(folder, aside.c_str(), folder, name.c_str()) != 0) return failed(errno);
  return {};
}

}  // namespace

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
  std::string current = QFile::encodeName(path).toStdString();
  for (int links = 0;; ++links) {
    if (links > kMostLinks) return reason(ELOOP);
    const Place place = placeOf(current);
    if (place.name.empty()) return reason(EISDIR);
    // Every step from here goes through the folder opened once, so the
    // name looked at is the name replaced. Links on the way to the folder
    // are the kernel's to judge (fs.protected_symlinks).
    const Descriptor folder(::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return reason(errno);
    struct stat there {};
    if (::fstatat(folder.get(), place.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return writeAside(folder.get(), place.name, nullptr, bytes);
      return reason(errno);
    }
    if (S_ISREG(there.st_mode)) return writeAside(folder.get(), place.name, &there, bytes);
    if (!S_ISLNK(there.st_mode))
      return refusal(kindOf(there.st_mode) + QStringLiteral(", not a regular file"), current,
                     links);

    struct stat folderFacts {};
    if (::fstat(folder.get(), &folderFacts) != 0) return reason(errno);
    if (!followsLink(there.st_uid, folderFacts, ::geteuid()))
      return refusal(QStringLiteral("another user's link in a folder others may write to; "
                                    "it is not followed"),
                     current, links);
    current = linkTarget(folder.get(), place);
    if (current.empty()) return reason(errno);
  }
}

#endif
