#include <QApplication>
#include <QIcon>

#include "app/audio_anc.h"
#include "app/close_on_signal.h"
#include "app/qt_platform.h"
#include "app/shell_text.h"
#include "dsp/linked_dsp_library.h"

namespace {

// A test build may ask the explicit load for another file name, to see the
// program start when that load fails while the linked library is present.
#ifdef ZV_DSP_LIBRARY_FILE_NAME
constexpr const char* kDspLibraryFileName = ZV_DSP_LIBRARY_FILE_NAME;
#else
constexpr const char* kDspLibraryFileName = QtPlatform::kDspLibraryFileName;
#endif

// One id names the launcher, the icons and the AppStream metadata.
constexpr const char* kApplicationId = "com.coravel.zirovivizur";

QIcon applicationIcon() {
  QIcon icon;
  for (const char* size : {"32", "48", "64", "128"})
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(size)));
  return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The menu belongs inside the window, above the client area, as designed;
  // a desktop's global menu bar would take it out (and asking the session
  // bus for one costs start-up time).
  QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
  QApplication::setWindowIcon(applicationIcon());
  QtPlatform platform(applicationTitle(QString::fromLocal8Bit(argv[0])),
                      QString::fromLatin1(kDspLibraryFileName));
  LinkedDspLibrary dsp;
  TAudioANC AudioANC(platform, dsp);
  // SIGTERM, SIGINT, SIGHUP and the end of the desktop session close the
  // window like "Exit" does, so the DSP library is always closed.
  CloseOnSignal closeOnSignal([&AudioANC] { AudioANC.requestClose(); });
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &AudioANC,
                   [&AudioANC] { AudioANC.close(); });
  AudioANC.show();
  return application.exec();
}
