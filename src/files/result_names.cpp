#include "files/result_names.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace sornela {

namespace {

QString to_qstring(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string lower(const std::string& text) { return to_qstring(text).toLower().toStdString(); }

bool is_device_name(const QString& name) {
    const QString stem = name.section(QLatin1Char('.'), 0, 0).toUpper();
    static const QStringList kDevices{QStringLiteral("CON"), QStringLiteral("PRN"),
                                      QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (kDevices.contains(stem)) return true;
    return stem.size() == 4 &&
           (stem.startsWith(QStringLiteral("COM")) || stem.startsWith(QStringLiteral("LPT"))) &&
           stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9');
}

}  // namespace

std::string fresh_stem(const std::string& folder, const std::string& stem,
                       std::initializer_list<const char*> extensions) {
    auto taken = [&](const std::string& candidate) {
        for (const char* extension : extensions)
            if (QFileInfo::exists(
                    QDir(to_qstring(folder)).filePath(to_qstring(candidate + extension))))
                return true;
        return false;
    };
    std::string fresh = stem;
    for (int copy = 2; taken(fresh); ++copy) fresh = stem + " (" + std::to_string(copy) + ")";
    return fresh;
}

bool forbidden_in_file_name(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F || kFileNameForbidden.find(c) != std::string_view::npos;
}

std::string replace_forbidden_in_file_name(std::string text, char replacement,
                                           std::string_view also) {
    for (char& c : text)
        if (forbidden_in_file_name(c) || also.find(c) != std::string_view::npos) c = replacement;
    return text;
}

std::string replace_characters(std::string text, std::string_view characters, char replacement) {
    for (char& c : text)
        if (characters.find(c) != std::string_view::npos) c = replacement;
    return text;
}

std::string safe_file_name(const std::string& name) {
    QString safe = to_qstring(replace_forbidden_in_file_name(name));
    if (safe.startsWith(QLatin1Char('.'))) safe[0] = QLatin1Char('_');
    for (qsizetype i = safe.size() - 1;
         i >= 0 && (safe[i] == QLatin1Char('.') || safe[i] == QLatin1Char(' ')); --i)
        safe[i] = QLatin1Char('_');
    if (is_device_name(safe)) safe += QLatin1Char('_');
    return safe.toStdString();
}

std::size_t file_name_units(const std::string& name) {
#if defined(Q_OS_WIN)
    return static_cast<std::size_t>(to_qstring(name).size());
#else
    return name.size();
#endif
}

std::string fit_file_name(const std::string& stem, const std::string& extension) {
    const std::size_t budget =
        kMaxFileNameUnits - std::min(kMaxFileNameUnits, file_name_units(extension));
    if (file_name_units(stem) <= budget) return stem;
    const std::u32string characters = to_qstring(stem).toStdU32String();
    std::string fitted;
    for (char32_t c : characters) {
        const std::string next =
            fitted + QString::fromStdU32String(std::u32string(1, c)).toStdString();
        if (file_name_units(next) > budget) break;
        fitted = next;
    }
    return fitted;
}

RunFileNames::RunFileNames(std::string folder) : folder_(std::move(folder)) {}

bool RunFileNames::free(const std::string& file_name) const {
    if (taken_.count(lower(file_name))) return false;
    return folder_.empty() ||
           !QFileInfo::exists(QDir(to_qstring(folder_)).filePath(to_qstring(file_name)));
}

std::string RunFileNames::take(const std::string& stem, const std::string& extension,
                               const std::string& suffixed) {
    std::string name = stem + extension;
    if (!free(name)) {
        const std::string base = suffixed.empty() ? stem : suffixed;
        name = base + extension;
        for (int n = 2; !free(name); ++n) name = base + "_" + std::to_string(n) + extension;
    }
    taken_.insert(lower(name));
    return name;
}

}  // namespace sornela
