#pragma once

#include <QString>
#include <string>

#include "run/operation_kit.h"
#include "tables/text_convert.h"

namespace sornela::docs {

//! Shown when a template cannot be parsed, by the template tab and the batch tab alike.
inline constexpr const char* kTemplateSyntaxMessage =
    "Ошибка в оформлении вставляемых значений в шаблоне\nПроверьте свой шаблон на наличие следующих ошибок:\n1) Вставляемые значения должны быть оформлены двойными фигурными скобками\n{{Вставляемое_значение}}\n2) В названии колонки в таблице откуда берутся данные - есть пробелы,цифры,знаки пунктуации и т.п.\nв названии колонки должны быть только буквы и нижнее подчеркивание.\n{{Дата_рождения}}";

//! A name with the characters a file name cannot hold (control characters such as line breaks,
//! tabs, backspace and NUL, and < > : " ? * | \ /) replaced by "_".
inline QString clean_file_name(const QString& name) {
    return to_qstring(replace_forbidden_in_file_name(to_utf8(name)));
}

//! A record's part of a temporary file name: cleaned, spaces as "_", at most 80 characters.
inline QString part_file_name(const QString& name) {
    QString part = clean_file_name(name);
    part.replace(QLatin1Char(' '), QLatin1Char('_'));
    return part.left(80);
}

//! Document names of a run in one folder: a value cleaned and cut to 80 characters, or
//! "{75 characters}_{row}" when that name was given before in the run or "{prefix}{name}.docx"
//! is in the folder; never a name given before.
class DocumentNames {
  public:
    static constexpr qsizetype kNameLength = 80;
    static constexpr qsizetype kShortNameLength = 75;

    DocumentNames(const std::string& folder, const std::string& prefix)
        : files_(folder), prefix_(prefix) {}

    //! The name part of a document made from `value` in row `row` (the prefix not included).
    QString take(const std::string& value, std::size_t row) {
        const QString base = clean_file_name(to_qstring(value));
        std::string row_suffix = std::to_string(row);
        row_suffix.insert(row_suffix.begin(), '_');
        // Long names in letters of many bytes are cut further to fit the system's longest name.
        const std::string full = fit_file_name(to_utf8(base.left(kNameLength)), prefix_ + ".docx");
        const std::string suffixed =
            fit_file_name(to_utf8(base.left(kShortNameLength)), prefix_ + row_suffix + ".docx") +
            row_suffix;
        const std::string file = files_.take(prefix_ + full, ".docx", prefix_ + suffixed);
        return to_qstring(
            std::string_view(file).substr(prefix_.size(), file.size() - prefix_.size() - 5));
    }

  private:
    RunFileNames files_;
    std::string prefix_;
};

}  // namespace sornela::docs
