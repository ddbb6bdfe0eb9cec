// Undo records that start-up finds: one that a killed run of librix left is
// obeyed, and nothing else is. A record planted by someone else (a name
// outside the set or the directory, another owner, another mode, a link,
// files that are not the ones it recorded, an earlier version's format)
// changes nothing, keeps the files it lists and is named on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/run.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::TempDir;

const std::vector<std::string> kSet = {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"};
constexpr const char* kRecord = ".librix-AAAAAA";
constexpr const char* kBackup = ".librix-BBBBBB";

// "device:inode:size" of a file, not following a link.
std::string Key(const std::string& path, int64_t inodeDelta = 0, int64_t sizeDelta = 0) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "0:0:0";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + inodeDelta) + ":" +
         std::to_string(st.st_size + sizeDelta);
}

// A catalog directory `cat` inside a scratch directory that also holds a
// victim beside it. As a killed run leaves it: RIDEDIZU.TXT already the new
// file, its earlier version kept as kBackup, and the record that says so.
struct Scene {
  TempDir root;
  std::string dir = root.PathOf("cat");
  std::string victim = root.PathOf("victim");
  std::string At(std::string_view name) const { return dir + "/" + std::string(name); }

  Scene() {
    std::filesystem::create_directory(dir);
    root.Write("victim", "the victim's own text");
    root.Write("cat/RIDEDIZU.TXT", "new text");
    root.Write("cat/" + std::string(kBackup), "earlier text");
    root.Write("cat/notes.txt", "the user's notes");
  }
  // The record's line for RIDEDIZU.TXT as a killed run writes it.
  std::string Line(const std::string& target = "RIDEDIZU.TXT",
                   const std::string& backup = kBackup) const {
    const std::string backupKey = Key(backup.starts_with("/") ? backup : At(backup));
    const std::string targetPath = target.starts_with("/") ? target : At(target);
    return target + "\t" + backup + "\t" + backupKey + "\t" + backupKey + "\t" + Key(targetPath) +
           "\n";
  }
  void Plant(const std::string& body, mode_t mode = 0600) const {
    root.Write("cat/" + std::string(kRecord), body);
    ::chmod(At(kRecord).c_str(), mode);
  }
  // Start-up's clean-up in the catalog directory.
  std::vector<LeftInPlace> Recover() const {
    Platform platform(dir);
    platform.RemoveStaleTemporaries(kSet);
    return platform.leftInPlace();
  }
  // Nothing of the scene changed. The earlier file stays with a record that
  // names it; one that no record names is a temporary file left behind.
  void ExpectUntouched(bool named = true) const {
    EXPECT_EQ(root.Read("victim"), "the victim's own text");
    EXPECT_EQ(root.Read("cat/RIDEDIZU.TXT"), "new text");
    EXPECT_EQ(root.Read("cat/notes.txt"), "the user's notes");
    if (named) {
      EXPECT_EQ(root.Read("cat/" + std::string(kBackup)), "earlier text")
          << "the earlier file went";
    }
    EXPECT_TRUE(root.Exists("cat/" + std::string(kRecord)));
  }
};

constexpr std::string_view kMagic = "librix undo record 2\n";

TEST(UndoRecordTest, ARecordOfAKilledRunIsObeyed) {
  // The plant of every test below, unspoilt: the earlier file comes back.
  Scene s;
  s.Plant(std::string(kMagic) + s.Line());
  EXPECT_TRUE(s.Recover().empty());
  EXPECT_EQ(s.root.Read("cat/RIDEDIZU.TXT"), "earlier text");
  EXPECT_FALSE(s.root.Exists("cat/" + std::string(kBackup)));
  EXPECT_FALSE(s.root.Exists("cat/" + std::string(kRecord)));
  EXPECT_EQ(s.root.Read("cat/notes.txt"), "the user's notes");
}

TEST(UndoRecordTest, APlantedRecordChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> plant;
    const char* why;    // in the reason noted
    bool named = true;  // the record names kBackup
  };
  const Case cases[] = {
      {"a name in the parent directory",
       [](Scene& s) { s.Plant(std::string(kMagic) + s.Line("../victim")); },
       "not a file of the set"},
      {"an absolute name", [](Scene& s) { s.Plant(std::string(kMagic) + s.Line(s.victim)); },
       "not a file of the set"},
      {"a file of the directory outside the set",
       [](Scene& s) { s.Plant(std::string(kMagic) + s.Line("notes.txt")); },
       "not a file of the set"},
      {"an earlier file outside the directory",
       [](Scene& s) { s.Plant(std::string(kMagic) + s.Line("RIDEDIZU.TXT", s.victim)); },
       "not a temporary file", false},
      {"an earlier file named with ..",
       [](Scene& s) { s.Plant(std::string(kMagic) + s.Line("RIDEDIZU.TXT", "../victim")); },
       "not a temporary file", false},
      {"mode 0644", [](Scene& s) { s.Plant(std::string(kMagic) + s.Line(), 0644); },
       "mode 0644, not 0600"},
      {"mode 0400", [](Scene& s) { s.Plant(std::string(kMagic) + s.Line(), 0400); },
       "mode 0400, not 0600"},
      {"the earlier file's inode another",
       [](Scene& s) {
         const std::string b = Key(s.At(kBackup), 1);
         s.Plant(std::string(kMagic) + "RIDEDIZU.TXT\t" + kBackup + "\t" + b + "\t" + b + "\t" +
                 Key(s.At("RIDEDIZU.TXT")) + "\n");
       },
       "is not the earlier RIDEDIZU.TXT"},
      {"the earlier file's size another",
       [](Scene& s) {
         const std::string b = Key(s.At(kBackup), 0, 1);
         s.Plant(std::string(kMagic) + "RIDEDIZU.TXT\t" + kBackup + "\t" + b + "\t" + b + "\t" +
                 Key(s.At("RIDEDIZU.TXT")) + "\n");
       },
       "is not the earlier RIDEDIZU.TXT"},
      {"the file in place another than the one staged",
       [](Scene& s) {
         const std::string b = Key(s.At(kBackup));
         s.Plant(std::string(kMagic) + "RIDEDIZU.TXT\t" + kBackup + "\t" + b + "\t" + b + "\t" +
                 Key(s.At("RIDEDIZU.TXT"), 1) + "\n");
       },
       "RIDEDIZU.TXT is not a file it recorded"},
      {"the earlier file a link to the victim",
       [](Scene& s) {
         std::filesystem::remove(s.At(kBackup));
         std::filesystem::create_symlink(s.victim, s.At(kBackup));
         s.Plant(std::string(kMagic) + s.Line());  // the link's own identity
       },
       "is not the earlier RIDEDIZU.TXT"},
      {"a damaged line", [](Scene& s) { s.Plant(std::string(kMagic) + "RIDEDIZU.TXT\t-\t12\n"); },
       "damaged", false},
      {"a record cut short",
       [](Scene& s) {
         const std::string line = s.Line();
         s.Plant(std::string(kMagic) + line.substr(0, line.size() - 1));
       },
       "damaged"},
      {"the same file twice", [](Scene& s) { s.Plant(std::string(kMagic) + s.Line() + s.Line()); },
       "twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    c.plant(s);
    const bool link = std::filesystem::is_symlink(s.At(kBackup));
    const std::vector<LeftInPlace> left = s.Recover();
    ASSERT_EQ(left.size(), link ? 2u : 1u);  // a link is named on its own too
    EXPECT_EQ(left[0].name, kRecord);
    EXPECT_NE(left[0].why.find(c.why), std::string::npos) << left[0].why;
    if (link) {
      EXPECT_TRUE(std::filesystem::is_symlink(s.At(kBackup)));
      EXPECT_EQ(s.root.Read("victim"), "the victim's own text");
      EXPECT_EQ(s.root.Read("cat/RIDEDIZU.TXT"), "new text");
      continue;
    }
    s.ExpectUntouched(c.named);
  }
}

TEST(UndoRecordTest, TheRecordOfAnEarlierVersionIsNotObeyed) {
  // The shape of the records of earlier versions: names and an inode only.
  // Obeyed, this one put the planted text over the victim and removed notes.txt.
  Scene s;
  s.Plant("librix undo record\n../victim\t" + std::string(kBackup) + "\t0\nnotes.txt\t-\t" +
          Key(s.At("notes.txt")).substr(Key(s.At("notes.txt")).find(':') + 1) + "\n");
  const std::vector<LeftInPlace> left = s.Recover();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, kRecord);
  EXPECT_NE(left[0].why.find("earlier version"), std::string::npos) << left[0].why;
  s.ExpectUntouched();
}

TEST(UndoRecordTest, ARecordThatIsALinkIsNotFollowed) {
  Scene s;
  const std::string record = std::string(kMagic) + s.Line();
  s.root.Write("record", record);
  ::chmod(s.root.PathOf("record").c_str(), 0600);
  std::filesystem::create_symlink(s.root.PathOf("record"), s.At(kRecord));
  const std::vector<LeftInPlace> left = s.Recover();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, kRecord);
  EXPECT_NE(left[0].why.find("symbolic link"), std::string::npos) << left[0].why;
  EXPECT_TRUE(std::filesystem::is_symlink(s.At(kRecord)));
  EXPECT_EQ(s.root.Read("cat/RIDEDIZU.TXT"), "new text");
  EXPECT_EQ(s.root.Read("record"), record);
}

TEST(UndoRecordTest, ARecordOfAnotherOwnerIsNotObeyed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  Scene s;
  s.Plant(std::string(kMagic) + s.Line());
  ASSERT_EQ(::chown(s.At(kRecord).c_str(), 65534, 65534), 0);
  const std::vector<LeftInPlace> left = s.Recover();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0].why.find("owned by user 65534"), std::string::npos) << left[0].why;
  s.ExpectUntouched();
}

TEST(UndoRecordTest, WhatIsLeftIsOneLineSafeForATerminal) {
  // A whole run: the clean-up's findings make one line after the run, and a
  // name with escape sequences in the record reaches it escaped.
  test::Flow f;
  f.dir.Write("A.CAT", test::TwoEntryCatalog());
  f.dir.Write(kBackup, "x");
  f.dir.Write(kRecord, std::string(kMagic) + "X\x1b]2;owned\a\x1b[2J.TXT\t" + kBackup + "\t" +
                           Key(f.dir.PathOf(kBackup)) + "\t" + Key(f.dir.PathOf(kBackup)) +
                           "\t1:2:3\n");
  ::chmod(f.dir.PathOf(kRecord).c_str(), 0600);
  std::filesystem::create_symlink("/etc/passwd", f.dir.PathOf(".librix-CCCCCC"));
  f.term.Press(keys::F9);
  f.Run();
  EXPECT_EQ(LeftInPlaceReport(f.ctx),
            "left in place in " + f.dir.path() +
                ": .librix-AAAAAA (undo record not obeyed: names \"X?]2;owned??[2J.TXT\", "
                "not a file of the set); .librix-CCCCCC (a symbolic link, not a file of librix)");
  EXPECT_TRUE(f.dir.Exists(kBackup));
  EXPECT_EQ(ExitReport(f.ctx), "");
}

}  // namespace
}  // namespace librix
