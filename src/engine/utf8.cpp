// UTF-8 encoding and decoding of single code points, and the repair of ill-formed text.
#include "src/engine/utf8.h"

namespace korvane::engine {
namespace {

void append_replacement(std::string& out) {
  out += "\xEF\xBF\xBD";
}

}  // namespace

// Each multi-byte branch writes the lead and middle bytes, and the shared line at the end adds the
// last one, which holds the low six bits in all three forms. U+20AC takes the three-byte branch:
// E2, 82, then AC. Surrogates are not checked for and get encoded like other values.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  char bytes[4];
  std::size_t n;
  if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    n = 2;
  } else if (cp < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    n = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    n = 4;
  }
  bytes[n - 1] = static_cast<char>(0x80 | (cp & 0x3F));
  out.append(bytes, n);
}

char32_t decode_utf8(std::string_view text, std::size_t& pos) noexcept {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // A continuation byte, 80 to BF, cannot start a character and gets length 1, which the next test
  // turns into U+FFFD.
  std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // Never read past the text, even if it breaks the contract: a stray byte decodes to U+FFFD.
  if (n == 1 || n > text.size() - pos) {
    ++pos;
    return U'\uFFFD';
  }
  // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  char32_t cp = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  pos += n;
  // Four bytes carry 21 bits, up to 0x1FFFFF, so a value past the last code point is still
  // possible here.
  return cp <= 0x10FFFF ? cp : U'\uFFFD';
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    const unsigned char lead = at(i);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Only the first trailing byte has a range that depends on the lead: A0 after E0 and 90 after
    // F0 shut out overlong forms, 9F after ED shuts out surrogates, and 8F after F4 stops at
    // U+10FFFF.
    std::size_t trail = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
    } else if (lead == 0xE0) {
      trail = 2, low = 0xA0;
    } else if (lead == 0xED) {
      trail = 2, high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
      trail = 2;
    } else if (lead == 0xF0) {
      trail = 3, low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      trail = 3;
    } else if (lead == 0xF4) {
      trail = 3, high = 0x8F;
    } else {
      append_replacement(out);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool valid = true;
    for (std::size_t k = 0; k < trail; ++k, ++j) {
      const unsigned char lo = k == 0 ? low : 0x80;
      const unsigned char hi = k == 0 ? high : 0xBF;
      if (j >= n || at(j) < lo || at(j) > hi) {
        valid = false;
        break;
      }
    }
    if (valid) {
      out.append(bytes.substr(i, trail + 1));
    } else {
      append_replacement(out);
    }
    // On failure j stands on the byte that did not fit, which is then read again as a lead: E2 82
    // 41 gives one U+FFFD and then "A".
    i = j;
  }
  return out;
}

}  // namespace korvane::engine
