// UTF-8 encoding and decoding of single code points.
#ifndef KORVANE_ENGINE_UTF8_H_
#define KORVANE_ENGINE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::engine {

// Appends the UTF-8 form (1 to 4 bytes) of scalar value `cp` to `out`.
void append_utf8(std::string& out, char32_t cp);

// Decodes the code point at `text[pos]` and advances `pos` past it.
// REQUIRES: `text` is well-formed UTF-8 and pos < text.size().
char32_t decode_utf8(std::string_view text, std::size_t& pos) noexcept;

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_UTF8_H_
