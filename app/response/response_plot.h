#pragma once

#include <QWidget>
#include <optional>

#include "response/frequency_response.h"

// The painted plot of the frequency response. Pointing at it puts a cursor
// on the nearest measured frequency and tells the window which one.
class ResponsePlot final : public QWidget {
  Q_OBJECT

 public:
  explicit ResponsePlot(QWidget* parent);

  void setResponse(const response::FrequencyResponse& response);
  const response::FrequencyResponse& frequencyResponse() const { return response_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The frequency under the pointer, snapped to the nearest measured one;
  // cleared when the pointer leaves.
  void pointed(double hz);
  void pointerLeft();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  response::FrequencyResponse response_;
  std::optional<double> cursorHz_;
};
