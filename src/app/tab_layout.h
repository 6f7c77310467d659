#pragma once

#include <QString>
#include <optional>
#include <string>

class QBoxLayout;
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
//! A framed box of the description and logo kind, with an optional caption.
QGroupBox* description_frame(const QString& text, const QString& caption = QString());
//! A numbered step button, "Arial Bold" 14.
QPushButton* step_button(const QString& text);
//! The tab's action button, "Arial Bold" 20, placed below the preparation frame.
QPushButton* action_button(const QString& text);
//! An entry field `characters` wide with its explaining label above it.
QLineEdit* labelled_entry(QBoxLayout* layout, const QString& label, const QString& initial, int characters = 30);

//! A check button of an option, "No" until ticked.
QCheckBox* check_option(QBoxLayout* layout, const QString& text);
//! The option as the operations take it: "Yes" or "No".
std::string flag_of(const QCheckBox* box);

//! A selection slot as the operations take it: nothing while never chosen.
std::optional<std::string> slot_path(const std::optional<QString>& slot);

//! File dialog filters.
QString workbook_filter();
QString template_filter();

}  // namespace sornela::app
