#pragma once

#include <QObject>
#include <functional>

class QEvent;
class QWidget;

namespace tarvo::bench {

// Closes `window` once its first paint has been handed to the screen, so that a start-up
// benchmark's process builds, shows and leaves. `step`, when given, hears "first paint of
// the window" as the paint begins and "first paint done" just before the window closes.
class CloseWhenPainted : public QObject {
  public:
    using Step = std::function<void(const char*)>;
    explicit CloseWhenPainted(QWidget* window, Step step = {});

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    Step step_;
    bool closing_ = false;
};

}  // namespace tarvo::bench
