/*
 * Finds names that collide with nothing, and makes text fit for use as a file name. The search is
 * shared: first_free_name asks a SuffixPolicy for one form after another until a predicate accepts
 * it, and the callers differ in that predicate, which may consult the names given so far, the
 * folder, or both. FolderClaims goes further and makes the file while testing, so its accepted
 * names are already held. Names given in a run are compared by name_key, while the folder is asked
 * with the name as spelled.
 */
#include "files/result_names.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace sornela {

namespace {

QString to_qstring(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string path_in(const std::string& folder, const std::string& file_name) {
    return QDir(to_qstring(folder)).filePath(to_qstring(file_name)).toStdString();
}

bool exists_in(const std::string& folder, const std::string& file_name) {
    return QFileInfo::exists(QDir(to_qstring(folder)).filePath(to_qstring(file_name)));
}

// Only the part before the first dot counts, in any letter case: "con.txt" is a device name, while
// "COM0" and "COM10" are not.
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

SuffixPolicy SuffixPolicy::copy_number() { return SuffixPolicy(Kind::CopyNumber, {}); }

SuffixPolicy SuffixPolicy::counted(std::string suffixed) {
    return SuffixPolicy(Kind::Counted, std::move(suffixed));
}

SuffixPolicy SuffixPolicy::repeated(std::string suffix) {
    return SuffixPolicy(Kind::Repeated, std::move(suffix));
}

// Attempt 0 is the plain name under every policy. For "a", attempt 2 gives "a (3)" by copy number,
// "b_2" when counted with the text "b", and "a_x_x" when repeated with "_x". Counted forms leave
// the name out from attempt 1 on.
std::string SuffixPolicy::form(const std::string& name, int attempt) const {
    if (attempt == 0) return name;
    switch (kind_) {
        case Kind::CopyNumber:
            return name + " (" + std::to_string(attempt + 1) + ")";
        case Kind::Counted:
            return attempt == 1 ? text_ : text_ + "_" + std::to_string(attempt);
        case Kind::Repeated:
            break;
    }
    std::string repeated = name;
    for (int i = 0; i < attempt; ++i) repeated += text_;
    return repeated;
}

std::string first_free_name(const std::string& name, const SuffixPolicy& policy,
                            const std::function<bool(const std::string&)>& free) {
    // There is no upper limit: the search ends only when the predicate accepts. It is called once
    // per candidate and nothing is tried after a yes, so a predicate may take the name as it
    // accepts it.
    for (int attempt = 0;; ++attempt) {
        std::string candidate = policy.form(name, attempt);
        if (free(candidate)) return candidate;
    }
}

// Lowering goes through QString, so Cyrillic and other non-ASCII letters are folded too, which a
// bytewise lowering of UTF-8 would miss.
std::string name_key(const std::string& name) { return to_qstring(name).toLower().toStdString(); }

// One stem must be free with all the extensions at once: if only "r.pdf" exists, asking for
// ".docx" and ".pdf" gives "r (2)". This only looks and reserves nothing.
std::string fresh_stem(const std::string& folder, const std::string& stem,
                       std::initializer_list<const char*> extensions) {
    return first_free_name(stem, SuffixPolicy::copy_number(), [&](const std::string& candidate) {
        for (const char* extension : extensions)
            if (exists_in(folder, candidate + extension)) return false;
        return true;
    });
}

FolderClaims::FolderClaims(std::string folder) : folder_(std::move(folder)) {}
FolderClaims::FolderClaims(FolderClaims&&) noexcept = default;
FolderClaims& FolderClaims::operator=(FolderClaims&&) noexcept = default;
FolderClaims::~FolderClaims() = default;

// The run's own names are checked first, so one differing only in case is refused even where the
// file system would allow both. Every outcome but Taken counts as success; otherwise a folder that
// refuses all files would keep first_free_name searching forever.
bool FolderClaims::claim(const std::string& file_name) {
    if (given_.given(file_name)) return false;
    auto claim = std::make_unique<ClaimedName>(path_in(folder_, file_name));
    // A name that cannot be claimed at all is given: saving it will say why it fails.
    if (claim->outcome() == ClaimedName::Outcome::Taken) return false;
    // The claim is kept for as long as the name must be held, since it ends with its object.
    claims_.push_back(std::move(claim));
    given_.give(file_name);
    return true;
}

// The extension comes without its dot here, whereas fresh_stem expects the dots included. The
// predicate claims the whole file name, so the one returned is already held.
std::string FolderClaims::fresh_name(const std::string& stem, const std::string& extension) {
    std::string dot_extension(1, '.');
    dot_extension += extension;
    return first_free_name(
               stem, SuffixPolicy::copy_number(),
               [&](const std::string& candidate) { return claim(candidate + dot_extension); }) +
           dot_extension;
}

// At least one extension is required, as the first is read unconditionally. Claiming comes after
// all the checks, so a stem refused for its second extension leaves no empty file behind; if
// another run makes the first file in between, the claim fails and the next stem is tried.
std::string FolderClaims::fresh_stem(const std::string& stem,
                                     std::initializer_list<const char*> extensions) {
    return first_free_name(stem, SuffixPolicy::copy_number(), [&](const std::string& candidate) {
        for (const char* extension : extensions)
            if (given_.given(candidate + extension) || exists_in(folder_, candidate + extension))
                return false;
        return claim(candidate + *extensions.begin());
    });
}

// The given names are kept, so this run still won't hand out the same name again.
void FolderClaims::give_up_unfilled() { claims_.clear(); }

bool forbidden_in_file_name(char c) {
    // Where char is signed, bytes of longer UTF-8 characters are negative and would pass for
    // control characters without this cast.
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

// Characters are replaced rather than removed: "a. ." becomes "a___". The device check comes last
// because it judges the altered name: "nul." is already "nul_" by then, while "nul" gets its
// underscore here. An empty name stays empty.
std::string safe_file_name(const std::string& name) {
    QString safe = to_qstring(replace_forbidden_in_file_name(name));
    if (safe.startsWith(QLatin1Char('.'))) safe[0] = QLatin1Char('_');
    for (qsizetype i = safe.size() - 1;
         i >= 0 && (safe[i] == QLatin1Char('.') || safe[i] == QLatin1Char(' ')); --i)
        safe[i] = QLatin1Char('_');
    if (is_device_name(safe)) safe += QLatin1Char('_');
    return safe.toStdString();
}

// A Cyrillic letter counts as 1 on Windows and as 2 elsewhere.
std::size_t file_name_units(const std::string& name) {
#if defined(Q_OS_WIN)
    return static_cast<std::size_t>(to_qstring(name).size());
#else
    return name.size();
#endif
}

std::string fit_file_name(const std::string& stem, const std::string& extension) {
    // The min keeps the unsigned subtraction from wrapping: an extension of 255 units or more
    // leaves a budget of 0 and an empty stem. With ".docx" 250 units remain, which is 125 Cyrillic
    // letters outside Windows.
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
    if (taken_.given(file_name)) return false;
    return folder_.empty() || !exists_in(folder_, file_name);
}

// With no suffixed form the stem is tested twice, then "{stem}_2" follows. The extension is part
// of the recorded name, so "a.xlsx" and "a.docx" do not collide.
std::string RunFileNames::take(const std::string& stem, const std::string& extension,
                               const std::string& suffixed) {
    const SuffixPolicy policy = SuffixPolicy::counted(suffixed.empty() ? stem : suffixed);
    const std::string name =
        first_free_name(stem, policy,
                        [&](const std::string& candidate) { return free(candidate + extension); }) +
        extension;
    taken_.give(name);
    return name;
}

UniqueNames::UniqueNames(const std::vector<std::string>& reserved) {
    for (const std::string& name : reserved) used_.give(name);
}

// For "Sheet" at position 3 the tries are "Sheet", "Sheet_3", "Sheet_3_3" and so on. Reserved
// names were put in used_ at construction and are avoided the same way.
std::string UniqueNames::take(const std::string& made_name, std::size_t position) {
    std::string suffix = "_";
    suffix += std::to_string(position);
    const std::string name =
        first_free_name(made_name, SuffixPolicy::repeated(std::move(suffix)),
                        [this](const std::string& candidate) { return !used_.given(candidate); });
    used_.give(name);
    return name;
}

}  // namespace sornela
