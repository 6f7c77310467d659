#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/operation_runner.h"

namespace sornela::app {

//! Keeps the boxes the window would show: "error: text", "info: text", "warning: text"; a success
//! box is kept as an information box, its folder apart.
class RecordingPresenter : public MessagePresenter {
  public:
    void present(BoxKind kind, const QString& title, const QString& text) override {
        const char* names[] = {"error", "info", "warning"};
        boxes.push_back(std::string(names[static_cast<int>(kind)]) + ": " + text.toStdString());
        titles.push_back(title.toStdString());
        if (on_box) on_box();
    }
    void present_success(const QString& title, const QString& text,
                         const QString& folder) override {
        success_folders.push_back(folder.toStdString());
        present(BoxKind::Information, title, text);
    }

    std::vector<std::string> boxes;
    std::vector<std::string> titles;
    std::vector<std::string> success_folders;
    //! Called while each box is shown (the operation waits meanwhile).
    std::function<void()> on_box;
};

//! Waits (at most half a minute) until the runner's operation has ended.
inline void wait_until_idle(OperationRunner& runner) {
    QElapsedTimer timer;
    timer.start();
    while (runner.running() && timer.elapsed() < 30000) QTest::qWait(10);
    ASSERT_FALSE(runner.running());
}

}  // namespace sornela::app
