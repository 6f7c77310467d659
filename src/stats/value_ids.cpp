/*
 * Numbers the distinct values of a sequence in one pass, through a hash map whose keys are
 * pointers into that sequence. The hash starts from the value's kind, so values of different kinds
 * with the same bits are kept apart. A new value takes the next number and its position is
 * recorded; a repeated one gets the number it already has. Counting is a separate pass over the
 * numbers alone.
 */
#include "stats/value_ids.h"

#include <bit>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "tables/text_pool.h"

namespace sornela {

namespace {

// The shifted seed makes the result depend on both parts, so kind and content do not simply cancel
// out.
std::size_t mix(std::size_t seed, std::uint64_t bits) {
    return seed ^
           (std::hash<std::uint64_t>{}(bits) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

// Compares the values behind two pointers, so the map keys need no copies of the texts.
struct PointedHash {
    std::size_t operator()(const Value* value) const { return ValueHash{}(*value); }
};
struct PointedEqual {
    bool operator()(const Value* a, const Value* b) const { return *a == *b; }
};

}  // namespace

std::size_t ValueHash::operator()(const Value& value) const {
    const auto kind = static_cast<std::size_t>(value.kind());
    switch (value.kind()) {
        case ValueKind::Missing:
            return kind;
        case ValueKind::Text:
            return mix(kind, std::hash<std::string_view>{}(value.text()));
        case ValueKind::Whole:
            return mix(kind, static_cast<std::uint64_t>(value.whole()));
        case ValueKind::Fractional: {
            const double number = value.fractional();
            // 0.0 and -0.0 are equal, so they must hash alike.
            return mix(kind, number == 0 ? 0 : std::bit_cast<std::uint64_t>(number));
        }
        case ValueKind::DateTime:
            return mix(kind, static_cast<std::uint64_t>(value.date_time().micros));
        case ValueKind::Time:
            return mix(kind, static_cast<std::uint64_t>(value.time().micros));
        case ValueKind::Boolean:
            return mix(kind, value.boolean() ? 1 : 0);
    }
    return kind;
}

std::vector<std::size_t> DistinctValues::occurrences() const {
    std::vector<std::size_t> counts(count(), 0);
    // Each id was given out together with an entry of first_positions, so it stays below count().
    for (std::uint32_t id : ids) ++counts[id];
    return counts;
}

DistinctValues number_distinct_values(const std::vector<Value>& values) {
    DistinctValues distinct;
    distinct.ids.reserve(values.size());
    // The keys point into `values`, which must not change while the map lives.
    std::unordered_map<const Value*, std::uint32_t, PointedHash, PointedEqual> numbers;
    // A long text that many cells show is hashed at its first cell only.
    SharedTextMemo<std::uint32_t> held_numbers;
    for (std::size_t position = 0; position < values.size(); ++position) {
        distinct.ids.push_back(held_numbers.get(values[position], [&] {
            // The number is used up only if the value is new: the values a, b, a give the ids 0,
            // 1, 0 and the first positions 0, 1.
            const auto next = static_cast<std::uint32_t>(distinct.first_positions.size());
            const auto [it, added] = numbers.emplace(&values[position], next);
            if (added) distinct.first_positions.push_back(position);
            return it->second;
        }));
    }
    return distinct;
}

}  // namespace sornela
