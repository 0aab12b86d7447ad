#pragma once
// Errors are values: an operation returns its value or the exact error text the caller shows.
// An error is of a kind: a failure, or a step the user called off (a question answered "no"),
// which is no failure; QM_TRY and take_error() keep the kind.
//
//   Result<int> parse(std::string_view s);
//   auto r = parse("42");
//   if (!r) return Error{r.error()};
//   int v = QM_TRY(parse("7"));      // inside a function returning Result<U> or Status
//   if (!answer) return err("Not confirmed.", ErrorKind::cancelled);
//
#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillmar {

enum class ErrorKind { failed, cancelled };

struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::failed;
};

inline Error err(std::string message, ErrorKind kind = ErrorKind::failed) { return Error{std::move(message), kind}; }

template <class T>
class [[nodiscard]] Result {
public:
    using value_type = T;
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class U,
              std::enable_if_t<std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
                                   !std::is_same_v<std::decay_t<U>, Error> &&
                                   !std::is_same_v<std::decay_t<U>, Result>,
                               int> = 0>
    Result(U&& value) : v_(std::in_place_index<0>, T(std::forward<U>(value))) {}
    Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(v_); }
    const T& value() const& { assert(ok()); return std::get<0>(v_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { assert(!ok()); return std::get<1>(v_).message; }
    ErrorKind error_kind() const { assert(!ok()); return std::get<1>(v_).kind; }
    Error take_error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    using value_type = void;
    Result() = default;
    Result(Error e) : error_(std::move(e)), failed_(true) {}
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    void value() const { assert(ok()); }
    const std::string& error() const { assert(!ok()); return error_.message; }
    ErrorKind error_kind() const { assert(!ok()); return error_.kind; }
    Error take_error() && { return std::move(error_); }

private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

inline Status ok_status() { return Status{}; }

namespace detail {
template <class T>
T result_value(Result<T>&& r) { return std::move(r).value(); }
inline void result_value(Result<void>&&) {}
}  // namespace detail

}  // namespace quillmar

// Evaluates a Result; on failure returns its error from the enclosing function, else yields the
// value (a GNU statement expression, supported by g++ and clang).
#define QM_TRY(...)                                                            \
    ({                                                                         \
        auto qm_try_result_ = (__VA_ARGS__);                                   \
        if (!qm_try_result_.ok()) return std::move(qm_try_result_).take_error(); \
        ::quillmar::detail::result_value(std::move(qm_try_result_));           \
    })
