#pragma once

#include <QPixmap>
#include <QString>

namespace sornela::app {

//! A resource file: in the program's "resources" folder, beside the program, else in the
//! working directory.
QString resource_path(const QString& name);
//! The whole of a UTF-8 resource text; empty when the file is missing.
QString resource_text(const QString& name);
QPixmap logo();

}  // namespace sornela::app
