/*
 * Tests scanning a folder for files that a mask takes. The extension is matched in any letter case
 * but whole, so *.csv does not take .csvx, and names starting with a dot are left out. With
 * Recursive, subfolders are scanned depth first after the folder's own files. Clear must come
 * before a repeat Scan with new settings. Covers answers whether a path would be taken, from the
 * path alone.
 */
#include "textsource/FolderScanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/TestUtil.h"

namespace tabulon {
namespace {

// e.csv is empty yet still listed; only FirstFile passes over empty files.
TEST(FolderScanner, ExtensionOfTheMaskDecidesAndTheFirstFileIsNotEmpty) {
  test::TTempDir dir;
  dir.Write("a.csv", "x\n");
  dir.Write("B.CSV", "y\n");
  dir.Write("c.csvx", "z\n");
  dir.Write(".DS_Store", "junk");
  dir.Write("e.csv", "");
  TFolderScanner s;
  // The folder is given with a trailing slash here and without one in the recursive test; both
  // forms are accepted.
  s.Folder = dir.Path() + "/";
  s.Mask = "*.csv";
  s.Scan();
  EXPECT_EQ(s.FileCount(), 3u);
  EXPECT_EQ(s.Files(), (std::vector<std::string>{dir.File("a.csv"), dir.File("B.CSV"), dir.File("e.csv")}));
  EXPECT_EQ(s.FirstFile(), dir.File("a.csv"));

  // Emptying a.csv moves FirstFile on to B.CSV, the next non-empty file in list order.
  dir.Write("a.csv", "");
  s.Clear();
  EXPECT_EQ(s.FileCount(), 0u);
  s.Scan();
  EXPECT_EQ(s.FirstFile(), dir.File("B.CSV"));
}

// A list of masks takes what any of them takes, each with its own extension.
TEST(FolderScanner, SeveralMasksEachDecideByTheirOwnExtension) {
  test::TTempDir dir;
  dir.Write("a.csv", "x\n");
  dir.Write("b.txt", "y\n");
  dir.Write("c.csvx", "z\n");
  dir.Write("d.csv", "w\n");
  TFolderScanner s;
  s.Folder = dir.Path() + "/";
  struct Case {
    const char* mask;
    std::vector<std::string> files;
  } cases[] = {
      {"a.csv;b.txt", {"a.csv", "b.txt"}},
      {"*.csv;*.txt", {"a.csv", "b.txt", "d.csv"}},
      {"*.txt; d.csv", {"b.txt", "d.csv"}},
      {"a.csv;c.csvx", {"a.csv", "c.csvx"}},
  };
  // "*.txt; d.csv" still takes d.csv, so a space after the separator does not spoil a mask.
  // "a.csv;c.csvx" takes c.csvx by its own full name, though *.csv alone would not.
  for (const auto& c : cases) {
    s.Mask = c.mask;
    s.Clear();
    s.Scan();
    std::vector<std::string> want;
    for (const auto& f : c.files) want.push_back(dir.File(f));
    EXPECT_EQ(s.Files(), want) << c.mask;
    for (const auto& f : want) EXPECT_TRUE(s.Covers(f)) << c.mask << " " << f;
  }
}

// sub and its deeper folder come before zz, .hidden is skipped whole, and without Recursive only
// x.csv is taken.
TEST(FolderScanner, RecursiveScanIsDepthFirstAfterTheFolderItself) {
  test::TTempDir dir;
  ::mkdir(dir.File("sub").c_str(), 0700);
  ::mkdir(dir.File("sub/deeper").c_str(), 0700);
  ::mkdir(dir.File(".hidden").c_str(), 0700);
  ::mkdir(dir.File("zz").c_str(), 0700);
  dir.Write("x.csv", "1");
  dir.Write("sub/y.csv", "2");
  dir.Write("sub/deeper/w.csv", "3");
  dir.Write(".hidden/h.csv", "4");
  dir.Write("zz/z.csv", "5");
  TFolderScanner s;
  s.Folder = dir.Path();
  s.Mask = "*.*";
  s.Recursive = true;
  s.Scan();
  EXPECT_EQ(s.Files(), (std::vector<std::string>{dir.File("x.csv"), dir.File("sub/y.csv"),
                                                 dir.File("sub/deeper/w.csv"), dir.File("zz/z.csv")}));
  s.Clear();
  s.Recursive = false;
  s.Scan();
  EXPECT_EQ(s.FileCount(), 1u);
}

// A folder that does not exist gives an empty list and an empty FirstFile instead of an error.
TEST(FolderScanner, MissingFolderScansAsEmpty) {
  TFolderScanner s;
  s.Folder = "/no/such/folder/";
  s.Mask = "*.csv";
  s.Scan();
  EXPECT_EQ(s.FileCount(), 0u);
  EXPECT_EQ(s.FirstFile(), "");
}

// Whether a file, existing or not, would be taken by the scan.
TEST(FolderScanner, CoversWhatAScanWouldTake) {
  test::TTempDir dir;
  ::mkdir(dir.File("sub").c_str(), 0755);
  ::mkdir(dir.File(".hid").c_str(), 0755);
  TFolderScanner s;
  s.Folder = dir.Path() + "/";
  s.Mask = "*.csv";
  struct Case {
    std::string path;
    bool flat, recursive;
  } cases[] = {
      {dir.File("new.csv"), true, true},
      {dir.File("NEW.CSV"), true, true},
      {dir.File("sub/../new.csv"), true, true},
      {dir.File("new.csvx"), false, false},
      {dir.File("new.log"), false, false},
      {dir.File("sub/x.csv"), false, true},
      {dir.File("sub/deeper/x.csv"), false, true},
      {dir.File(".hid/x.csv"), false, false},
      {dir.File(".DS_Store.csv"), false, false},
      {dir.Path() + "-other/x.csv", false, false},
  };
  // sub/../new.csv resolves into the folder itself, so it is taken flat. ".DS_Store.csv" ends in
  // .csv but starts with a dot, so it is never taken. The "-other" sibling shares the folder's
  // prefix but lies outside it.
  for (const auto& c : cases) {
    s.Recursive = false;
    EXPECT_EQ(s.Covers(c.path), c.flat) << c.path;
    s.Recursive = true;
    EXPECT_EQ(s.Covers(c.path), c.recursive) << c.path << " (recursive)";
  }
  // The mask *.* takes any extension, so new.log is covered once the mask changes.
  s.Mask = "*.*";
  s.Recursive = false;
  EXPECT_TRUE(s.Covers(dir.File("new.log")));
}

}  // namespace
}  // namespace tabulon
