#include "tables/text_pool.h"

#include <functional>

namespace sornela {

TextPool::TextPool() : ends_{0}, slots_(1024, 0) { add(std::string_view()); }

void TextPool::reserve(std::size_t texts) {
    ends_.reserve(texts + 1);
    hashes_.reserve(texts);
    while (slots_.size() < 2 * texts) grow();
}

std::uint32_t TextPool::add(std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>()(text);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t number = slots_[slot] - 1;
        if (hashes_[number] == hash && this->text(number) == text) return number;
    }
    const auto number = static_cast<std::uint32_t>(hashes_.size());
    bytes_.append(text);
    ends_.push_back(bytes_.size());
    hashes_.push_back(hash);
    slots_[slot] = number + 1;
    if (2 * hashes_.size() > slots_.size()) grow();
    return number;
}

// Twice the slots; the kept hashes place every text again.
void TextPool::grow() {
    std::vector<std::uint32_t> wider(2 * slots_.size(), 0);
    const std::size_t mask = wider.size() - 1;
    for (std::size_t number = 0; number < hashes_.size(); ++number) {
        std::size_t slot = hashes_[number] & mask;
        while (wider[slot] != 0) slot = (slot + 1) & mask;
        wider[slot] = static_cast<std::uint32_t>(number + 1);
    }
    slots_ = std::move(wider);
}

}  // namespace sornela
