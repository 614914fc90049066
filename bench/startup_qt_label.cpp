// The toolkit's own floor for bench_startup: a Qt window with one label, built, shown once
// painted, and left, the same way as bench_startup_window leaves.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {

class CloseWhenPainted : public QObject {
  public:
    explicit CloseWhenPainted(QWidget* window) : window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !closing_) {
            closing_ = true;
            QTimer::singleShot(0, window_, [this] { window_->close(); });
        }
        return false;
    }

  private:
    QWidget* window_;
    bool closing_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Tarvo Studio"));
    CloseWhenPainted closer(&label);
    label.installEventFilter(&closer);
    label.show();
    return QApplication::exec();
}
