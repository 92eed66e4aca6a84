// UTF-8 encoding and decoding of single code points, and the repair of ill-formed text.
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

// A copy of `bytes` with each maximal ill-formed subsequence replaced by one U+FFFD, as
// Python's "replace" error handler does: an encoded surrogate (ED A0..BF 80..BF) becomes
// three replacement characters. Well-formed UTF-8 comes back unchanged.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_UTF8_H_
