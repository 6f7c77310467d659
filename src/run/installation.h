#pragma once

#include <QString>
#include <QStringList>

namespace sornela {

//! The name Qt knows the program by: QSettings keeps its file and QStandardPaths the user's
//! data under it ("~/.local/share/Sornela/Sornela" on Linux).
inline constexpr const char* kApplicationName = "Sornela";

//! Gives Qt the program's organization and application name; callable before the application
//! object exists, so that the log can be placed first.
void name_application();

//! Where the program's own files (logo, About texts, declension rules) are looked for, first to
//! last, for a program in `program_folder`: its "resources" folder, the folder itself, the data
//! folder of an installation ("../share/sornela" from the program), then "sornela" in each of the
//! system's data folders. Nothing of the machine that built the program is among them.
QStringList resource_folders(const QString& program_folder);

//! The path of `name` in the first of the resource folders that holds it; empty when none does.
QString find_resource(const QString& name, const QString& program_folder);
//! The same for the running program; empty without an application object.
QString find_resource(const QString& name);

}  // namespace sornela
