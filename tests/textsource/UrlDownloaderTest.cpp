// Downloads against a local test server (127.0.0.1 only).
#include "textsource/UrlDownloader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/TestUtil.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "textsource/TxtSourceOptions.h"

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

// A one-file session downloads to its source file whichever key names it.
TEST_F(UrlDownloaderTest, OneFileSessionDownloadsToItsSourceFile) {
  for (const char* key : {"SourceFile", "DataFile"}) {
    test::TTempDir dir;
    std::string data = dir.File("fresh.csv");
    std::string session = dir.Write("s.ldr", std::string("[Load]\n") + key + "=" + data + "\nSourceUrl=" + base +
                                                 "/file.csv\nSourceHeader=-1\nSourceDelimiter=,\n");
    TTxtSourceOptions o;
    o.LoadFromFile(session, "Load");
    EXPECT_EQ(o.SourceFile(), data) << key;
    EXPECT_EQ(test::ReadAll(data), "id,name\r\n1,Ann\r\n2,Bob\r\n") << key;
    o.PrepareConvert();
    EXPECT_EQ(o.SourceColumnNames, (std::vector<std::string>{"id", "name"})) << key;
  }
  test::TTempDir dir;
  TTxtSourceOptions o;
  try {
    o.LoadFromFile(dir.Write("s.ldr", "[Load]\nSourceUrl=" + base + "/file.csv\n"), "Load");
    ADD_FAILURE() << "no error without a source file";
  } catch (const EError& e) {
    EXPECT_NE(std::string(e.what()).find("no SourceFile names the file"), std::string::npos) << e.what();
  }
}

// A compressed download is kept as it came and read as the text it holds.
TEST_F(UrlDownloaderTest, CompressedDownloadIsReadAsItsText) {
  test::TTempDir dir;
  std::string data = dir.File("fresh.csv.gz");
  std::string session = dir.Write("s.ldr", "[Load]\nSourceFile=" + data + "\nSourceUrl=" + base +
                                               "/file.csv.gz\nSourceHeader=-1\nSourceDelimiter=,\n");
  TTxtSourceOptions o;
  o.LoadFromFile(session, "Load");
  EXPECT_EQ(test::ReadAll(data).substr(0, 2), "\x1F\x8B");
  o.PrepareConvert();
  EXPECT_EQ(o.SourceColumnNames, (std::vector<std::string>{"id", "name"}));
}

// A server that stops sending, or accepts and never answers, must not hold the
// run: only the stall limit ends these (the total limit is far away).
TEST_F(UrlDownloaderTest, StalledTransfersFailAndLeaveNoPartFile) {
  // A listening socket nobody accepts from: the kernel completes the connection,
  // the request is sent, no answer ever comes.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x.csv";

  test::TTempDir dir;
  TDownloadOptions options;
  options.TotalTimeoutSeconds = 120;
  options.StallSeconds = 1;
  for (const std::string& url : {base + "/slow", silent}) {
    std::string target = dir.File("s.csv");
    try {
      DownloadUrlToFile(url, target, options);
      ADD_FAILURE() << "no error for " << url;
    } catch (const EError& e) {
      std::string text = e.what();
      EXPECT_NE(text.find("stalled: no data for 1 seconds"), std::string::npos) << text;
      EXPECT_NE(text.find(url), std::string::npos) << text;
    }
    EXPECT_FALSE(FileExists(target)) << url;
    EXPECT_FALSE(FileExists(target + ".part")) << url;
  }
  ::close(listener);
}

TEST(UrlForDisplay, HidesOnlyThePassword) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://ann:s3cr:et@host.example/a.csv", "https://ann:***@host.example/a.csv"},
      {"http://ann@host/a.csv", "http://ann@host/a.csv"},
      {"http://host/a@b.csv", "http://host/a@b.csv"},
      {"http://host:8080/a.csv?x=1:2@3", "http://host:8080/a.csv?x=1:2@3"},
      {"not a url", "not a url"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlForDisplay(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace tabulon
