#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sornela::package {

//! Package parts nest a few levels deep; anything deeper is hostile.
inline constexpr std::size_t kMaxXmlDepth = 256;

//! A strict pull reader for the XML parts of a package, fast enough for sheets of millions of
//! cells. It checks well-formedness as it goes and throws ReadFailure on anything hostile or
//! broken: a DOCTYPE, an unknown entity, mismatched tags, text outside the root.
class XmlReader {
  public:
    enum class Event { StartElement, EndElement, Text, End };

    explicit XmlReader(std::string_view document);

    Event next();

    //! Local name (prefix removed) of the element just started or ended.
    std::string_view name() const { return local_name_; }
    //! Decoded value of an attribute of the element just started, by local name; empty if absent.
    std::string_view attribute(std::string_view local_name);
    //! Decoded text of the Text event just read.
    std::string_view text() const { return text_; }
    //! Elements open around the current position (the root counts 1 once started).
    std::size_t depth() const { return open_.size(); }

    //! After StartElement: all text inside the element up to its end, which is consumed.
    std::string element_text();
    //! After StartElement: consumes the element with everything inside it.
    void skip_element();

  private:
    struct Attribute {
        std::string_view local_name;
        std::string_view raw_value;
    };

    void skip_prolog();
    void skip_past(std::string_view terminator);
    std::string_view read_name();
    void skip_spaces();
    Event read_start_tag();
    Event read_end_tag();
    Event read_text();
    std::string_view decode(std::string_view raw, std::string& buffer);

    std::string_view doc_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> open_;
    std::vector<Attribute> attributes_;
    std::string_view local_name_;
    std::string_view text_;
    std::string text_buffer_;
    std::string attribute_buffer_;
    bool pending_end_ = false;
    bool root_done_ = false;
};

//! Reads a whole document; throws ReadFailure where XmlReader would (LimitExceeded for the
//! nesting bound).
void check_well_formed(std::string_view document);

//! Local part of a qualified name: "x:row" gives "row".
std::string_view local_part(std::string_view qualified_name);

}  // namespace sornela::package
