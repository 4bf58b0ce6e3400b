/*
 * Creates the window's widgets as children of the given parent, which deletes them through Qt's
 * ownership; with a null parent the caller has to. Colours are set on the widget's own palette, so
 * other widgets keep theirs. The aqua panel is an ordinary panel with a different background.
 */
#include "app/window_parts.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/command_button.h"

namespace {
const QColor kAqua{0, 255, 255};
}  // namespace

QFrame* makePanel(QWidget* parent, const QRect& geometry) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  panel->setGeometry(geometry);
  return panel;
}

QFrame* makeFramePanel(QWidget* parent, const QRect& geometry) {
  QFrame* panel = makePanel(parent, geometry);
  // A plain child widget does not paint its Window colour by itself; without this the aqua set
  // below would not show.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, kAqua);
  panel->setPalette(palette);
  return panel;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QPoint& place, const QFont& font,
                  const QColor& colour) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  // palette() returns a const reference, so a copy is changed and handed back.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->move(place);
  // Comes after setFont, because the size hint is computed from the font in use.
  label->adjustSize();
  return label;
}

QPushButton* makeButton(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* button = new CommandButton(text, parent);
  button->setGeometry(geometry);
  return button;
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(geometry);
  // A check box on a frame panel covers it with the window's face, so that
  // only the frame around it shows the panel's colour.
  box->setAutoFillBackground(true);
  return box;
}
