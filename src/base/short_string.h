// A length-prefixed byte string of fixed capacity, as the program's records store it:
// one length byte and up to N bytes. Every assignment and append cuts to N.
// The bytes are Mazovia text; nothing here converts code pages.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "a ShortString holds 1 to 255 characters");
  static constexpr std::size_t kCapacity = N;

  std::uint8_t length = 0;
  std::array<char, N> chars{};

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { Assign(text); }
  constexpr ShortString(const char* text) { Assign(std::string_view(text)); }
  template <std::size_t M>
  constexpr ShortString(const ShortString<M>& other) {
    Assign(other.view());
  }
  // Any other text type (a compile-time Mazovia literal, std::string).
  template <typename T>
  requires std::is_convertible_v<const T&, std::string_view>
  constexpr ShortString(const T& text) { Assign(std::string_view(text)); }

  constexpr ShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  constexpr ShortString& operator=(const char* text) {
    Assign(std::string_view(text));
    return *this;
  }
  template <std::size_t M>
  constexpr ShortString& operator=(const ShortString<M>& other) {
    Assign(other.view());
    return *this;
  }
  template <typename T>
  requires std::is_convertible_v<const T&, std::string_view>
  constexpr ShortString& operator=(const T& text) {
    Assign(std::string_view(text));
    return *this;
  }

  constexpr void Assign(std::string_view text) {
    length = static_cast<std::uint8_t>(std::min(text.size(), N));
    std::copy_n(text.data(), length, chars.data());
  }
  // Appends as much of the text as still fits.
  constexpr ShortString& operator+=(std::string_view text) {
    const std::size_t room = N - length;
    const std::size_t n = std::min(text.size(), room);
    std::copy_n(text.data(), n, chars.data() + length);
    length = static_cast<std::uint8_t>(length + n);
    return *this;
  }
  template <std::size_t M>
  constexpr ShortString& operator+=(const ShortString<M>& other) {
    return *this += other.view();
  }
  constexpr ShortString& operator+=(char c) { return *this += std::string_view(&c, 1); }

  constexpr std::string_view view() const { return {chars.data(), length}; }
  constexpr operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  constexpr std::size_t size() const { return length; }
  constexpr bool empty() const { return length == 0; }
  constexpr void clear() { length = 0; }
  // 0-based access to the characters in use.
  constexpr char& operator[](std::size_t i) { return chars[i]; }
  constexpr char operator[](std::size_t i) const { return chars[i]; }
  constexpr std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(chars[i]); }
  // Removes the character at index i (0-based); nothing happens past the end.
  constexpr void Erase(std::size_t i, std::size_t count = 1) {
    if (i >= length) return;
    count = std::min(count, length - i);
    std::copy(chars.begin() + i + count, chars.begin() + length, chars.begin() + i);
    length = static_cast<std::uint8_t>(length - count);
  }
};

template <std::size_t N, std::size_t M>
constexpr bool operator==(const ShortString<N>& a, const ShortString<M>& b) {
  return a.view() == b.view();
}
template <std::size_t N>
constexpr bool operator==(const ShortString<N>& a, std::string_view b) {
  return a.view() == b;
}
template <std::size_t N>
constexpr bool operator==(const ShortString<N>& a, const char* b) {
  return a.view() == std::string_view(b);
}

// Concatenation gives the widest string, cut to 255 as the original run-time does.
template <std::size_t N>
constexpr ShortString<255> operator+(const ShortString<N>& a, std::string_view b) {
  ShortString<255> r(a.view());
  r += b;
  return r;
}
template <std::size_t N, std::size_t M>
constexpr ShortString<255> operator+(const ShortString<N>& a, const ShortString<M>& b) {
  return a + b.view();
}
template <std::size_t N>
constexpr ShortString<255> operator+(std::string_view a, const ShortString<N>& b) {
  ShortString<255> r(a);
  r += b.view();
  return r;
}

using String255 = ShortString<255>;

}  // namespace base
