#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sornela::package {
class XmlReader;
}

namespace sornela::xlsx {

using package::XmlReader;

class SharedStringValues;

//! The shared string table; rich-text runs are joined, phonetic runs left out.
std::vector<std::string> parse_shared_strings(std::string_view xml);
//! The shared string table as parse_shared_strings reads it, each text packed as it is read.
std::shared_ptr<const SharedStringValues> parse_shared_string_values(std::string_view xml);
//! The strings of the beginning of the part, as far as they are whole; an item cut off, or
//! anything broken after the last whole item, ends the list.
std::vector<std::string> parse_first_shared_strings(std::string_view xml_beginning);

//! Text of a string item (<si> or <is>) whose start tag was just read; consumes the item.
std::string read_string_item(XmlReader& reader);

//! The text of a stored string: bytes that are not UTF-8 replaced by U+FFFD, then the "_xHHHH_"
//! escapes that spreadsheet writers use for characters XML cannot hold replaced by what they
//! spell (a lone surrogate kept in the form package/utf8.h describes).
std::string unescape_ooxml(std::string text);

}  // namespace sornela::xlsx
