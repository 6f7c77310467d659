#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tables/value.h"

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

//! Work done once per held text (the long text that many cells show, held once; see Value): the
//! result for such a text is made at its first meeting and given back for every later cell that
//! shows it. Each text is kept alive beside its result, so its address never names another text.
template <class Result>
class SharedTextMemo {
  public:
    //! The result for the value's held text, made by `make()` at its first meeting; for a value
    //! that holds no such text, `make()` every time.
    template <class Make>
    Result get(const Value& value, Make&& make) {
        const auto* held = value.shared_text();
        if (!held) return make();
        const auto found = results_.find(held->get());
        if (found != results_.end()) return found->second.second;
        Result result = make();
        results_.emplace(held->get(), std::pair{*held, result});
        return result;
    }

  private:
    std::unordered_map<const std::string*, std::pair<std::shared_ptr<const std::string>, Result>>
        results_;
};

//! A text value long enough to be shown by many cells, held once (as the reader holds such
//! texts); any other value as it is.
Value held_once_if_long(Value value);

//! The cell's value rewritten by `rewrite`, once per held text: a result equal to the text gives
//! the same held text back, and a long result is held once for every cell that gets it.
template <class Rewrite>
Value rewrite_held_text_once(SharedTextMemo<Value>& memo, const Value& value, Rewrite&& rewrite) {
    if (!value.shared_text()) return rewrite(value);
    return memo.get(value, [&] {
        Value result = rewrite(value);
        if (result.is_text() && result.text() == value.text()) return value;
        return held_once_if_long(std::move(result));
    });
}

}  // namespace sornela
