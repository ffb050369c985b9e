// install.bat and uninstall.bat as a Windows user runs them, from the kit's
// folder laid out as the ZIP lays it out, under the system's cmd. They work
// on C:\pelmora-C\, pelmora's fixed location, which the other tests expect
// to find as it is: these run alone (RUN_SERIAL), only where the folder does
// not exist yet, and remove it at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.hpp"
#include "process.hpp"

namespace {

namespace fs = std::filesystem;
using kit::test::readFile;
using kit::test::RunResult;
using kit::test::writeFile;

const fs::path HOME_DIR = "C:\\pelmora-C";

class InstallBat : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fs::exists(HOME_DIR)) {
      GTEST_SKIP() << HOME_DIR.string() << " exists already, and is left as it is";
    }
    created = true;
    const fs::path windows = KIT_WINDOWS_DIR;
    fs::copy_file(windows / "install.bat", kit / "install.bat");
    fs::copy_file(windows / "uninstall.bat", kit / "uninstall.bat");
    fs::copy_file(KIT_PROGRAM, kit / "pelmora.exe");
    fs::copy_file(PELMORA_TABLE, kit / "conversionTable.bin");
    fs::create_directory(kit / "tables");
    fs::copy_file(PELMORA_SJIS_TABLE, kit / "tables" / "shift_jis.bin");
  }
  void TearDown() override {
    std::error_code ec;
    if (created) fs::remove_all(HOME_DIR, ec);
  }
  RunResult cmd(const std::string& script) {
    return kit::test::runIn(kit.path(), "C:\\windows\\system32\\cmd.exe", {"/c", script});
  }
  kit::test::TempDir kit;
  bool created = false;
};

TEST_F(InstallBat, PelmoraConvertsAnywhereUntilUninstalled) {
  RunResult r = cmd("install.bat");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Called by another program (not double-clicked), it never waits for a key.
  EXPECT_EQ(r.out.find("Press any key"), std::string::npos) << r.out;
  EXPECT_TRUE(readFile(HOME_DIR / "conversionTable.bin") == readFile(PELMORA_TABLE));
  EXPECT_TRUE(readFile(HOME_DIR / "tables" / "shift_jis.bin") == readFile(PELMORA_SJIS_TABLE));
  EXPECT_NE(r.out.find(kit.path().string()), std::string::npos) << "where the programs are";

  // In another folder, without a table there: no word of the fixed location.
  kit::test::TempDir elsewhere;
  writeFile(elsewhere / "in.txt", "A\xb1\x88\x9f\r\n");
  const RunResult c =
      kit::test::runIn(elsewhere.path(), (kit / "pelmora.exe").string(), {"-LF", "in.txt"});
  EXPECT_EQ(c.err, "");
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(readFile(elsewhere / "pelmora.txt"), "A\xef\xbd\xb1\xe4\xba\x9c\n");

  // Run twice, it finds its own tables and keeps them.
  r = cmd("install.bat");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Already installed"), std::string::npos) << r.out;

  r = cmd("uninstall.bat");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(fs::exists(HOME_DIR)) << r.out;
}

TEST_F(InstallBat, ATableOfTheUsersOwnIsKept) {
  const std::string own = "\x81\x60,\xe3\x80\x9c\r\n";
  fs::create_directory(HOME_DIR);
  writeFile(HOME_DIR / "conversionTable.bin", own);
  RunResult r = cmd("install.bat");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(readFile(HOME_DIR / "conversionTable.bin"), own);
  EXPECT_NE(r.out.find("Kept"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("copy /y"), std::string::npos) << "how to replace it: " << r.out;
  EXPECT_TRUE(fs::exists(HOME_DIR / "tables" / "shift_jis.bin"));

  // uninstall.bat removes what install.bat put there, and names what it left.
  r = cmd("uninstall.bat");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(readFile(HOME_DIR / "conversionTable.bin"), own);
  EXPECT_FALSE(fs::exists(HOME_DIR / "tables"));
  EXPECT_NE(r.out.find("conversionTable.bin"), std::string::npos) << r.out;
}

}  // namespace
