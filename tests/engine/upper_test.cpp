// The Unicode full upper-case mapping of single code points.
#include "src/engine/upper.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace korvane::engine {
namespace {

struct UpperCaseCase {
  char32_t cp;
  std::vector<char32_t> upper;
};
void PrintTo(const UpperCaseCase& c, std::ostream* os) {
  *os << "U+" << std::hex << static_cast<std::uint32_t>(c.cp);
}

class ToUpper : public ::testing::TestWithParam<UpperCaseCase> {};

TEST_P(ToUpper, GivesTheFullMapping) {
  const UpperCase result = to_upper(GetParam().cp);
  EXPECT_EQ(std::vector<char32_t>(result.cps.begin(), result.cps.begin() + result.size),
            GetParam().upper);
}

// The complete table is compared with Python's str.upper() by the table check; these are
// the cases that exercise each path of the lookup.
INSTANTIATE_TEST_SUITE_P(
    CodePoints, ToUpper,
    ::testing::Values(UpperCaseCase{U'a', {U'A'}}, UpperCaseCase{U'z', {U'Z'}},
                      UpperCaseCase{U'i', {U'I'}}, UpperCaseCase{U'A', {U'A'}},
                      UpperCaseCase{U'`', {U'`'}}, UpperCaseCase{U'{', {U'{'}},
                      UpperCaseCase{U'\0', {U'\0'}}, UpperCaseCase{0x7F, {0x7F}},
                      UpperCaseCase{0x00B5, {0x039C}},        // micro sign
                      UpperCaseCase{0x00DF, {U'S', U'S'}},    // sharp s
                      UpperCaseCase{0x00E9, {0x00C9}},        // e acute
                      UpperCaseCase{0x00F7, {0x00F7}},        // division sign, inside a range
                      UpperCaseCase{0x00FF, {0x0178}},        // y diaeresis
                      UpperCaseCase{0x0101, {0x0100}},        // alternating block
                      UpperCaseCase{0x0100, {0x0100}},        // its upper-case member
                      UpperCaseCase{0x0130, {0x0130}},        // capital I with dot stays
                      UpperCaseCase{0x0131, {U'I'}},          // dotless i
                      UpperCaseCase{0x0149, {0x02BC, U'N'}},  // n preceded by apostrophe
                      UpperCaseCase{0x017F, {U'S'}},          // long s
                      UpperCaseCase{0x01C5, {0x01C4}},        // title-case digraph
                      UpperCaseCase{0x0345, {0x0399}},        // combining ypogegrammeni
                      UpperCaseCase{0x0390, {0x0399, 0x0308, 0x0301}},  // three code points
                      UpperCaseCase{0x03C2, {0x03A3}},            // final sigma, no context rule
                      UpperCaseCase{0x1E9E, {0x1E9E}},            // capital sharp s stays
                      UpperCaseCase{0x1FB3, {0x0391, 0x0399}},    // alpha with ypogegrammeni
                      UpperCaseCase{0xFB00, {U'F', U'F'}},        // ligature ff
                      UpperCaseCase{0xFB03, {U'F', U'F', U'I'}},  // ligature ffi
                      UpperCaseCase{0x4E00, {0x4E00}},            // no case
                      UpperCaseCase{0x10428, {0x10400}},          // Deseret
                      UpperCaseCase{0x1E922, {0x1E900}},          // Adlam, near the table's end
                      UpperCaseCase{0x1F600, {0x1F600}},          // emoji
                      UpperCaseCase{0x10FFFF, {0x10FFFF}}));      // last code point

}  // namespace
}  // namespace korvane::engine
