#pragma once
// Helpers of the window tests: real widgets on the offscreen platform, a modal
// dialog answered from inside its own event loop, and waiting for real scans.
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/platform_test_support.h"

namespace nrv::ui::testing {

using platform::testing::TTempDir;

// Runs `act` with the first modal widget that opens. The check repeats from
// the event loop, so it runs inside the dialog's own loop.
inline void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

// Clicks the dialog's button with this 1-based number.
inline void ClickDialogButton(QWidget* dialog, int number) {
  auto* b = dialog->findChild<QPushButton*>(QString("btnDialog%1").arg(number));
  ASSERT_NE(b, nullptr) << "no button " << number;
  b->click();
}

// Lets the event loop run until `done` holds. The deadline only keeps a broken
// build from hanging forever; nothing is measured.
inline bool ProcessUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace nrv::ui::testing
