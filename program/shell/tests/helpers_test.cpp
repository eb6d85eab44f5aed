/*
 * Pins down the text helpers by exact results: joining mixed items, slugs, number and duration
 * text, menu labels, UTF-8 checks and the data folder's place. The cases share no state and can
 * run in any order. Larger ones loop over a table of inputs and expected results and stream the
 * row's text, so that a failure names its row. Some helpers edit the list they are given, so those
 * tests check the list afterwards as well as the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "shell/helpers.h"

using namespace std::string_literals;

TEST(Make, RemovesFirstEmptyTextAndDropsLeadingBackslash) {
    std::vector<MakeItem> items{""s, "\\"s, "report.pptx"s};
    EXPECT_EQ(make(items).data, "report.pptx");
    ASSERT_EQ(items.size(), 2u);  // the caller's list lost the empty text
    EXPECT_EQ(std::get<std::string>(items[0]), "\\");
    EXPECT_EQ(std::get<std::string>(items[1]), "report.pptx");
}

// With the first empty text gone the list is "", "\", "x". The backslash is now second, not
// leading, so it is joined like other text.
TEST(Make, OnlyFirstEmptyTextGoesSoBackslashStays) {
    std::vector<MakeItem> items{""s, ""s, "\\"s, "x"s};
    EXPECT_EQ(make(items).data, "\\x");
    EXPECT_EQ(items.size(), 3u);
}

// Two removals happen, one per type: the empty text at index 2 and the empty bytes at index 0. The
// later empties survive and add nothing to the result.
TEST(Make, EmptyTextAndEmptyBytesAreRemovedSeparately) {
    std::vector<MakeItem> items{Bytes{""}, "a"s, ""s, Bytes{""}, ""s};
    EXPECT_EQ(make(items).data, "a");
    // first empty text and first empty byte string removed, the rest stays
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(std::get<std::string>(items[0]), "a");
    EXPECT_EQ(std::get<Bytes>(items[1]).data, "");
    EXPECT_EQ(std::get<std::string>(items[2]), "");
}

TEST(Make, LoneBackslashAsByteIsDroppedToo) {
    std::vector<MakeItem> items{Bytes{"\\"}, "name"s};
    EXPECT_EQ(make(items).data, "name");
    EXPECT_EQ(items.size(), 2u);  // left out of the result, kept in the list
}

TEST(Make, FolderBackslashNameKeepsBackslashInside) {
    std::vector<MakeItem> items{"folder"s, "\\"s, "name"s};
    EXPECT_EQ(make(items).data, "folder\\name");
}

// The text goes in as UTF-8, two bytes for the accented letter, while the byte string is copied
// raw: 0xff is never valid UTF-8 and still passes.
TEST(Make, JoinsNumbersTextsAndBytes) {
    std::vector<MakeItem> items{5LL, "é"s, Bytes{"\xff\x01"}, -12LL};
    Bytes out = make(items);
    EXPECT_EQ(out.data, "5\xc3\xa9\xff\x01-12");
}

TEST(Make, EmptyListGivesEmptyBytes) {
    std::vector<MakeItem> items;
    EXPECT_EQ(make(items).data, "");
    std::vector<MakeItem> only_empty{""s};
    EXPECT_EQ(make(only_empty).data, "");
    EXPECT_TRUE(only_empty.empty());
}

// Text items are validated, unlike byte items, so a bad one throws even when valid text comes
// before it.
TEST(Make, TextThatIsNotUtf8Fails) {
    std::vector<MakeItem> items{"ok"s, "\xed\xa0\x80"s};  // an encoded surrogate
    EXPECT_THROW(make(items), std::invalid_argument);
}

// White space and hyphens collapse into one hyphen, other punctuation vanishes without one
// ("Q1/Q2" gives "q1q2"), and hyphens and underscores are trimmed at the ends only. Letters with
// no ASCII form are dropped, so a slug can be empty and callers must expect that.
TEST(Slugify, Examples) {
    const std::pair<const char*, const char*> cases[] = {
        {"My Talk: Part 2!", "my-talk-part-2"},
        {"Résumé (final)", "resume-final"},
        {"A & B", "a-b"},
        {"Q1/Q2 Plan", "q1q2-plan"},
        {"a_b - c", "a_b-c"},
        {"___", ""},
        {"Привет мир", ""},
        {"日本語", ""},
        {"!!!", ""},
        {"", ""},
        {"  --Hello__World--  ", "hello__world"},
        {"tab\there\nnew", "tab-here-new"},
        {"ﬁle Ⅻ", "file-xii"},  // compatibility forms fold to ASCII
        {"_-_x_-_", "x"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(slugify(in), out) << in;
}

TEST(Slugify, UnicodeKeepsLettersOfEveryScript) {
    EXPECT_EQ(slugify("Привет Мир!", true), "привет-мир");
    EXPECT_EQ(slugify("Résumé (final)", true), "résumé-final");
    EXPECT_EQ(slugify("日本語 テスト", true), "日本語-テスト");
    EXPECT_EQ(slugify("ﬁle", true), "file");  // NFKC
    // Lower-casing depends on position: the capital sigma at the end of the word becomes the final
    // form, not the ordinary one.
    EXPECT_EQ(slugify("ΟΔΟΣ", true), "οδος");
}

// Plain notation runs from 0.0001 up to below 1e16, with ".0" added to whole numbers; outside that
// range an exponent of at least two digits is used. The sum 0.1 + 0.2 needs 17 digits to read back
// as the same double.
TEST(FloatText, ShortestRoundTripPythonStyle) {
    const std::pair<double, const char*> cases[] = {
        {5.0, "5.0"},       {0.1, "0.1"},         {1e-05, "1e-05"},   {1e16, "1e+16"},
        {100000.0, "100000.0"}, {-2.5, "-2.5"},   {0.5, "0.5"},       {1.0, "1.0"},
        {0.0001, "0.0001"}, {1e15, "1000000000000000.0"}, {0.3, "0.3"}, {1.5e16, "1.5e+16"},
        {123.456, "123.456"}, {-0.0, "-0.0"},     {1e100, "1e+100"},  {2.5e-7, "2.5e-07"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(float_text(in), out) << out;
    EXPECT_EQ(float_text(std::nan("")), "nan");
}

// Menus take a single ampersand as a mnemonic mark and a tab as the start of the shortcut text.
// Each ampersand is therefore doubled, two becoming four, and a tab turns into a space.
TEST(MenuLabel, ShowsAmpersandsAndTabsAsText) {
    EXPECT_EQ(menu_label("External link to http://x/?a=1&b=2"), "External link to http://x/?a=1&&b=2");
    EXPECT_EQ(menu_label("a\tb&&c"), "a b&&&&c");
    EXPECT_EQ(menu_label("Text."), "Text.");
}

// Underscores count only between two digits, so "1_0" is 10 but "1_" and "1__0" fail. Too large a
// number becomes infinity and too small a one zero, rather than an error.
TEST(ParseFloat, ReadsWhatPythonReads) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<const char*, double> numbers[] = {
        {"2", 2},         {" 2 ", 2},        {"\t-1.5\n", -1.5}, {"+3", 3},
        {".5", 0.5},      {"5.", 5},         {"1e1", 10},         {"2.5E-1", 0.25},
        {"1_0", 10},      {"1_000.2_5", 1000.25}, {"1e1_0", 1e10},  {"-0", -0.0},
        {"inf", inf},     {"-Infinity", -inf}, {"+INF", inf},      {"1e999", inf},
        {"-1e999", -inf}, {"1e-999", 0},     {"0.0000001e-400", 0},
        {"1.0936132983377078e-06", 1.0936132983377078e-06},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (auto [text, value] : numbers) {
        auto got = parse_float(text);
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(*got, value) << text;
        // -0.0 compares equal to 0.0, so the sign needs its own check.
        EXPECT_EQ(std::signbit(*got), std::signbit(value)) << text;
    }
    // NaN is unequal even to itself, so it cannot sit in the table above.
    EXPECT_TRUE(std::isnan(*parse_float("nan")));
    EXPECT_TRUE(std::isnan(*parse_float(" -NaN ")));
    const char* not_numbers[] = {"", " ", "2 x", "abc", ".", "e5", "1e", "1e+", "_1", "1_",
                                 "1__0", "1_.5", "1._5", "--1", "+-1", "0x10", "1,5", "in f",
                                 "nanx", "1 2"};
    for (const char* text : not_numbers) EXPECT_FALSE(parse_float(text)) << text;
}

// The returned reference is the caller's own list, with its numbers replaced by text; std::get
// would throw on an item still held as a number.
TEST(Stringify, ReplacesItemsInPlace) {
    std::vector<StrItem> list{0LL, 2.5, "x"s, 5.0, 1e-05, -7LL};
    std::vector<StrItem>& same = stringify(list);
    EXPECT_EQ(&same, &list);
    const char* expected[] = {"0", "2.5", "x", "5.0", "1e-05", "-7"};
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(std::get<std::string>(list[i]), expected[i]);
}

// Fractions are cut off and anything below one second reads "1 second". Zero parts are left out,
// and "and" appears only once there are hours: 3661 is 3600 + 60 + 1, but 61 stays "1 minute 1
// second".
TEST(Ttr, Table) {
    const std::pair<double, const char*> cases[] = {
        {0, "1 second"},
        {1, "1 second"},
        {-5, "1 second"},
        {0.9, "1 second"},
        {2, "2 seconds"},
        {59, "59 seconds"},
        {59.9, "59 seconds"},
        {60, "1 minute"},
        {61, "1 minute 1 second"},
        {62, "1 minute 2 seconds"},
        {120, "2 minutes"},
        {125, "2 minutes 5 seconds"},
        {3599, "59 minutes 59 seconds"},
        {3600, "1 hour"},
        {3601, "1 hour and 1 second"},
        {3660, "1 hour and 1 minute"},
        {3661, "1 hour 1 minute and 1 second"},
        {7322, "2 hours 2 minutes and 2 seconds"},
        {7200, "2 hours"},
        {7320, "2 hours and 2 minutes"},
        {3725, "1 hour 2 minutes and 5 seconds"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(ttr(in), out) << in;
}

TEST(Ttr, NonFiniteInputFails) {
    EXPECT_THROW(ttr(std::numeric_limits<double>::infinity()), std::domain_error);
    EXPECT_THROW(ttr(-std::numeric_limits<double>::infinity()), std::domain_error);
    EXPECT_THROW(ttr(std::nan("")), std::domain_error);
}

// The first input is a lead byte with no continuation byte; the second spells a slash in two bytes
// where one is enough.
TEST(Speak, ByteStringsMustBeUtf8) {
    EXPECT_THROW(speak(Bytes{"\xc3"}), std::invalid_argument);
    EXPECT_THROW(speak(Bytes{"\xc0\xaf"}), std::invalid_argument);  // overlong
}

TEST(Utf8, Validation) {
    EXPECT_TRUE(is_valid_utf8("plain"));
    EXPECT_TRUE(is_valid_utf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
    // The first two bytes of a three-byte character, cut short.
    EXPECT_FALSE(is_valid_utf8("\xe2\x82"));
    EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xe0\x80\xaf"));      // overlong
}

TEST(DataDir, IsBesideTheModule) {
    std::string dir = data_dir();
    // The length of "/data" is 5; a shorter path would wrap the subtraction and make substr throw.
    EXPECT_EQ(dir.substr(dir.size() - 5), "/data");
    EXPECT_TRUE(dir.find("/bin/data") != std::string::npos) << dir;
}
