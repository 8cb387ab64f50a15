// The picture formatter against the printf-based formatting it replaced: every value and
// picture must give the same text, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "toolkit/string_helpers.h"

namespace {

// The former decimal mode, printf at its heart, kept here as the oracle.
std::string PrintfPicture(double value, std::string picture) {
  // Cut first, so that an overflow also returns the shortened picture and not the one passed in.
  picture = picture.substr(0, 19);
  if (picture.find('#') == std::string::npos) return "";  // only decimal pictures are compared
  if (!std::isfinite(value)) return picture;
  const size_t point = picture.find('.');
  const auto places = [&](size_t from, size_t to) {
    return static_cast<int>(std::count(picture.begin() + from, picture.begin() + to, '#'));
  };
  // The largest double has 309 digits before the point; with a sign, a point and at most 18
  // decimals it still fits well within 512 bytes.
  char buf[512];
  std::string s;
  if (point == std::string::npos) {
    const int digits = places(0, picture.size());
    std::snprintf(buf, sizeof buf, "%*.*f", digits, 0, value);
    s = buf;
    if (s.size() > static_cast<size_t>(digits)) return picture;
  } else {
    // Only the first point separates the two counts. In "#.#.#" one place stands before it and two
    // after, so 1.5 is printed as "1.50".
    const int before = places(0, point);
    const int after = places(point + 1, picture.size());
    // With no decimals printf leaves out the point, so the format adds it: 5 in "####." gives "
    // 5.". The point is needed by the search below.
    if (after == 0)
      std::snprintf(buf, sizeof buf, "%*.*f.", before, 0, value);
    else
      std::snprintf(buf, sizeof buf, "%*.*f", before + after + 1, after, value);
    s = buf;
    if (s.find('.') > static_cast<size_t>(before)) return picture;  // literals give no room
  }
  // A place directly before a colon asks for leading zeros, as in a clock. 905 in "##:##" is
  // printed as " 905" and becomes "0905", then "09:05". Filling stops at the first character that
  // is not a blank, so -5 gives "00:-5" with the sign left where it was.
  if (picture.find("#:") != std::string::npos) {
    size_t at = 0;
    for (char p : picture) {
      if (p != '#') continue;
      if (at >= s.size() || s[at] != ' ') break;
      s[at++] = '0';
    }
  }
  std::string out = picture;
  // Places and points both move the cursor in s, while other literals stay and use up nothing. For
  // 1.5 in "#.#.#" the text is "1.50": the second point skips the "0", the last place finds the
  // text used up and gets a blank, and the result is "1.5. ".
  for (size_t i = 0, at = 0; i < out.size(); ++i) {
    if (picture[i] == '#') out[i] = at < s.size() ? s[at] : ' ';
    if (picture[i] == '#' || picture[i] == '.') ++at;
  }
  return out;
}

// clang-format off
const char* const kPictures[] = {
    "#",          "##",          "###",          "####",         "#####",
    "###.",       "####.",       "#.#",          "##.#",         "##.##",
    "###.##",     "####.##",     "#.###",        "##.###",       "#.######",
    "##:##",      "###:##",      "##:##.#",      "U=###.# V",    "#.#.#",
    "  ####.##",  "   ####.##",  "############", ".##",          "##.",
    "###########.#######",       "##################X",          "#################.#",
};
// clang-format on

std::vector<double> Values() {
  // clang-format off
  std::vector<double> v = {0.0,   -0.0,   0.5,    -0.5,   1.5,   -1.5,  2.5,    -2.5,
                           0.05,  0.15,   0.25,   0.35,   -0.25, 0.125, 0.375,  2.675,
                           1.005, 99.995, 99.996, 999.5,  9.95,  -9.95, 0.45,   1e-300,
                           5e-324, -5e-324, 1e15, 1e16,  1e19,  -1e19, 1e30,   1.7976931348623157e308,
                           -1.7976931348623157e308, 123456789.0, 4294967295.5, -2147483648.5};
  // clang-format on
  for (int i = -2000; i <= 2000; ++i) {
    v.push_back(i / 8.0);    // halves, quarters and eighths: exact ties
    v.push_back(i / 100.0);  // two decimals, never exact in binary
    v.push_back(i * 12.345);
  }
  for (int e = -20; e <= 25; ++e) {
    v.push_back(std::pow(10.0, e));
    v.push_back(-5 * std::pow(10.0, e));
    // The largest double below a power of ten often rounds up to one digit more, which decides
    // whether it fits.
    v.push_back(std::nextafter(std::pow(10.0, e), 0.0));
  }
  // A fixed seed makes the engine deliver the same sequence on each run, so a mismatch can be
  // repeated.
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> small(-100000, 100000);
  std::uniform_int_distribution<uint64_t> bits;
  for (int i = 0; i < 4000; ++i) {
    v.push_back(small(random));
    double any;
    const uint64_t b = bits(random);
    // Random bit patterns reach the whole range of exponents, which the uniform range above does
    // not; patterns for infinity and NaN are dropped below.
    std::memcpy(&any, &b, sizeof any);
    if (std::isfinite(any)) v.push_back(any);
  }
  return v;
}

TEST(FormatPicture, SameTextAsPrintfOverManyValuesAndPictures) {
  const std::vector<double> values = Values();
  size_t compared = 0;
  size_t overflowed = 0;
  for (const char* picture : kPictures) {
    for (double value : values) {
      const std::string expected = PrintfPicture(value, picture);
      ASSERT_EQ(tk::FormatPicture(value, picture), expected) << value << " in " << picture;
      ++compared;
      // A number text cannot equal its picture, because each "#" in it is replaced, so equality
      // means overflow.
      if (expected == std::string(picture).substr(0, 19)) ++overflowed;
    }
  }
  // Both the number texts and the overflow to the picture itself are covered.
  EXPECT_GT(overflowed, compared / 10);
  EXPECT_LT(overflowed, compared * 9 / 10);
}

// Exact ties go to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2. 2.675 is no
// tie, since its binary value lies slightly below, and gives 2.67. 9.5 becomes 10 and overflows
// one place. The oracle is held to the same table, so both cannot drift together unnoticed.
TEST(FormatPicture, RoundingAsPrintfAtTies) {
  struct Case {
    double value;
    const char* picture;
    const char* out;
  } cases[] = {
      {0.5, "#", "0"},         {1.5, "#", "2"},         {2.5, "#", "2"},
      {-0.5, "##", "-0"},      {0.125, "#.##", "0.12"}, {0.375, "#.##", "0.38"},
      {2.675, "#.##", "2.67"}, {-0.0, "##.#", "-0.0"},  {-2.5, "##", "-2"},
      {9.5, "#", "#"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tk::FormatPicture(c.value, c.picture), c.out) << c.value << " " << c.picture;
    EXPECT_EQ(PrintfPicture(c.value, c.picture), c.out) << c.value << " " << c.picture;
  }
}

}  // namespace
