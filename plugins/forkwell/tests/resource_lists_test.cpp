// Resources as items of their files: lists of types, ids and names, renaming, renumbering,
// attributes, deletion and copying between files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/forkwell/tests/forkwell_fixture.h"

namespace {

// Each test starts with string lists 128 and 129 and picture 130 in a fresh companion, and the
// expected ids, names and types below all rest on these three.
class ListsTest : public ForkwellTest {
 protected:
  void SetUp() override {
    ForkwellTest::SetUp();
    file_ = CreateCompanion("Lists.osd");
    ASSERT_GT(file_, 0);
    // Both lists are made from this one array, so each holds the items a and b.
    host().SetTextArray("items", {"a", "b"});
    ASSERT_EQ(Number("Forkwell.ArrayToList(items; 128; \"First\")"), 0);
    ASSERT_EQ(Number("Forkwell.ArrayToList(items; 129; \"Second\")"), 0);
    // The lengths 10 and 6 are passed because the bytes contain zeros, at which a plain C string
    // would end.
    host().SetPicture("pic", std::string("\x10\x00\x00\x00\x00\x00\x20\x00\x20\x00", 10) +
                                 std::string("\x00\x00\x00\x00\x01\x00", 6));
    ASSERT_EQ(Number("Forkwell.SetPicture(130; \"Logo\"; pic)"), 0);
  }
  int file_ = 0;
};

TEST_F(ListsTest, TypesIdsAndNames) {
  Run("array types: text[0]");
  EXPECT_EQ(Number("Forkwell.TypesToArray(types; 0)"), 0);
  // Two lists share one type, yet it is listed once.
  EXPECT_EQ(host().GetTextArray("types"), (std::vector<std::string>{"STR#", "PICT"}));
  Run("array named: text[0]");
  EXPECT_EQ(Number("Forkwell.TypesToNamedArray(\"named\"; 0)"), 0);
  EXPECT_EQ(host().GetTextArray("named"), (std::vector<std::string>{"STR#", "PICT"}));

  Run("array ids: integer[0]");
  EXPECT_EQ(Number("Forkwell.IdsToArray(\"STR#\"; ids; 0)"), 0);
  EXPECT_EQ(host().GetIntegerArray("ids"), (std::vector<int16_t>{128, 129}));
  Run("array longIds: longint[0]");
  // The same call fills a longint array; the kind of the variable passed decides the element size.
  EXPECT_EQ(Number("Forkwell.IdsToArray(\"STR#\"; longIds; 0)"), 0);
  EXPECT_EQ(host().GetLongintArray("longIds"), (std::vector<int32_t>{128, 129}));
  // The array namedIds was never declared, so the call itself has to make it, as an integer array.
  EXPECT_EQ(Number("Forkwell.IdsToNamedArray(\"STR#\"; \"namedIds\"; 0)"), 0);
  EXPECT_EQ(host().GetIntegerArray("namedIds"), (std::vector<int16_t>{128, 129}));
  host().SetRealArray("reals", {1.5});
  // Integer and longint arrays take ids, but a real array is refused with -50.
  EXPECT_EQ(Number("Forkwell.IdsToArray(\"STR#\"; reals; 0)"), -50);

  Run("array names: text[0]");
  EXPECT_EQ(Number("Forkwell.NamesToArray(\"STR#\"; names; 0)"), 0);
  EXPECT_EQ(host().GetTextArray("names"), (std::vector<std::string>{"First", "Second"}));
  // Here too the named array does not exist beforehand and is made by the call.
  EXPECT_EQ(Number("Forkwell.NamesToNamedArray(\"PICT\"; \"pictNames\"; 1)"), 0);
  EXPECT_EQ(host().GetTextArray("pictNames"), (std::vector<std::string>{"Logo"}));
  // Only text arrays take names.
  EXPECT_EQ(Number("Forkwell.NamesToArray(\"STR#\"; ids; 0)"), -50);
  // A type with no resources gives an empty array.
  EXPECT_EQ(Number("Forkwell.NamesToArray(\"ICON\"; names; 0)"), 0);
  EXPECT_TRUE(host().GetTextArray("names").empty());
}

// The steps build on each other: list 129 is renamed to Other and then moved to id 140, and the
// later lookups depend on both changes.
TEST_F(ListsTest, NamesAndNumbers) {
  EXPECT_EQ(Eval("Forkwell.ResourceName(\"STR#\"; 129)"), "Second");
  EXPECT_EQ(Eval("Forkwell.ResourceName(\"STR#\"; 999)"), "");
  EXPECT_EQ(Number("Forkwell.Rename(\"STR#\"; 129; \"Other\")"), 0);
  EXPECT_EQ(Number("Forkwell.IdOfName(\"STR#\"; \"Other\")"), 129);
  // The old name is gone after the rename, and 0 is the answer for a name that is not found.
  EXPECT_EQ(Number("Forkwell.IdOfName(\"STR#\"; \"Second\")"), 0);
  EXPECT_EQ(Number("Forkwell.Renumber(\"STR#\"; 129; 140)"), 0);
  EXPECT_EQ(Number("Forkwell.IdOfName(\"STR#\"; \"Other\")"), 140);
  // Id 128 is still taken by First, so the move is refused with -48 instead of replacing that
  // list.
  EXPECT_EQ(Number("Forkwell.Renumber(\"STR#\"; 140; 128)"), -48);
  EXPECT_EQ(Number("Forkwell.Rename(\"STR#\"; 999; \"x\")"), -192);
  EXPECT_EQ(Number("Forkwell.Renumber(\"STR#\"; 999; 1000)"), -192);
}

TEST_F(ListsTest, Attributes) {
  Run("var p, l, r, pre: boolean");
  EXPECT_EQ(Number("Forkwell.SetAttributes(\"STR#\"; 128; true; false; true; false)"), 0);
  EXPECT_EQ(Number("Forkwell.GetAttributes(\"STR#\"; 128; p; l; r; pre)"), 0);
  // The booleans join as text, in the order they were set. The alternating pattern would show two
  // neighbouring attributes being swapped.
  EXPECT_EQ(Eval("p & l & r & pre"), "TrueFalseTrueFalse");
  EXPECT_EQ(Number("Forkwell.SetAttributes(\"STR#\"; 128; false; false; false; false)"), 0);
  EXPECT_EQ(Number("Forkwell.GetAttributes(\"STR#\"; 128; p; l; r; pre)"), 0);
  // Setting all four to false clears the two that were on, so a call replaces the attributes and
  // does not add to them.
  EXPECT_EQ(Eval("p & l & r & pre"), "FalseFalseFalseFalse");
  // A type that is not four characters, or a missing resource.
  EXPECT_EQ(Number("Forkwell.GetAttributes(\"STR\"; 128; p; l; r; pre)"), -50);
  EXPECT_EQ(Number("Forkwell.SetAttributes(\"STR\"; 128; true; true; true; true)"), -50);
  // For a missing resource reading answers -50, while setting answers -192 below.
  EXPECT_EQ(Number("Forkwell.GetAttributes(\"STR#\"; 999; p; l; r; pre)"), -50);
  EXPECT_EQ(Number("Forkwell.SetAttributes(\"STR#\"; 999; true; true; true; true)"), -192);
}

TEST_F(ListsTest, Deletion) {
  EXPECT_EQ(Number("Forkwell.Delete(\"STR#\"; 129)"), 0);
  // Counting the items of a deleted list gives 0, not an error status.
  EXPECT_EQ(Number("Forkwell.CountListItems(129; \"\")"), 0);
  EXPECT_EQ(Number("Forkwell.Delete(\"STR#\"; 129)"), -192);
  EXPECT_EQ(Number("Forkwell.Delete(\"PICT\"; 130)"), 0);
  Run("array types: text[0]");
  EXPECT_EQ(Number("Forkwell.TypesToArray(types; 0)"), 0);
  // The picture was the only one of its type, so the type disappears with it. List 128 keeps the
  // other type in the array.
  EXPECT_EQ(host().GetTextArray("types"), (std::vector<std::string>{"STR#"}));
}

TEST_F(ListsTest, CopyingBetweenFiles) {
  // Creating the file also makes it current, so the one-item list stored next at id 200 lands in
  // it and not in Lists.osd.
  int other = CreateCompanion("Other.osd");
  ASSERT_GT(other, 0);
  std::string from = std::to_string(file_), to = std::to_string(other);
  // Something already at the new id is replaced; the source's attributes go with the copy.
  host().SetTextArray("old", {"old"});
  EXPECT_EQ(Number("Forkwell.ArrayToList(old; 200; \"\")"), 0);
  // The source file is selected so that the attributes are set on its list 128, the one to be
  // copied.
  EXPECT_EQ(Number("Forkwell.SelectFile(" + from + ")"), 0);
  EXPECT_EQ(Number("Forkwell.SetAttributes(\"STR#\"; 128; true; false; true; false)"), 0);
  EXPECT_EQ(Number("Forkwell.Copy(\"STR#\"; " + from + "; 128; " + to + "; 200; \"Copied\")"), 0);
  // The target is selected so that the checks below read the copy.
  EXPECT_EQ(Number("Forkwell.SelectFile(" + to + ")"), 0);
  EXPECT_EQ(Number("Forkwell.FileOfResource(\"STR#\"; 200)"), other);
  // Two items instead of one show that the copied list took the place of the old one.
  EXPECT_EQ(Number("Forkwell.CountListItems(200; \"\")"), 2);
  // Id 0 makes the lookup go by name, which also proves that the copy got the name given to it.
  EXPECT_EQ(Eval("Forkwell.GetListItem(0; \"Copied\"; 2)"), "b");
  Run("var p, l, r, pre: boolean");
  EXPECT_EQ(Number("Forkwell.GetAttributes(\"STR#\"; 200; p; l; r; pre)"), 0);
  EXPECT_EQ(Eval("p & l & r & pre"), "TrueFalseTrueFalse");
  // The plug-in's current file is unchanged by the copy.
  EXPECT_EQ(Number("Forkwell.CurrentFile"), other);
  // Bad references and missing resources.
  EXPECT_EQ(Number("Forkwell.Copy(\"STR#\"; " + from + "; 128; 0; 201; \"\")"), -50);
  EXPECT_EQ(Number("Forkwell.Copy(\"STR#\"; " + from + "; 999; " + to + "; 201; \"\")"), -192);
  EXPECT_EQ(Number("Forkwell.Copy(\"STR#\"; 77; 128; " + to + "; 201; \"\")"), -193);
  EXPECT_EQ(Number("Forkwell.Copy(\"STR#\"; " + from + "; 128; 77; 201; \"\")"), -193);
}

}  // namespace
