#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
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

// Lets posted layout requests and resizes settle.
inline void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

//! Brings the window's tab of that type to the front and lets the layout settle.
template <typename Tab>
Tab* open_tab(MainWindow& window) {
    Tab* tab = tab_of<Tab>(window);
    window.notebook()->setCurrentWidget(tab);
    settle();
    return tab;
}

//! Shows the window at that size and lets the layout settle.
inline void show_at(MainWindow& window, int width, int height) {
    window.resize(width, height);
    window.show();
    settle();
}

// True when every pixel of the widget is on screen: inside each of its ancestors up to the window
// (a scroll area's viewport clips what lies beyond it).
inline bool fully_shown(const QWidget* widget) {
    if (!widget->isVisible()) return false;
    for (const QWidget* ancestor = widget->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        const QRect area(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
        if (!ancestor->rect().contains(area)) return false;
        if (ancestor->isWindow()) break;
    }
    return true;
}

//! The push button of the tab with that caption; nullptr when it has none.
inline QPushButton* button_captioned(QWidget* tab, const QString& caption) {
    for (QPushButton* button : tab->findChildren<QPushButton*>())
        if (button->text() == caption) return button;
    return nullptr;
}

}  // namespace sornela::app
