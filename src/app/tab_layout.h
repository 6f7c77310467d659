#pragma once

#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <string>

#include "app/choice_steps.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace sornela::app {

//! The parts of an operation tab: the page that scrolls, the "Подготовка" frame that holds the
//! steps, and the place of the action buttons, which stays in view.
struct OperationPage {
    QWidget* page;
    QVBoxLayout* layout;
    QVBoxLayout* preparation;
    QVBoxLayout* actions;
};

//! A tab's own scrolling: `tab` gets a scroll area (scroll bars only when needed) over a page
//! of its natural height, then a place for what must stay in view below it. Returns the page's
//! layout and that place.
struct ScrollingTab {
    QScrollArea* scroll;
    QVBoxLayout* page;
    QVBoxLayout* pinned;
};
ScrollingTab make_scrolling_tab(QWidget* tab);

//! The operation page filling a tab: the description frame (text beside the logo) and the empty
//! "Подготовка" frame, scrolling on their own; the action buttons below them, in view.
OperationPage make_tab_page(QWidget* tab, const QString& description);
//! A framed box of the description and logo kind, with an optional caption.
QGroupBox* description_frame(const QString& text, const QString& caption = QString());
//! A numbered step button, "Arial Bold" 14.
QPushButton* step_button(const QString& text);
//! The tab's action button, "Arial Bold" 20.
QPushButton* action_button(const QString& text);
//! An entry field `characters` wide with its explaining label above it.
QLineEdit* labelled_entry(QBoxLayout* layout, const QString& label, const QString& initial,
                          int characters = 30);

//! A check button of an option, "No" until ticked.
QCheckBox* check_option(QBoxLayout* layout, const QString& text);

//! A selection slot as the operations take it: nothing while never chosen.
std::optional<std::string> slot_path(const PathSlot& slot);

//! A numbered step button that opens the dialog of its choice and keeps the path in `slot` (a
//! member of `owner`, the tab), with the chosen path shown beside it. `may_choose`, when given,
//! decides before each dialog or drop whether the step can be chosen now.
QPushButton* add_choice_step(QWidget* owner, QBoxLayout* layout, const QString& caption,
                             Choice choice, PathSlot& slot, std::function<bool()> may_choose = {});
//! A framed radio group: ids 0, 1, 2… in button order, the first one checked.
QButtonGroup* add_radio_group(QWidget* owner, QBoxLayout* layout, const QString& title,
                              const QStringList& captions);
//! The tab's action button below the page, running `act` when pressed.
QPushButton* add_action(QWidget* owner, const OperationPage& page, const QString& text,
                        const std::function<void()>& act);

}  // namespace sornela::app
