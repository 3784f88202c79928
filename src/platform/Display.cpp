/*
 * Decides whether a window can open using only environment variables, a stat and a socket connect.
 * With QT_QPA_PLATFORM unset it tries Wayland, then X. Otherwise it walks the listed platforms in
 * order and answers true at the first one that can start.
 */
#include "platform/Display.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tabulon {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool UnixSocketAccepts(const std::string& path) {
  sockaddr_un addr{};
  // A path that would not fit sun_path together with its terminating zero is refused rather than
  // truncated.
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Only a successful connect counts, so a leftover socket file with no server listening fails
  // here.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

bool WaylandAvailable() {
  std::string name = Env("WAYLAND_DISPLAY");
  if (name.empty()) return false;
  // A relative name such as "wayland-0" is looked up in XDG_RUNTIME_DIR. The socket only has to
  // exist; no connection is tried.
  if (name[0] != '/') {
    std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    name = runtime + "/" + name;
  }
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool XAvailable() {
  std::string display = Env("DISPLAY");
  size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return true;  // another host, or a forwarded one: trusted
  // For ":1.0" the screen suffix is dropped and the socket X1 is tried; "unix:0" tries X0.
  std::string number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  return UnixSocketAccepts("/tmp/.X11-unix/X" + number);
}

}  // namespace

bool DisplayAvailable() {
  std::string platforms = Env("QT_QPA_PLATFORM");
  if (platforms.empty()) return WaylandAvailable() || XAvailable();
  // A list tried in order ("wayland;xcb"), each name perhaps with options after ":".
  size_t start = 0;
  // The <= lets an empty item after a trailing ';' be read. Empty names are skipped, so a list
  // where nothing can start gives false.
  while (start <= platforms.size()) {
    size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    std::string name = platforms.substr(start, end - start);
    name = name.substr(0, name.find(':'));
    if (name == "xcb") {
      if (XAvailable()) return true;
    } else if (name.rfind("wayland", 0) == 0) {
      if (WaylandAvailable()) return true;
    } else if (!name.empty()) {
      return true;  // offscreen, vnc, a frame buffer: no display server needed
    }
    start = end + 1;
  }
  return false;
}

}  // namespace tabulon
