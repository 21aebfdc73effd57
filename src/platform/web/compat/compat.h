// The C++20 pieces the browser toolchain's standard library (libc++ 13) lacks, given to every
// file of the browser build (cmake/web.cmake) so the game's code stays standard C++20. Each is
// used only where the library has none of its own; `<coroutine>` is the file beside this one.
#pragma once
#if defined(__EMSCRIPTEN__) && defined(__cplusplus)
#include <cstring>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <bit>
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

// Floating-point from_chars: strtod/strtof on a terminated copy, in the "C" locale the browser
// build always runs in. Only the general format, as the game uses.
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <string>
namespace ob_compat {
template <class F, F (*Parse)(const char*, char**)>
std::from_chars_result fromChars(const char* first, const char* last, F& value) {
  const std::string copy(first, last);
  if (copy.empty() || copy[0] == ' ' || copy[0] == '\t' || copy[0] == '+' || copy[0] == '\n')
    return {first, std::errc::invalid_argument};
  char* end = nullptr;
  errno = 0;
  const F parsed = Parse(copy.c_str(), &end);
  if (end == copy.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - copy.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = parsed;
  return {stop, std::errc{}};
}
}  // namespace ob_compat
namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return ob_compat::fromChars<double, std::strtod>(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return ob_compat::fromChars<float, std::strtof>(first, last, value);
}
}  // namespace std
#endif
