#pragma once

#include <cstddef>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace sornela {

//! "{stem}{extension}" in the folder, or "{stem} (2){extension}", " (3)"… when a file of that
//! name (with any of `extensions`) is there already: time-stamped files of two runs in the same
//! second never replace each other. Returns the stem taken.
std::string fresh_stem(const std::string& folder, const std::string& stem,
                       std::initializer_list<const char*> extensions);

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

//! File names of one run in one folder, so that no file of the run replaces another: a name
//! given before in the run, or present in the folder, is not given again. Names are compared
//! without regard to letter case, as Windows does.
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
    std::set<std::string> taken_;
};

}  // namespace sornela
