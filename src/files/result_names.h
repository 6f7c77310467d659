#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/atomic_file.h"

namespace sornela {

//! Printable characters that some system refuses in a file name; control characters are refused
//! as well. All of them are ASCII, so a byte of a longer UTF-8 character is never one of them.
inline constexpr std::string_view kFileNameForbidden = "<>:\"/\\|?*";
//! Whether a file name may not hold this character: a control character or one of
//! kFileNameForbidden. Bytes of longer UTF-8 characters are never forbidden.
bool forbidden_in_file_name(char c);
//! The text with every character forbidden in a file name, and every one of `also`, replaced by
//! `replacement`.
std::string replace_forbidden_in_file_name(std::string text, char replacement = '_',
                                           std::string_view also = {});
//! The text with every one of `characters` (all ASCII) replaced by `replacement`: for names whose
//! rule is a fixed list of characters of their own.
std::string replace_characters(std::string text, std::string_view characters, char replacement);

//! A file or folder name that every system accepts: control characters and the characters no
//! system allows (< > : " / \ | ? *) become "_", as do a leading dot (a hidden file) and trailing
//! dots and spaces (Windows drops them); a device name of Windows (CON, NUL, COM1…) gets "_".
std::string safe_file_name(const std::string& name);

//! Longest file name (one path component) the file systems take, in their own units: UTF-16
//! code units on Windows, bytes of UTF-8 elsewhere.
inline constexpr std::size_t kMaxFileNameUnits = 255;
//! The length of a file name in the units of this system's file names.
std::size_t file_name_units(const std::string& name);
//! The stem cut at a character boundary (never inside a character or a surrogate pair) so that
//! "{stem}{extension}" fits the system's longest file name.
std::string fit_file_name(const std::string& stem, const std::string& extension);

//! Every name a run gives (a result file, a time-stamped document, a sheet) follows one rule: the
//! name itself when it is free, else the first free form its suffix policy makes of it. Names are
//! compared without regard to letter case, as Windows does.

//! How a taken name gets its next forms.
class SuffixPolicy {
  public:
    //! "{name} (2)", "{name} (3)"…: copies of time-stamped files.
    static SuffixPolicy copy_number();
    //! "{suffixed}", then "{suffixed}_2", "{suffixed}_3"…: an operation's own suffixed form,
    //! counted on.
    static SuffixPolicy counted(std::string suffixed);
    //! "{name}{suffix}", "{name}{suffix}{suffix}"…: the suffix added again until free.
    static SuffixPolicy repeated(std::string suffix);

    //! The form tried at `attempt`: the name itself at 0.
    std::string form(const std::string& name, int attempt) const;

  private:
    enum class Kind { CopyNumber, Counted, Repeated };
    SuffixPolicy(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

//! The first form of `name` under `policy` that `free` accepts.
std::string first_free_name(const std::string& name, const SuffixPolicy& policy,
                            const std::function<bool(const std::string&)>& free);

//! The key two names are compared by: letter case set aside, as Windows does.
std::string name_key(const std::string& name);

//! The names a run has given.
class GivenNames {
  public:
    bool given(const std::string& name) const { return keys_.count(name_key(name)) != 0; }
    void give(const std::string& name) { keys_.insert(name_key(name)); }

  private:
    std::set<std::string> keys_;
};

//! "{stem}{extension}" in the folder, or "{stem} (2){extension}", " (3)"… when a file of that
//! name (with any of `extensions`) is there already. Returns the stem taken.
std::string fresh_stem(const std::string& folder, const std::string& stem,
                       std::initializer_list<const char*> extensions);

//! Names a run takes in its folder and holds there, so that runs started in the same second never
//! take one name: a name is claimed by making its file, empty, only where none is. A claim the
//! run never filled is given up when the claims end (or at give_up_unfilled).
class FolderClaims {
  public:
    explicit FolderClaims(std::string folder);
    FolderClaims(FolderClaims&&) noexcept;
    FolderClaims& operator=(FolderClaims&&) noexcept;
    ~FolderClaims();

    //! "{stem}.{extension}", or "{stem} (2).{extension}", "{stem} (3)…" when the folder holds
    //! that name already or the run gave it before; claimed.
    std::string fresh_name(const std::string& stem, const std::string& extension);
    //! As fresh_stem in the folder, never a stem the run gave before; the name with the first of
    //! `extensions` (the file the run writes first) is claimed, so that a run started at the same
    //! moment takes the next stem.
    std::string fresh_stem(const std::string& stem, std::initializer_list<const char*> extensions);
    //! Removes the claimed files left empty: the run's writing is over.
    void give_up_unfilled();

  private:
    //! Whether `file_name` is free for this run and now claimed by it.
    bool claim(const std::string& file_name);

    std::string folder_;
    GivenNames given_;
    std::vector<std::unique_ptr<ClaimedName>> claims_;
};

//! File names of one run in one folder, so that no file of the run replaces another: a name
//! given before in the run, or present in the folder, is not given again.
class RunFileNames {
  public:
    //! `folder` is looked at for names already present; empty to look at none.
    explicit RunFileNames(std::string folder = {});
    //! "{stem}{extension}" when free; else the operation's own suffixed form
    //! "{suffixed}{extension}" (the stem when none is given), then "{suffixed}_2{extension}",
    //! "_3"… until one is free.
    std::string take(const std::string& stem, const std::string& extension,
                     const std::string& suffixed = {});

  private:
    bool free(const std::string& file_name) const;

    std::string folder_;
    GivenNames taken_;
};

//! Gives each value of a run a distinct sheet or file name: the made name, or the name followed
//! by "_{position}" when that name was given before. A suffixed name that is itself taken gets
//! suffixed again, so that no two names (nor a reserved one) coincide.
class UniqueNames {
  public:
    explicit UniqueNames(const std::vector<std::string>& reserved = {});
    std::string take(const std::string& made_name, std::size_t position);

  private:
    GivenNames used_;
};

}  // namespace sornela
