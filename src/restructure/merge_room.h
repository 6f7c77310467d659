#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sornela::merging {

//! How a merge pairs a data file's sheets with the reference's (the variants taking one count of
//! header rows for every sheet).
enum class SheetPairing { ByNames, ByOrder };

//! The reference sheet that the files' rows certainly overflow, merged in order as the merge
//! does (a file whose sheets do not fit the reference adds nothing), counted from the stored
//! cells alone, before the reference is prepared for editing: a full reference would otherwise
//! be loaded whole only to be refused. Nothing when the count cannot be sure (a file or the
//! reference that the merge would report otherwise first), and when the files' row tags are too
//! few to overflow the reference as read: then their cells are not read, and the merge itself
//! still refuses what it cannot take. `before_file` is called before each file is read (to stop at
//! the user's request).
std::optional<std::string> sheet_overflowed_by(const std::string& reference_file,
                                               const std::vector<std::string>& files,
                                               SheetPairing pairing, std::size_t skip_rows,
                                               const std::function<void()>& before_file);

}  // namespace sornela::merging
