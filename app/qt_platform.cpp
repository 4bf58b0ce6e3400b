#include "app/qt_platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QThread>

#include "app/shell_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef _WIN32
const QString QtPlatform::kDspLibraryFileName = QStringLiteral("RUDEVOVED.dll");
#else
const QString QtPlatform::kDspLibraryFileName = QStringLiteral("libRUDEVOVED.so");
#endif

QtPlatform::QtPlatform(QString applicationTitle, QString dspLibraryFileName)
    : applicationTitle_(std::move(applicationTitle)),
      dspLibraryFileName_(std::move(dspLibraryFileName)) {}

bool QtPlatform::loadDspLibrary() {
  // Called from the program itself, so the program's own RUNPATH is searched,
  // as it was when the loader bound the library; the handle is kept for the
  // life of the process.
#ifdef _WIN32
  return LoadLibraryW(reinterpret_cast<const wchar_t*>(dspLibraryFileName_.utf16())) != nullptr;
#else
  return dlopen(QFile::encodeName(dspLibraryFileName_).constData(), RTLD_NOW) != nullptr;
#endif
}

QString QtPlatform::currentDirectory() { return QDir::toNativeSeparators(QDir::currentPath()); }

QByteArray QtPlatform::toLocal8Bit(const QString& text) { return text.toLocal8Bit(); }

QString QtPlatform::fromLocal8Bit(const QByteArray& bytes) { return QString::fromLocal8Bit(bytes); }

void QtPlatform::sleep(int milliseconds) {
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QTime QtPlatform::localTime() { return QTime::currentTime(); }

QString QtPlatform::timeSeparator() {
  return timeSeparatorOf(QLocale::system().timeFormat(QLocale::LongFormat));
}

void QtPlatform::messageBox(const QString& text, TextPitch pitch) {
  QMessageBox box(QMessageBox::NoIcon, applicationTitle_, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  if (pitch == TextPitch::Fixed) box.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  box.exec();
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
  dialog.setNameFilter(setup.filter + QStringLiteral(" (") + setup.filter + QStringLiteral(")"));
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
