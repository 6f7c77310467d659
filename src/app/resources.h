#pragma once

#include <QPixmap>
#include <QString>

namespace sornela::app {

//! A resource file: in the first resource folder that holds it (`find_resource`: beside the
//! program, then in the installation's data folder), else in the working directory.
QString resource_path(const QString& name);
//! The whole of a UTF-8 resource text; empty when the file is missing.
QString resource_text(const QString& name);
QPixmap logo();

//! Qt's own texts (file dialogs, standard buttons) in Russian, from the translations of the
//! installed Qt, else from a "translations" folder beside the program. False when none is found.
bool load_qt_translation();

}  // namespace sornela::app
