#pragma once

#include <QAbstractButton>
#include <QString>
#include <QTabWidget>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/recording_presenter.h"

namespace sornela::app {

//! The window's tab of that type; nullptr when it has none.
template <class Tab>
Tab* tab_of(MainWindow& window) {
    for (int i = 0; i < window.notebook()->count(); ++i)
        if (auto* tab = qobject_cast<Tab*>(window.notebook()->widget(i))) return tab;
    return nullptr;
}

//! The window's tab with that caption; nullptr when it has none.
inline QWidget* tab_captioned(MainWindow& window, const QString& caption) {
    for (int i = 0; i < window.notebook()->count(); ++i)
        if (window.notebook()->tabText(i) == caption) return window.notebook()->widget(i);
    return nullptr;
}

//! The caption of one of the window's tabs.
inline std::string caption_of(MainWindow& window, QWidget* tab) {
    return window.notebook()->tabText(window.notebook()->indexOf(tab)).toStdString();
}

//! Every box shown so far, once the run started by pressing the button has ended.
inline std::vector<std::string> boxes_after_press(MainWindow& window, RecordingPresenter& presenter,
                                                  QAbstractButton* button) {
    button->click();
    wait_until_idle(window.runner());
    return presenter.boxes;
}

}  // namespace sornela::app
