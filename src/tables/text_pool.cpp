#include "tables/text_pool.h"

#include <functional>

#include "tables/xlsx/parsed_sheet.h"

namespace sornela {

namespace {

// A slot holds a text's number + 1 in its low half (0 when free) and the low half of the text's
// hash in its high half: a probe compares hashes without touching the texts, and the table grows
// without hashing them again (it never needs more than 2^32 slots).
constexpr std::uint64_t slot_of(std::uint32_t hash, std::uint32_t number) {
    return (std::uint64_t{hash} << 32) | (std::uint64_t{number} + 1);
}
constexpr std::uint32_t hash_in(std::uint64_t slot) {
    return static_cast<std::uint32_t>(slot >> 32);
}
constexpr std::uint32_t number_in(std::uint64_t slot) {
    return static_cast<std::uint32_t>(slot) - 1;
}

}  // namespace

TextPool::TextPool() : ends_{0}, slots_(1024, 0) { add(std::string_view()); }

void TextPool::reserve(std::size_t texts) {
    ends_.reserve(texts + 1);
    while (slots_.size() < 2 * texts) grow();
}

std::uint32_t TextPool::add(std::string_view text) {
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(text));
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        if (hash_in(slots_[slot]) == hash && this->text(number_in(slots_[slot])) == text)
            return number_in(slots_[slot]);
    }
    const auto number = size();
    bytes_.append(text);
    ends_.push_back(bytes_.size());
    slots_[slot] = slot_of(hash, number);
    if (2 * std::size_t{size()} > slots_.size()) grow();
    return number;
}

// Twice the slots; the hashes kept in the slots place every text again.
void TextPool::grow() {
    std::vector<std::uint64_t> wider(2 * slots_.size(), 0);
    const std::size_t mask = wider.size() - 1;
    for (const std::uint64_t taken : slots_) {
        if (taken == 0) continue;
        std::size_t slot = hash_in(taken) & mask;
        while (wider[slot] != 0) slot = (slot + 1) & mask;
        wider[slot] = taken;
    }
    slots_ = std::move(wider);
}

Value held_once_if_long(Value value) {
    if (!value.is_text() || value.shared_text() || value.text().size() < xlsx::kTextHeldOnceBytes)
        return value;
    return Value(std::make_shared<const std::string>(value.text()));
}

}  // namespace sornela
