// Downloads against a local test server (127.0.0.1 only).
#include "textsource/UrlDownloader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/TestUtil.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"

extern char** environ;

namespace tabulon {
namespace {

class UrlDownloaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = test::DataFile("http/test_server.py");
    char* argv[] = {const_cast<char*>("python3"), script.data(), nullptr};
    ASSERT_EQ(posix_spawnp(&server, "python3", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    base = "http://127.0.0.1:" + line;
    ASSERT_FALSE(line.empty());
  }
  static void TearDownTestSuite() {
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
  }
  static pid_t server;
  static std::string base;
};
pid_t UrlDownloaderTest::server = 0;
std::string UrlDownloaderTest::base;

TEST_F(UrlDownloaderTest, DownloadsAndFollowsRedirects) {
  test::TTempDir dir;
  std::string target = dir.File("a.csv");
  DownloadUrlToFile(base + "/file.csv", target);
  EXPECT_EQ(test::ReadAll(target), "id,name\r\n1,Ann\r\n2,Bob\r\n");
  std::string target2 = dir.File("b.csv");
  DownloadUrlToFile(base + "/redirect", target2);
  EXPECT_EQ(test::ReadAll(target2), test::ReadAll(target));
  EXPECT_FALSE(FileExists(target2 + ".part"));
}

TEST_F(UrlDownloaderTest, FailuresLeaveTheOldFileInPlace) {
  test::TTempDir dir;
  std::string target = dir.Write("keep.csv", "old content");
  TDownloadOptions quick;
  quick.TotalTimeoutSeconds = 2;
  struct Case {
    const char* path;
    const char* messagePart;
  } cases[] = {{"/missing", "HTTP error 404"}, {"/loop", "redirect"}, {"/slow", "timed out"}, {"/cut", ""}};
  for (const auto& c : cases) {
    try {
      DownloadUrlToFile(base + c.path, target, quick);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const EError& e) {
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.path << ": " << e.what();
    }
    EXPECT_EQ(test::ReadAll(target), "old content") << c.path;
    EXPECT_FALSE(FileExists(target + ".part")) << c.path;
  }
}

TEST_F(UrlDownloaderTest, UnreachableAndNonWebUrlsAreRefused) {
  test::TTempDir dir;
  std::string target = dir.File("x.csv");
  TDownloadOptions quick;
  quick.ConnectTimeoutSeconds = 2;
  quick.TotalTimeoutSeconds = 3;
  // Port 1 on loopback: nothing listens there.
  EXPECT_THROW(DownloadUrlToFile("http://127.0.0.1:1/x.csv", target, quick), EError);
  std::string secret = dir.Write("secret.txt", "local file");
  EXPECT_THROW(DownloadUrlToFile("file://" + secret, target, quick), EError);
  EXPECT_FALSE(FileExists(target));
}

}  // namespace
}  // namespace tabulon
