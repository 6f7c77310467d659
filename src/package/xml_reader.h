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
    //! A reader that takes up a document at `position`, inside the elements `open` (outermost
    //! first, qualified names as written), as a reader that had come that far would be.
    XmlReader(std::string_view document, std::size_t position, std::vector<std::string_view> open);

    Event next();

    //! Local name (prefix removed) of the element just started or ended.
    std::string_view name() const { return local_name_; }
    //! Decoded value of an attribute of the element just started, by local name; empty if absent.
    std::string_view attribute(std::string_view local_name);
    //! Decoded text of the Text event just read.
    std::string_view text() const { return text_; }
    //! Elements open around the current position (the root counts 1 once started).
    std::size_t depth() const { return open_.size(); }
    //! Qualified names of the open elements, outermost first.
    const std::vector<std::string_view>& open_elements() const { return open_; }
    //! Offset of the next unread byte.
    std::size_t position() const { return pos_; }

    //! next() gives End at the first event boundary at or after `position` where `depth`
    //! elements are open, so that a caller can hand the rest to another reader;
    //! pause_at(npos, 0) lets it read on.
    void pause_at(std::size_t position, std::size_t depth) {
        pause_ = position;
        pause_depth_ = depth;
    }
    //! Whether the reader paused exactly at the pause position rather than past it.
    bool paused_exactly() const { return pos_ == pause_ && !pending_end_; }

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
    std::size_t pause_ = std::string_view::npos;
    std::size_t pause_depth_ = 0;
};

//! Reads a whole document; throws ReadFailure where XmlReader would (LimitExceeded for the
//! nesting bound).
void check_well_formed(std::string_view document);

//! Local part of a qualified name: "x:row" gives "row".
std::string_view local_part(std::string_view qualified_name);

}  // namespace sornela::package
