/*
 * Each call is logged before it takes effect, and file dialogs use up their scripted answers from
 * the front.
 */
#include "tests/support/fake_platform.h"

bool FakePlatform::loadDspLibrary() {
  log_.add("LoadLibrary");
  return dspLibraryLoads;
}

void FakePlatform::sleep(int milliseconds) {
  log_.add("Sleep " + std::to_string(milliseconds));
  // Time moves after logging, so "Sleep 20" at time 0 is stamped 0 and the next call 20.
  log_.now += milliseconds;
}

void FakePlatform::messageBox(const QString& text, TextPitch pitch) {
  log_.add("MessageBox");
  boxes.push_back({text, pitch});
  if (whileBoxIsOpen) whileBoxIsOpen(text);
}

QString FakePlatform::openFileName(const FileDialogSetup& setup) {
  log_.add("OpenDialog");
  dialogSetups.push_back(setup);
  return openPaths.isEmpty() ? QString() : openPaths.takeFirst();
}

QString FakePlatform::saveFileName(const FileDialogSetup& setup) {
  log_.add("SaveDialog");
  dialogSetups.push_back(setup);
  return savePaths.isEmpty() ? QString() : savePaths.takeFirst();
}
