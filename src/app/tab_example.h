#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QWidget;

namespace sornela::app {

struct OperationPage;

//! The caption of the button that copies a tab's worked example and fills its steps.
inline constexpr const char* kOpenExampleCaption = "Открыть пример";
//! The folder under the user's documents that holds the copies of the examples.
inline constexpr const char* kExamplesFolder = "Сорнела — примеры";
//! The manifest of an example: {"arguments": [...]}, the command-line arguments of the example,
//! paths relative to the example's folder and "OUT" for the output folder.
inline constexpr const char* kExampleManifest = "example.json";
//! What the manifest calls the output folder.
inline constexpr const char* kOutputPlaceholder = "OUT";

//! The status bar's texts after a press of the button.
inline constexpr const char* kExampleReady =
    "Пример скопирован в папку «{folder}», шаги заполнены. Нажмите «{action}»: результат "
    "появится в этой же папке.";
inline constexpr const char* kExampleMissing =
    "Пример для этой вкладки не найден среди файлов программы.";
inline constexpr const char* kExampleNotCopied =
    "Не удалось скопировать пример в папку «{folder}».";

//! The folder of a command's example among the program's own files; empty when it has none.
QString example_source(const QString& command);
//! The arguments of an example's manifest; nothing when it cannot be read or is not a list of
//! texts.
std::optional<QStringList> example_arguments(const QString& example_folder);
//! The folder the copies go under: "Сорнела — примеры" in the user's documents folder.
QString examples_root();
//! Puts the copies under `documents` instead of the user's documents folder (tests); returns the
//! folder used before (empty: the user's).
QString set_examples_documents(const QString& documents);
//! A one-line name that every file system takes, made from a tab's caption.
QString example_folder_name(const QString& caption);
//! A new folder for a copy of an example: "<name>" under `root`, else "<name> (2)", " (3)"…;
//! empty when none could be made.
QString fresh_example_folder(const QString& root, const QString& name);
//! Copies the files and folders of an example, its manifest aside; false when one failed.
bool copy_example(const QString& source, const QString& target);
//! Whether there are as many arguments as the command takes (its optional last one aside): a
//! manifest that does not fit is no example to fill a tab from.
bool arguments_fit(const QString& command, const QStringList& arguments);
//! The manifest's arguments for a copy in `folder`: paths of the command's file and folder
//! arguments made absolute in it, "OUT" the folder itself, other texts as they are.
QStringList arguments_in(const QString& command, const QStringList& arguments,
                         const QString& folder);

//! Fills a tab's widgets from the arguments of its command.
using ExampleFill = std::function<void(const QStringList& arguments)>;

//! Adds "Открыть пример" to a tab under its description: the example of `command` is copied into
//! a fresh folder under "Сорнела — примеры", the tab's steps filled from its manifest with
//! `fill`, and the status bar says what the action button now makes. Nothing runs by itself.
QPushButton* add_example_button(QWidget* tab, const OperationPage& page, const char* command,
                                ExampleFill fill);
//! The same for a tab that fills itself with its `fill_from_arguments`.
template <class Tab>
QPushButton* add_example_button(Tab* tab, const OperationPage& page, const char* command) {
    return add_example_button(tab, page, command, [tab](const QStringList& arguments) {
        tab->fill_from_arguments(arguments);
    });
}

//! Helpers of the tabs' fills: a check box from "Yes"/"No", a radio group from its number.
void set_flag(QCheckBox* box, const QString& flag);
void set_radio(QButtonGroup* group, const QString& number);

}  // namespace sornela::app
