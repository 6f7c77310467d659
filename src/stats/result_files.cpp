/*
 * Walks the whole data folder first and then drops the files that earlier runs wrote. Each file is
 * tested by its name and, when the output folder lies inside the data folder, also by its path
 * relative to the data folder. The output folder's place is worked out once before the filtering,
 * so the test of a file needs only string work.
 */
#include "stats/result_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "tables/text_convert.h"

namespace sornela {

namespace {

#if defined(Q_OS_WIN)
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// The output folder's place inside the data folder ("итоги/май"), when it lies inside it.
std::optional<QString> place_inside(const std::string& data_folder,
                                    const std::string& output_folder) {
    const QString data = QFileInfo(to_qstring(data_folder)).canonicalFilePath();
    const QString output = QFileInfo(to_qstring(output_folder)).canonicalFilePath();
    // A canonical path is empty when the folder does not exist; then only the names can exclude a
    // file.
    if (data.isEmpty() || output.isEmpty()) return std::nullopt;
    const QString prefix = data.endsWith(QLatin1Char('/')) ? data : data + QLatin1Char('/');
    // The closing slash keeps "/data2" from passing as a place inside "/data". The size test
    // matters for a root folder, whose path already ends in a slash and equals the prefix.
    if (!output.startsWith(prefix, kPathCase) || output.size() == prefix.size())
        return std::nullopt;
    return output.mid(prefix.size());
}

// "{stem} 10_05_00.xlsx" or "{stem} 10_05_00 (2).xlsx": a run's time-stamped result.
bool is_result_name(const std::string& name, const std::vector<std::string>& stems) {
    static const QRegularExpression kStampedEnd(
        QStringLiteral("^ \\d\\d_\\d\\d_\\d\\d( \\(\\d+\\))?\\.xlsx$"));
    return std::any_of(stems.begin(), stems.end(), [&](const std::string& stem) {
        // The stem has to open the name, and the anchored pattern has to match all that follows
        // it.
        return name.rfind(stem, 0) == 0 &&
               kStampedEnd.match(to_qstring(name.substr(stem.size()))).hasMatch();
    });
}

}  // namespace

std::vector<WalkedFile> walk_without_results(const std::string& data_folder,
                                             const std::string& output_folder,
                                             const std::vector<std::string>& result_stems) {
    std::vector<WalkedFile> files = walk_folder(data_folder);
    const std::optional<QString> output_place = place_inside(data_folder, output_folder);
    const QDir data(to_qstring(data_folder));
    std::erase_if(files, [&](const WalkedFile& file) {
        if (is_result_name(file.name, result_stems)) return true;
        return output_place && data.relativeFilePath(to_qstring(file.path))
                                   .startsWith(*output_place + QLatin1Char('/'), kPathCase);
    });
    return files;
}

}  // namespace sornela
