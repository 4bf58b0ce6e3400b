#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The window's controls as the layout places them: fixed geometry, the
// window's font unless one is given.

// A panel with a raised one-pixel bevel and no caption.
QFrame* makePanel(QWidget* parent, const QRect& geometry);
// A panel painted aqua; it lies behind a control and frames it.
QFrame* makeFramePanel(QWidget* parent, const QRect& geometry);
// A label sized to its text.
QLabel* makeLabel(QWidget* parent, const QString& text, const QPoint& place, const QFont& font,
                  const QColor& colour);
// A button that never becomes the window's default button; Enter clicks it
// while it has the focus.
QPushButton* makeButton(QWidget* parent, const QString& text, const QRect& geometry);
// A check box that paints the window's face behind its mark and caption.
QCheckBox* makeCheckBox(QWidget* parent, const QString& text, const QRect& geometry);
