#pragma once

#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace sornela::app {

//! The parts of an operation tab: the page, and the "Подготовка" frame that holds the steps.
struct OperationPage {
    QWidget* page;
    QVBoxLayout* layout;
    QVBoxLayout* preparation;
};

//! Description frame (text beside the logo) and the empty "Подготовка" frame.
OperationPage make_operation_page(const QString& description);
//! The operation page filling a tab, without margins.
OperationPage make_tab_page(QWidget* tab, const QString& description);
//! A framed box of the description and logo kind, with an optional caption.
QGroupBox* description_frame(const QString& text, const QString& caption = QString());
//! A numbered step button, "Arial Bold" 14.
QPushButton* step_button(const QString& text);
//! The tab's action button, "Arial Bold" 20, placed below the preparation frame.
QPushButton* action_button(const QString& text);
//! An entry field `characters` wide with its explaining label above it.
QLineEdit* labelled_entry(QBoxLayout* layout, const QString& label, const QString& initial,
                          int characters = 30);

//! A check button of an option, "No" until ticked.
QCheckBox* check_option(QBoxLayout* layout, const QString& text);

//! A selection slot: nothing until first chosen; a cancelled dialog stores the empty text.
using PathSlot = std::optional<QString>;
//! A selection slot as the operations take it: nothing while never chosen.
std::optional<std::string> slot_path(const PathSlot& slot);

//! What a selection step chooses, and so which dialog it opens.
enum class Choice { Workbook, Template, Folder };

//! A numbered step button that opens the dialog of its choice and keeps the path in `slot`
//! (a member of `owner`, the tab).
QPushButton* add_choice_step(QWidget* owner, QBoxLayout* layout, const QString& caption,
                             Choice choice, PathSlot& slot);
//! A framed radio group: ids 0, 1, 2… in button order, the first one checked.
QButtonGroup* add_radio_group(QWidget* owner, QBoxLayout* layout, const QString& title,
                              const QStringList& captions);
//! The tab's action button below the preparation frame, running `act` when pressed.
QPushButton* add_action(QWidget* owner, const OperationPage& page, const QString& text,
                        const std::function<void()>& act);

//! File dialog filters.
QString workbook_filter();
QString template_filter();

}  // namespace sornela::app
