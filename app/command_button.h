#pragma once

#include <QPushButton>

// A push button that Enter clicks as Space does, while it has the keyboard
// focus: operators who work with the keyboard rely on it. The window still
// has no default button, so Enter anywhere else (a slider, a check box)
// clicks nothing.
class CommandButton final : public QPushButton {
 public:
  CommandButton(const QString& text, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
