// Strings, string lists, texts and fonts through host code, in a companion file the test makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/forkwell/tests/forkwell_fixture.h"

namespace {

class StringsTest : public ForkwellTest {
 protected:
  void SetUp() override {
    ForkwellTest::SetUp();
    file_ = CreateCompanion("Strings.osd");
    ASSERT_GT(file_, 0);
  }
  int file_ = 0;
};

TEST_F(StringsTest, StringsByIdAndByName) {
  EXPECT_EQ(Number("Forkwell.SetString(200; \"Greeting\"; \"Hello\")"), 0);
  EXPECT_EQ(Eval("Forkwell.GetString(200; \"\")"), "Hello");
  EXPECT_EQ(Eval("Forkwell.GetString(0; \"greeting\")"), "Hello");
  EXPECT_EQ(Number("Forkwell.SetString(0; \"Greeting\"; \"Hi there\")"), 0);
  EXPECT_EQ(Eval("Forkwell.GetString(200; \"\")"), "Hi there");
  EXPECT_EQ(Eval("Forkwell.GetString(0; \"Unknown\")"), "");
  EXPECT_EQ(Number("Forkwell.SetString(0; \"Unknown\"; \"x\")"), -50);
  EXPECT_EQ(Eval("Forkwell.ResourceName(\"STR \"; 200)"), "Greeting");
}

TEST_F(StringsTest, ListItemsGrowAndKeepWhatFollows) {
  // A missing list is made in the current file.
  EXPECT_EQ(Number("Forkwell.SetListItem(300; \"\"; 1; \"one\")"), 0);
  EXPECT_EQ(Number("Forkwell.SetListItem(300; \"\"; 2; \"two\")"), 0);
  EXPECT_EQ(Number("Forkwell.CountListItems(300; \"\")"), 2);
  EXPECT_EQ(Number("Forkwell.SetListItem(300; \"Numbers\"; 5; \"five\")"), 0);
  EXPECT_EQ(Number("Forkwell.CountListItems(0; \"Numbers\")"), 5);
  EXPECT_EQ(Eval("Forkwell.GetListItem(300; \"\"; 3)"), "");
  EXPECT_EQ(Eval("Forkwell.GetListItem(300; \"\"; 4)"), "");
  EXPECT_EQ(Eval("Forkwell.GetListItem(300; \"\"; 5)"), "five");
  // A shorter and a longer item in the middle keep the items after them.
  EXPECT_EQ(Number("Forkwell.SetListItem(300; \"\"; 2; \"2\")"), 0);
  EXPECT_EQ(Eval("Forkwell.GetListItem(300; \"\"; 5)"), "five");
  EXPECT_EQ(Number("Forkwell.SetListItem(300; \"\"; 1; \"the first of them\")"), 0);
  EXPECT_EQ(Eval("Forkwell.GetListItem(300; \"\"; 2)"), "2");
  EXPECT_EQ(Eval("Forkwell.GetListItem(300; \"\"; 5)"), "five");
  EXPECT_EQ(Number("Forkwell.CountListItems(300; \"\")"), 5);
  // Bad ids and indexes.
  EXPECT_EQ(Number("Forkwell.SetListItem(0; \"\"; 1; \"x\")"), -50);
  EXPECT_EQ(Number("Forkwell.SetListItem(300; \"\"; 0; \"x\")"), -50);
  EXPECT_EQ(Number("Forkwell.CountListItems(301; \"\")"), 0);
}

TEST_F(StringsTest, ListsAndArrays) {
  host().SetTextArray("names", {"ant", "bee", "cat"});
  EXPECT_EQ(Number("Forkwell.ArrayToList(names; 400; \"Animals\")"), 0);
  EXPECT_EQ(Number("Forkwell.CountListItems(0; \"Animals\")"), 3);
  Run("array back: text[0]");
  EXPECT_EQ(Number("Forkwell.ListToArray(400; \"\"; back)"), 0);
  EXPECT_EQ(host().GetTextArray("back"), (std::vector<std::string>{"ant", "bee", "cat"}));

  host().SetStringArray("codes", {"x1", "y22"}, 8);
  EXPECT_EQ(Number("Forkwell.NamedArrayToList(\"codes\"; 401; \"\")"), 0);
  Run("array named: text[0]");
  EXPECT_EQ(Number("Forkwell.ListToNamedArray(401; \"\"; \"named\")"), 0);
  EXPECT_EQ(host().GetTextArray("named"), (std::vector<std::string>{"x1", "y22"}));

  // Writing over a list replaces it whole.
  host().SetTextArray("one", {"only"});
  EXPECT_EQ(Number("Forkwell.ArrayToList(one; 400; \"\")"), 0);
  EXPECT_EQ(Number("Forkwell.CountListItems(400; \"\")"), 1);

  // A variable that is no text array is left alone and the lookup's status answered.
  host().SetInteger("notArray", 7);
  EXPECT_EQ(Number("Forkwell.ListToNamedArray(400; \"\"; \"notArray\")"), 0);
  EXPECT_EQ(host().GetInteger("notArray"), 7);
  EXPECT_EQ(Number("Forkwell.ListToNamedArray(499; \"\"; \"named\")"), -192);
  EXPECT_EQ(host().GetTextArray("named").size(), 2u);
  EXPECT_EQ(Number("Forkwell.ListToNamedArray(0; \"\"; \"named\")"), -50);
  // A list of no items leaves the named array as it was.
  host().SetTextArray("none", {});
  EXPECT_EQ(Number("Forkwell.ArrayToList(none; 402; \"\")"), 0);
  EXPECT_EQ(Number("Forkwell.ListToNamedArray(402; \"\"; \"named\")"), 0);
  EXPECT_EQ(host().GetTextArray("named").size(), 2u);
  // Only text arrays take the items.
  host().SetIntegerArray("numbers", {1, 2});
  EXPECT_EQ(Number("Forkwell.ListToArray(400; \"\"; numbers)"), -50);
  EXPECT_EQ(Number("Forkwell.ListToArray(0; \"Nothing\"; back)"), -192);
}

TEST_F(StringsTest, TextsAndTheirFile) {
  std::string long_text(1000, 'z');
  host().SetText("body", "First line\rSecond line");
  EXPECT_EQ(Number("Forkwell.SetText(500; \"Body\"; body)"), 0);
  EXPECT_EQ(Eval("Forkwell.GetText(500; \"\")"), "First line\rSecond line");
  host().SetText("body", long_text);
  EXPECT_EQ(Number("Forkwell.SetText(0; \"Body\"; body)"), 0);
  EXPECT_EQ(Eval("Forkwell.GetText(0; \"Body\")"), long_text);
  EXPECT_EQ(Number("Forkwell.SetText(0; \"Nobody\"; body)"), -50);
  // A missing text leaves the result as it was: empty.
  EXPECT_EQ(Eval("Forkwell.GetText(501; \"\")"), "");

  // Everything is in the file once it is closed, and comes back when it is opened again.
  EXPECT_EQ(Number("Forkwell.SetString(200; \"\"; \"kept\")"), 0);
  EXPECT_EQ(Number("Forkwell.CloseFile(" + std::to_string(file_) + ")"), 0);
  EXPECT_EQ(Eval("Forkwell.GetString(200; \"\")"), "");
  int again = OpenCompanion("Strings.osd");
  ASSERT_GT(again, 0);
  EXPECT_EQ(Eval("Forkwell.GetString(200; \"\")"), "kept");
  EXPECT_EQ(Eval("Forkwell.GetText(500; \"\")"), long_text);
}

TEST_F(StringsTest, Fonts) {
  Run("array fonts: text[0]");
  EXPECT_EQ(Number("Forkwell.FontsToArray(fonts)"), 0);
  std::vector<std::string> fonts = host().GetTextArray("fonts");
  ASSERT_GT(fonts.size(), 0u);
  int number = Number("Forkwell.FontNumber(\"" + fonts[0] + "\")");
  EXPECT_EQ(Eval("Forkwell.FontName(" + std::to_string(number) + ")"), fonts[0]);
  EXPECT_EQ(Number("Forkwell.FontNumber(\"No Such Font\")"), 0);
  EXPECT_EQ(Eval("Forkwell.FontSizeAvailable(\"No Such Font\"; 12)"), "False");
  Run("array named: text[0]");
  EXPECT_EQ(Number("Forkwell.FontsToNamedArray(\"named\")"), 0);
  EXPECT_EQ(host().GetTextArray("named"), fonts);
  host().SetInteger("notArray", 1);
  EXPECT_EQ(Number("Forkwell.FontsToNamedArray(\"notArray\")"), -50);
  host().SetIntegerArray("numbers", {1});
  EXPECT_EQ(Number("Forkwell.FontsToArray(numbers)"), -50);
}

}  // namespace
