/*
 * Locates resource files, reads texts and the logo from them, and installs Qt's Russian
 * translation. Text and logo both go through resource_path(), so they follow one search order. The
 * translation searches its own two folders and needs the application object to exist first,
 * because that object becomes the translator's parent.
 */
#include "app/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "run/installation.h"

namespace sornela::app {

QString resource_path(const QString& name) {
    const QString found = find_resource(name);
    return found.isEmpty() ? QDir::current().filePath(name) : found;
}

QString resource_text(const QString& name) {
    QFile file(resource_path(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QPixmap logo() { return QPixmap(resource_path(QStringLiteral("logo.png"))); }

bool load_qt_translation() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    for (const QString& folder :
         {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
          QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))}) {
        if (translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    // Without this the unused translator would stay alive as the application's child.
    delete translator;
    return false;
}

}  // namespace sornela::app
