// UTF-8 encoding and decoding of single code points, and the repair of ill-formed text.
#include "src/engine/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace korvane::engine {
namespace {

struct Encoding {
  char32_t cp;
  // Ends at the first NUL, so U+0000 cannot be listed here and has its own test below.
  const char* utf8;
};
void PrintTo(const Encoding& e, std::ostream* os) {
  *os << "U+" << std::hex << static_cast<std::uint32_t>(e.cp);
}

class Utf8 : public ::testing::TestWithParam<Encoding> {};

TEST_P(Utf8, EncodesAndDecodes) {
  // The leading x shows that append_utf8 keeps existing text, and makes decoding start past
  // position 0.
  std::string out = "x";
  append_utf8(out, GetParam().cp);
  EXPECT_EQ(out, std::string("x") + GetParam().utf8);
  std::size_t pos = 1;
  EXPECT_EQ(decode_utf8(out, pos), GetParam().cp);
  EXPECT_EQ(pos, out.size());
}

// The pairs 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and 0x10000 sit on either side of each change
// in length. U+00DF splits into the bits 00011 and 011111, giving 0xC0 + 3 = 0xC3 and 0x80 + 0x1F
// = 0x9F.
INSTANTIATE_TEST_SUITE_P(
    CodePoints, Utf8,
    ::testing::Values(Encoding{U'A', "A"}, Encoding{0x7F, "\x7F"}, Encoding{0x80, "\xC2\x80"},
                      Encoding{0xDF, "\xC3\x9F"}, Encoding{0x7FF, "\xDF\xBF"},
                      Encoding{0x800, "\xE0\xA0\x80"}, Encoding{0xFFFD, "\xEF\xBF\xBD"},
                      Encoding{0xFFFF, "\xEF\xBF\xBF"}, Encoding{0x10000, "\xF0\x90\x80\x80"},
                      Encoding{0x1F600, "\xF0\x9F\x98\x80"},
                      Encoding{0x10FFFF, "\xF4\x8F\xBF\xBF"}));

TEST(DecodeUtf8, NulIsOneCharacter) {
  // The explicit length keeps the leading NUL, where a plain C string would be taken as empty.
  const std::string text("\0A", 2);
  std::size_t pos = 0;
  EXPECT_EQ(decode_utf8(text, pos), U'\0');
  EXPECT_EQ(decode_utf8(text, pos), U'A');
  EXPECT_EQ(pos, 2u);
}

TEST(DecodeUtf8, NeverReadsPastAMalformedEnd) {
  // Outside the contract, but a truncated or stray byte must not read out of bounds.
  for (const char* bad : {"\xF0\x9F\x98", "\xE2\x82", "\xC3", "\x80", "\xBF", "\xFF"}) {
    const std::string text(bad);
    std::size_t pos = 0;
    EXPECT_EQ(decode_utf8(text, pos), U'\uFFFD');
    // Just one byte is passed over, even for the three bytes F0 9F 98; replace_invalid_utf8
    // instead turns that whole prefix into one U+FFFD.
    EXPECT_EQ(pos, 1u);
  }
}

TEST(DecodeUtf8, BeyondTheLastCodePointIsReplaced) {
  // The four bytes carry 0x1FFFFF, above 0x10FFFF, and are passed over together. The literal is
  // split because A is a hex digit and would otherwise extend the last escape.
  const std::string text(
      "\xF7\xBF\xBF\xBF"
      "A");
  std::size_t pos = 0;
  EXPECT_EQ(decode_utf8(text, pos), U'\uFFFD');
  EXPECT_EQ(pos, 4u);
}

// The repair of ill-formed text, case by case as Python's bytes.decode("utf-8", "replace").
struct Repair {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::string_view bytes;
  std::string_view repaired;
};
void PrintTo(const Repair& r, std::ostream* os) {
  *os << r.name;
}

class ReplaceInvalidUtf8 : public ::testing::TestWithParam<Repair> {};

TEST_P(ReplaceInvalidUtf8, ReplacesEachMaximalIllFormedPart) {
  EXPECT_EQ(replace_invalid_utf8(GetParam().bytes), GetParam().repaired);
}

using std::string_view_literals::operator""sv;
constexpr std::string_view kR = "\xEF\xBF\xBD";  // U+FFFD

// One U+FFFD covers the longest prefix that could still begin a valid sequence. E2 82 is such a
// prefix and gives one; in ED A0 80 the byte after ED may only be 80 to 9F, so ED, A0 and 80 are
// replaced one by one, giving three.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceInvalidUtf8,
    ::testing::Values(
        Repair{"Empty", ""sv, ""sv}, Repair{"Ascii", "plain ASCII"sv, "plain ASCII"sv},
        Repair{"NulKept", "a\0b"sv, "a\0b"sv},
        Repair{"WellFormedKept", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"sv,
               "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"sv},
        Repair{"EncodedSurrogate", "\xED\xA0\x80"sv, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"sv},
        Repair{"StrayContinuation", "\x80"sv, kR}, Repair{"InvalidByte", "\xFF"sv, kR},
        Repair{"OverlongTwoBytes", "\xC0\xAF"sv, "\xEF\xBF\xBD\xEF\xBF\xBD"sv},
        Repair{"OverlongThreeBytes", "\xE0\x80\x80"sv, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"sv},
        Repair{"TruncatedAtTheEnd", "\xE2\x82"sv, kR},
        Repair{"TruncatedFourBytes", "\xF0\x9F\x98"sv, kR},
        Repair{"TruncatedBeforeAscii",
               "\xE2\x82"
               "A"sv,
               "\xEF\xBF\xBD"
               "A"sv},
        Repair{"BeyondTheLastCodePoint", "\xF4\x90\x80\x80"sv,
               "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"sv},
        Repair{"LeadBeyondF4", "\xF5\x80"sv, "\xEF\xBF\xBD\xEF\xBF\xBD"sv}),
    [](const ::testing::TestParamInfo<Repair>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane::engine
