#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sornela {

//! The distinct texts of a run, each numbered once, so that very large tables refer to their
//! texts by number and equal texts compare as equal numbers. Number 0 is the empty text.
class TextPool {
  public:
    static constexpr std::uint32_t kEmpty = 0;

    TextPool();
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    //! Room for this many texts without growing.
    void reserve(std::size_t texts);
    //! The number of the text, given on its first addition.
    std::uint32_t add(std::string_view text);
    std::string_view text(std::uint32_t number) const {
        return std::string_view(bytes_.data() + ends_[number], ends_[number + 1] - ends_[number]);
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size() - 1); }

  private:
    void grow();

    // All texts one after another; text n spans [ends_[n], ends_[n + 1]).
    std::string bytes_;
    std::vector<std::size_t> ends_;
    // Open addressing, each slot a text's number and part of its hash (see text_pool.cpp).
    std::vector<std::uint64_t> slots_;
};

}  // namespace sornela
