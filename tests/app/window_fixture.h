#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <memory>

#include "app/audio_anc.h"
#include "tests/support/fake_platform.h"
#include "tests/support/recording_dsp_library.h"

// The window on the fake platform and the recording library (or a library
// the test brings), shown and active: how every window test starts it.
struct WindowFixture {
  CallLog log;
  RecordingDspLibrary dsp{log};
  FakePlatform platform{log};
  std::unique_ptr<TAudioANC> window;

  // Shows the window and makes it active, so that the keyboard focus is
  // real; false when either fails. A window already open is closed first,
  // as when the program is started anew.
  bool start() { return start(dsp); }
  bool start(DspLibrary& library) {
    window.reset();
    window = std::make_unique<TAudioANC>(platform, library);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return false;
    QApplication::setActiveWindow(window.get());
    return QTest::qWaitForWindowActive(window.get());
  }

  int programmings() const { return ::programmings(log); }

  // A control as an operator names it: a button's caption, or the
  // accessible name of a slider ("Left band 1, 750 Hz").
  QWidget* control(const QString& name) const {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      const auto* button = qobject_cast<const QAbstractButton*>(widget);
      if ((button ? button->text() : widget->accessibleName()) == name) return widget;
    }
    return nullptr;
  }
};
