/*
 * Tests how the special-folder functions choose and create per-user folders: the config root from
 * XDG_CONFIG_HOME or HOME, the documents folder from the environment, user-dirs.dirs or a default,
 * and subfolders created on demand. Each test gets a fresh ScopedHome and sets the environment
 * with setenv, so every expected path is built from that home.
 */
#include "platform/special_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ScopedHome;
using testing::WriteFileText;

class SpecialFoldersTest : public ::testing::Test {
 protected:
  std::string Home() const { return home_.Path().string(); }
  // The config folder is created first because user-dirs.dirs goes inside it.
  void WriteUserDirs(const std::string& text) {
    std::filesystem::create_directories(home_.ConfigDir());
    WriteFileText((home_.ConfigDir() / "user-dirs.dirs").string(), text);
  }
  ScopedHome home_;
};

TEST_F(SpecialFoldersTest, AppDataRootFollowsXdgConfigHome) {
  EXPECT_EQ(AppDataRoot(), home_.ConfigDir().string());
  // The value ends in a slash but the expected root has none, so the trailing separator must be
  // dropped.
  setenv("XDG_CONFIG_HOME", (Home() + "/elsewhere/").c_str(), 1);
  EXPECT_EQ(AppDataRoot(), Home() + "/elsewhere");
  // Unset, empty or relative: the default under HOME.
  for (const char* value : {"", "relative/path"}) {
    setenv("XDG_CONFIG_HOME", value, 1);
    EXPECT_EQ(AppDataRoot(), Home() + "/.config") << value;
  }
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(AppDataRoot(), Home() + "/.config");
}

TEST_F(SpecialFoldersTest, AppDataFolderIsCreatedOnDemand) {
  // Subfolder paths come back with a trailing slash.
  std::string expected = home_.ConfigDir().string() + "/MysqlFerrox/";
  EXPECT_FALSE(std::filesystem::exists(expected));
  EXPECT_EQ(GetAppDataFolder("MysqlFerrox"), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  EXPECT_EQ(GetAppDataFolder("MysqlFerrox"), expected) << "an existing folder is fine";
}

TEST_F(SpecialFoldersTest, DocumentsFolderSources) {
  EXPECT_EQ(DocumentsFolder(), Home() + "/Documents") << "no user-dirs.dirs";

  WriteUserDirs(
      "# This file is written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(DocumentsFolder(), Home() + "/Dokumente");

  // The expected result keeps neither the carriage return nor the trailing slash, and the
  // commented-out assignment is not read.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"/srv/docs/\"\r\n# XDG_DOCUMENTS_DIR=\"$HOME/commented\"\n");
  EXPECT_EQ(DocumentsFolder(), "/srv/docs");

  // Both a relative path and a $HOME not followed by a slash are rejected, so the default is used.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"relative\"\nXDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n");
  EXPECT_EQ(DocumentsFolder(), Home() + "/Documents") << "unusable values are skipped";

  // The environment variable wins over the file written above.
  setenv("XDG_DOCUMENTS_DIR", (Home() + "/FromEnv").c_str(), 1);
  EXPECT_EQ(DocumentsFolder(), Home() + "/FromEnv");
}

TEST_F(SpecialFoldersTest, DocumentsSubFolderIsCreatedOnDemand) {
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n");
  std::string expected = Home() + "/My Docs/MysqlFerrox/";
  EXPECT_EQ(GetDocumentsSubFolder("MysqlFerrox"), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST_F(SpecialFoldersTest, FolderBlockedByAFileCannotBeCreated) {
  // A regular file at .config blocks every folder below it; the message quotes the full path,
  // trailing slash included.
  WriteFileText(Home() + "/.config", "a regular file where the folder should be");
  try {
    GetAppDataFolder("MysqlFerrox");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), ("Cannot create \"" + Home() + "/.config/MysqlFerrox/\"").c_str());
  }
  setenv("XDG_DOCUMENTS_DIR", (Home() + "/.config/docs").c_str(), 1);
  try {
    GetDocumentsSubFolder("MysqlFerrox");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(),
                 ("Cannot create \"" + Home() + "/.config/docs/MysqlFerrox/\"").c_str());
  }
  EXPECT_THROW(ForceDirectories(Home() + "/.config"), Error) << "a file is not a folder";
}

TEST_F(SpecialFoldersTest, ForceDirectoriesCreatesParents) {
  std::string path = Home() + "/a/b/c";
  ForceDirectories(path);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // A second call on folders that already exist must not throw.
  ForceDirectories(path);
}

}  // namespace
}  // namespace ferrox
