#pragma once

#include <QString>
#include <optional>
#include <type_traits>
#include <utility>

namespace folia {

// What kind of failure a store operation met. The message says it to the user; the kind lets
// a caller tell a missing row from a damaged file without reading the text.
enum class StoreErrorKind {
    NotOpen,    // no usable file (none open, or its access password not given)
    NotFound,   // the group or document does not exist (any more)
    Invalid,    // a value the document rules refuse (empty or long title, unknown priority, ...)
    NameTaken,  // another group has that name, ignoring letter case
    Exists,     // a file of that name exists already
    NotOurs,    // the file is not a database of ours
    Damaged,    // the file is damaged
    Busy,       // another program holds the file
    ReadOnly,   // the file or its folder cannot be written
    DiskFull,   // no space left
    Failed,     // any other engine or file-system failure
    Canceled,   // the user stopped the work; nothing was changed
};

struct StoreError {
    StoreErrorKind kind = StoreErrorKind::Failed;
    QString message;  // why, in Spanish, one line
};

// The outcome of a store operation: the value, or why there is none. Every operation of the
// store answers with one; none reports failure any other way.
template <typename T = void>
class [[nodiscard]] StoreResult {
public:
    // Implicit both ways, so that an operation simply returns its value or its error.
    StoreResult(T value) : value_(std::move(value)) {}
    StoreResult(StoreError error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }

    // The value; on failure a default value (never read it without checking ok()). A
    // temporary result hands its value over, so that `for (x : store.groups().value())` is safe.
    const T& value() const& { return value_; }
    T value() && { return std::move(value_); }
    const T& operator*() const& { return value_; }
    T operator*() && { return std::move(value_); }
    const T* operator->() const { return &value_; }
    T valueOr(T fallback) const& { return ok() ? value_ : std::move(fallback); }

    // Why it failed; empty on success.
    QString error() const { return error_ ? error_->message : QString(); }
    std::optional<StoreErrorKind> errorKind() const {
        return error_ ? std::optional(error_->kind) : std::nullopt;
    }
    // The failure, to hand on as another operation's result (read only when !ok()).
    StoreError failure() const { return error_.value_or(StoreError{}); }

private:
    T value_{};
    std::optional<StoreError> error_;
};

template <>
class [[nodiscard]] StoreResult<void> {
public:
    StoreResult() = default;  // success
    StoreResult(StoreError error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    QString error() const { return error_ ? error_->message : QString(); }
    std::optional<StoreErrorKind> errorKind() const {
        return error_ ? std::optional(error_->kind) : std::nullopt;
    }
    StoreError failure() const { return error_.value_or(StoreError{}); }

private:
    std::optional<StoreError> error_;
};

}  // namespace folia
