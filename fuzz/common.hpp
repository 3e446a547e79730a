/*
 * Turns the fuzzer's bytes into a string of exactly size bytes, NUL bytes included.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace telvo::fuzz {

inline std::string text_of(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace telvo::fuzz
