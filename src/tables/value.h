#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace sornela {

//! The text that stands for an empty cell in results: not counted as an error.
inline constexpr const char* kNotFilled = "Не заполнено";

//! Calendar date and time of day to the microsecond, no time zone.
struct DateTime {
    std::int64_t micros = 0;  //!< microseconds since 1970-01-01 00:00:00

    static DateTime from_parts(int year, int month, int day, int hour = 0, int minute = 0,
                               int second = 0, int microsecond = 0);
    auto operator<=>(const DateTime&) const = default;
};

//! Hours, minutes, seconds and microseconds since midnight.
struct TimeOfDay {
    std::int64_t micros = 0;

    static TimeOfDay from_parts(int hour, int minute, int second, int microsecond = 0);
    auto operator<=>(const TimeOfDay&) const = default;
};

struct CivilDate {
    int year, month, day;
};

bool is_valid_date(int year, int month, int day);
std::int64_t days_from_civil(int year, int month, int day);
CivilDate civil_from_days(std::int64_t days);

enum class ValueKind { Missing, Text, Whole, Fractional, DateTime, Time, Boolean };

//! One cell value. Texts are UTF-8.
class Value {
  public:
    Value() = default;
    Value(std::string text) : data_(std::move(text)) {}
    Value(const char* text) : data_(std::string(text)) {}
    Value(std::int64_t whole) : data_(whole) {}
    Value(int whole) : data_(std::int64_t{whole}) {}
    Value(double fractional) : data_(fractional) {}
    Value(DateTime dt) : data_(dt) {}
    Value(TimeOfDay t) : data_(t) {}
    Value(bool b) : data_(b) {}
    //! A text held once for every value made from it, as a long text that many cells show.
    Value(std::shared_ptr<const std::string> text) : data_(std::move(text)) {}

    ValueKind kind() const { return kKinds[data_.index()]; }
    bool is_missing() const { return kind() == ValueKind::Missing; }
    bool is_text() const { return kind() == ValueKind::Text; }
    bool is_number() const { return kind() == ValueKind::Whole || kind() == ValueKind::Fractional; }

    const std::string& text() const {
        if (const auto* held = std::get_if<SharedText>(&data_)) return **held;
        return std::get<std::string>(data_);
    }
    //! The text held once, or null when the value holds no such text: cells that show the same
    //! held text are equal without comparing it, and work on it can be done once for all of them.
    const std::shared_ptr<const std::string>* shared_text() const {
        return std::get_if<SharedText>(&data_);
    }
    std::int64_t whole() const { return std::get<std::int64_t>(data_); }
    double fractional() const { return std::get<double>(data_); }
    DateTime date_time() const { return std::get<DateTime>(data_); }
    TimeOfDay time() const { return std::get<TimeOfDay>(data_); }
    bool boolean() const { return std::get<bool>(data_); }
    //! Whole or fractional number as a double.
    double number() const;

    //! The one rule by which any value becomes text ("12", "12.5", "12.0", "nan", ...).
    std::string to_text() const;

    //! Same kind and same value.
    bool operator==(const Value& other) const {
        if (is_text() && other.is_text()) return same_shared_text(other) || text() == other.text();
        return data_ == other.data_;
    }

  private:
    bool same_shared_text(const Value& other) const {
        const auto* mine = shared_text();
        const auto* theirs = other.shared_text();
        return mine && theirs && *mine == *theirs;
    }

    using SharedText = std::shared_ptr<const std::string>;
    // Alternatives in the order of ValueKind, then the text held once.
    std::variant<std::monostate, std::string, std::int64_t, double, DateTime, TimeOfDay, bool,
                 SharedText>
        data_;
    static constexpr ValueKind kKinds[] = {
        ValueKind::Missing,  ValueKind::Text, ValueKind::Whole,   ValueKind::Fractional,
        ValueKind::DateTime, ValueKind::Time, ValueKind::Boolean, ValueKind::Text};
};

const char* value_kind_name(ValueKind kind);

std::string format_fractional(double value);
std::string format_date_time(DateTime dt);
std::string format_time(TimeOfDay t);

}  // namespace sornela
