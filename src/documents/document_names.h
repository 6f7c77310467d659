#pragma once

#include <QString>

namespace sornela::docs {

//! Shown when a template cannot be parsed, by the template tab and the batch tab alike.
inline constexpr const char* kTemplateSyntaxMessage =
    "Ошибка в оформлении вставляемых значений в шаблоне\nПроверьте свой шаблон на наличие следующих "
    "ошибок:\n1) Вставляемые значения должны быть оформлены двойными фигурными "
    "скобками\n{{Вставляемое_значение}}\n2) В названии колонки в таблице откуда берутся данные - есть "
    "пробелы,цифры,знаки пунктуации и т.п.\nв названии колонки должны быть только буквы и нижнее "
    "подчеркивание.\n{{Дата_рождения}}";

//! A name with the characters a file name cannot hold (line breaks, tabs, backspace,
//! < > : " ? * | \ /) replaced by "_".
inline QString clean_file_name(QString name) {
    for (QChar& c : name)
        if (QStringLiteral("\r\n\t\b<>:\"?*|\\/").contains(c)) c = QLatin1Char('_');
    return name;
}

//! A record's part of a temporary file name: cleaned, spaces as "_", at most 80 characters.
inline QString part_file_name(const QString& name) {
    QString part = clean_file_name(name);
    part.replace(QLatin1Char(' '), QLatin1Char('_'));
    return part.left(80);
}

}  // namespace sornela::docs
