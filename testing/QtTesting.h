#pragma once

// Helpers for tests of Qt widgets, run headless (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace Myrel::Testing {

// The one QApplication of a test program, made on first use and kept to the end of the process,
// so that it outlives every widget a test makes.
inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "myrel-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// Shows `window` and makes it the active window, so that focus moves as it does for a user.
inline bool ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  return QTest::qWaitForWindowActive(&window);
}

// Calls `act` with the next modal window (a dialog or message box) as soon as it is open: code
// that opens one waits in it until `act` closes it. The timer gives up after `giveUpMs`.
inline void WhenModal(std::function<void(QWidget& modal)> act, int giveUpMs = 5000) {
  auto* timer = new QTimer(&TestApplication());
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, waited, act = std::move(act), giveUpMs] {
    *waited += 10;
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(*modal);
    } else if (*waited > giveUpMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
}

}  // namespace Myrel::Testing
