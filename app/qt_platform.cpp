#include "app/qt_platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QThread>

#include "app/locale_bytes.h"
#include "app/report_box.h"
#include "app/shell_text.h"
#include "platform/remembered_choices.h"

#ifdef _WIN32
#include <windows.h>

#include <array>
#include <vector>
#else
#include <dlfcn.h>
#include <link.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cstddef>
#include <filesystem>
#include <system_error>
#include <vector>
#endif

QtPlatform::QtPlatform(QString applicationTitle, QString dspLibraryFileName)
    : applicationTitle_(std::move(applicationTitle)),
      dspLibraryFileName_(std::move(dspLibraryFileName)) {
#ifdef __linux__
  // The waits between library calls are timed sleeps of the GUI thread, which
  // creates the platform. The kernel lets such a sleep run late by up to the
  // thread's timer slack, 50 us by default, twice in every programming; a
  // slack of 1 ns keeps each wait as close to its 20 ms as the scheduler can.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

#ifndef _WIN32
namespace {

// Loads `name` from the folders the loader searched when it bound the
// program's libraries: LD_LIBRARY_PATH, the program's RUNPATH with $ORIGIN
// expanded, the system's folders; then by the system's own search. A plain
// dlopen would search the RUNPATH of its caller, which is not the program
// when a sanitizer runtime intercepts dlopen.
void* loadFromProgramSearchPath(const QByteArray& name) {
  void* program = dlopen(nullptr, RTLD_NOW);
  Dl_serinfo size{};
  if (program && dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
    std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i) {
        const QByteArray path = QByteArray(info->dls_serpath[i].dls_name) + '/' + name;
        if (void* library = dlopen(path.constData(), RTLD_NOW)) return library;
      }
    }
  }
  return dlopen(name.constData(), RTLD_NOW);
}

}  // namespace
#endif

bool QtPlatform::loadDspLibrary() {
  // dlopen of an empty name would hand back the program itself.
  if (dspLibraryFileName_.isEmpty()) return false;
    // The handle is kept for the life of the process.
#ifdef _WIN32
  return LoadLibraryW(reinterpret_cast<const wchar_t*>(dspLibraryFileName_.utf16())) != nullptr;
#else
  return loadFromProgramSearchPath(QFile::encodeName(dspLibraryFileName_)) != nullptr;
#endif
}

#ifdef _WIN32
QString QtPlatform::currentDirectory() {
  // The program has always read at most MAX_PATH characters of it.
  std::array<wchar_t, MAX_PATH + 1> folder{};
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length >= folder.size()) return {};
  return QString::fromWCharArray(folder.data(), static_cast<qsizetype>(length));
}

// The system's ANSI code page, converted by the system itself: a folder
// named in the user's code page reaches the library as the bytes any other
// Windows program would hand it, and characters the code page lacks become
// the system's own replacement.
QByteArray QtPlatform::toLocal8Bit(const QString& text) {
  if (text.isEmpty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_ACP, 0, wide, size, nullptr, 0, nullptr, nullptr);
  QByteArray bytes(length, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

QString QtPlatform::fromLocal8Bit(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, bytes.constData(), size, nullptr, 0);
  std::vector<wchar_t> wide(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_ACP, 0, bytes.constData(), size, wide.data(), length);
  return QString::fromWCharArray(wide.data(), length);
}
#else
// The folder's name as the system gave it, decoded so that toLocal8Bit gives
// back the same bytes: the library is handed the path that exists.
QString QtPlatform::currentDirectory() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return QDir::currentPath();
  return fromLocaleBytes(QByteArrayView(folder.native()), UndecodableBytes::Escape);
}

QByteArray QtPlatform::toLocal8Bit(const QString& text) { return toLocaleBytes(text); }

QString QtPlatform::fromLocal8Bit(const QByteArray& bytes) {
  return fromLocaleBytes(bytes, UndecodableBytes::Replace);
}
#endif

#ifdef _WIN32
void QtPlatform::sleep(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

QTime QtPlatform::localTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return QTime(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

// The separator of the user's regional settings, read at every programming
// as the system keeps it: a change in the settings shows at the next one.
QString QtPlatform::timeSeparator() {
  std::array<wchar_t, 8> separator{};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, separator.data(),
                                    static_cast<int>(separator.size()));
  if (length <= 1) return {};
  return QString::fromWCharArray(separator.data(), length - 1);
}
#else
void QtPlatform::sleep(int milliseconds) {
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QTime QtPlatform::localTime() { return QTime::currentTime(); }

QString QtPlatform::timeSeparator() {
  // The locale is read from the environment once, when Qt starts, so its time
  // format cannot change while the program runs; worked out at the first
  // programming, it is kept for every later one.
  if (timeSeparator_.isEmpty())
    timeSeparator_ = timeSeparatorOf(QLocale::system().timeFormat(QLocale::LongFormat));
  return timeSeparator_;
}
#endif

void QtPlatform::messageBox(const QString& text, TextPitch pitch) {
  // Fixed-pitch texts are the reports' tables, which a message box would wrap.
  if (pitch == TextPitch::Fixed) {
    ReportBox box(applicationTitle_, text, QApplication::activeWindow());
    box.exec();
    return;
  }
#ifdef _WIN32
  // The system's own box, owned by the window in front so that it is modal
  // to it; it turns the CR between lines into line breaks itself.
  QWidget* owner = QApplication::activeWindow();
  MessageBoxW(owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr,
              reinterpret_cast<const wchar_t*>(text.utf16()),
              reinterpret_cast<const wchar_t*>(applicationTitle_.utf16()), MB_OK);
#else
  QMessageBox box(QMessageBox::NoIcon, applicationTitle_, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
#endif
}

void QtPlatform::showBusy(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

namespace {

QString chooseFile(QFileDialog::AcceptMode mode, const Platform::FileDialogSetup& setup) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(mode);
  dialog.setFileMode(QFileDialog::AnyFile);
#ifdef _WIN32
  // The system's dialog shows the filter's one entry as it stands ("*.HAL").
  dialog.setNameFilter(setup.filter);
#else
  dialog.setNameFilter(setup.filter + QStringLiteral(" (") + setup.filter + QStringLiteral(")"));
#endif
  dialog.setDefaultSuffix(setup.defaultSuffix);
  dialog.setDirectory(QDir::current());
  dialog.selectFile(setup.fileName);
  // Replacing an existing file asks nothing, as the settings commands expect.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

QString QtPlatform::openFileName(const FileDialogSetup& setup) {
  return chooseFile(QFileDialog::AcceptOpen, setup);
}

QString QtPlatform::saveFileName(const FileDialogSetup& setup) {
  return chooseFile(QFileDialog::AcceptSave, setup);
}

namespace {

const QString kKeepGainsKey = QStringLiteral("start/keepDspGains");

}  // namespace

bool QtPlatform::keepsDspGainsAtStart() {
  return rememberedChoices().value(kKeepGainsKey, false).toBool();
}

void QtPlatform::setKeepsDspGainsAtStart(bool keep) {
  rememberedChoices().setValue(kKeepGainsKey, keep);
}
