#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sornela {

//! The two ways reading a workbook can fail.
enum class ReadErrorKind { SheetNotFound, ReadFailure };

struct ReadError {
    ReadErrorKind kind;
    std::string detail;
};

//! The detail of the read failure of a password-protected (encrypted) workbook.
inline constexpr const char* kPasswordProtectedDetail = "password-protected workbook";
//! The detail of the read failure of a workbook in the old binary format (.xls).
inline constexpr const char* kLegacyBinaryWorkbookDetail = "legacy binary workbook (.xls)";

//! A value read from a workbook, or why it could not be read.
template <class T>
class ReadResult {
  public:
    ReadResult(T value) : data_(std::move(value)) {}
    ReadResult(ReadError error) : data_(std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(data_); }
    const T& value() const { return std::get<0>(data_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const ReadError& error() const { return std::get<1>(data_); }

  private:
    std::variant<T, ReadError> data_;
};

}  // namespace sornela
