#pragma once

#include <QString>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace sornela {

//! Text of the core is UTF-8 in std::string; Qt's is QString. The two conversions, named once.
inline QString to_qstring(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string to_utf8(const QString& text) { return text.toStdString(); }

//! The number the whole text spells in C syntax (no spaces, no "+"), or nothing.
template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
    Number value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace sornela
