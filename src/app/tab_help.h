#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace sornela::app {

struct OperationPage;

//! The caption of the button that opens a tab's page of the guide.
inline constexpr const char* kHelpCaption = "Справка";

//! Gives a tab its page of the guide ("split_table"): a "Справка" button beside the tab's
//! description that opens it, and the page F1 opens while the tab is in front.
QPushButton* add_help_button(QWidget* tab, const OperationPage& page, const char* help_page);
//! Names a tab's page of the guide without a button (F1 opens it).
void set_help_page(QWidget* tab, const char* help_page);
//! The page of the guide of a tab; the contents page for a widget that names none.
QString help_page_of(const QWidget* tab);

}  // namespace sornela::app
