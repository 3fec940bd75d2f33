/*
 * Checks how an X display name is resolved to a socket or TCP port, what a connection attempt
 * reports, and how both are put into one explanation for the user. ParseXDisplay yields an
 * XEndpoint, ProbeXEndpoint connects to one and returns an empty string or a reason, and
 * WhyNoDisplay builds the final sentence. A small server on its own thread plays the X server, so
 * refusals and silence can be produced at will.
 */
#include "platform/sdl/display_probe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace karvellon {
namespace {

using ::testing::HasSubstr;

TEST(ParseXDisplay, ReadsTheFormsXWrites) {
  // A local display n becomes the socket file X followed by n; a remote one becomes TCP port 6000
  // + n, so localhost:2 gives 6002. The screen number after the dot is dropped, and tcp/ without a
  // host means localhost.
  const struct {
    const char* display;
    XEndpoint want;
  } cases[] = {
      {":0", {"/tmp/.X11-unix/X0", "", 0}},     {":12.1", {"/tmp/.X11-unix/X12", "", 0}},
      {"unix:3", {"/tmp/.X11-unix/X3", "", 0}}, {"unix/:4", {"/tmp/.X11-unix/X4", "", 0}},
      {"localhost:2", {"", "localhost", 6002}}, {"tcp/box.example:1.0", {"", "box.example", 6001}},
      {"[::1]:0", {"", "::1", 6000}},           {"tcp/:5", {"", "localhost", 6005}},
  };
  for (const auto& c : cases) {
    const std::optional<XEndpoint> got = ParseXDisplay(c.display);
    ASSERT_TRUE(got.has_value()) << c.display;
    EXPECT_EQ(*got, c.want) << c.display;
  }
}

TEST(ParseXDisplay, RefusesWhatIsNoDisplay) {
  // The number must be present, unsigned and free of trailing letters. 99999 is refused because
  // 6000 + 99999 is beyond the highest port, 65535.
  for (const char* display : {"", "wayland-0", ":", ":x", ":-1", ":1x", "host::0", ":99999"}) {
    EXPECT_FALSE(ParseXDisplay(display).has_value()) << display;
  }
}

// A one-shot X server on a socket file: takes the opening request and sends `reply` back.
class FakeServer {
 public:
  explicit FakeServer(std::vector<uint8_t> reply) : reply_(std::move(reply)) {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char folder[] = "/tmp/probe-test.XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = folder_ + "/X0";
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the array is copied into a zeroed structure, which leaves the path
    // terminated.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 1), 0);
    // Started after listen, so a client may connect as soon as the constructor returns, even if
    // accept has not been reached yet. The members the thread uses have been constructed by then.
    thread_ = std::thread([this] {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      uint8_t request[12];
      size_t got = 0;
      // A stream may deliver the 12 bytes in pieces, so reading goes on until they are complete or
      // the client stops sending.
      while (got < sizeof request) {
        const ssize_t n = read(client, request + got, sizeof request - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      request_.assign(request, request + got);
      // An empty reply stands for a server that hangs up without a word.
      if (!reply_.empty()) {
        EXPECT_EQ(write(client, reply_.data(), reply_.size()), static_cast<ssize_t>(reply_.size()));
      }
      close(client);
    });
  }
  // The thread is joined before its socket is closed, and the join waits until a client has
  // connected. The socket file is removed before the folder, because rmdir takes only empty
  // folders.
  ~FakeServer() {
    if (thread_.joinable()) thread_.join();
    close(listener_);
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }
  // What the client sent, once it has gone.
  const std::vector<uint8_t>& Request() {
    // Joining makes request_ complete and readable without a lock. A thread can be joined once, so
    // call this at most once for a server.
    thread_.join();
    return request_;
  }

 private:
  std::vector<uint8_t> reply_;
  std::string folder_;
  std::string path_;
  int listener_ = -1;
  std::thread thread_;
  std::vector<uint8_t> request_;
};

// A setup reply: status, reason length, protocol 11.0, the data in four-byte units.
std::vector<uint8_t> Reply(uint8_t status, const std::string& reason, uint8_t reasonByte) {
  std::vector<uint8_t> data(reason.begin(), reason.end());
  while (data.size() % 4 != 0) data.push_back(0);
  // "No protocol specified\n" has 22 bytes, is padded to 24 and counts as 6 units.
  const auto units = static_cast<uint8_t>(data.size() / 4);
  std::vector<uint8_t> out{status, reasonByte, 11, 0, 0, 0, units, 0};
  // One by one: GCC 12 warns falsely (-Warray-bounds) about inserting the range.
  for (const uint8_t byte : data) out.push_back(byte);
  return out;
}

TEST(ProbeXEndpoint, SaysWhatTheServerAnswered) {
  const std::string refused = "No protocol specified\n";
  const struct {
    // Status 0 is a refusal whose text length is in the second byte. Status 2 asks for further
    // authentication and carries no such length, so its text must be found from the data size
    // alone. Status 1 accepts.
    std::vector<uint8_t> reply;
    const char* want;  // empty: the server accepts
  } cases[] = {
      {Reply(0, refused, static_cast<uint8_t>(refused.size())),
       "refused the connection: No protocol specified"},
      {Reply(2, "Authenticate with XDM first", 0),
       "refused the connection: Authenticate with XDM first"},
      {Reply(1, "", 0), ""},
      {{}, "closed the connection without answering"},
  };
  for (const auto& c : cases) {
    FakeServer server(c.reply);
    const std::string got = ProbeXEndpoint(XEndpoint{server.path(), "", 0});
    if (*c.want == '\0') {
      EXPECT_EQ(got, "");
    } else {
      EXPECT_THAT(got, HasSubstr(c.want));
      EXPECT_THAT(got, HasSubstr(server.path()));
    }
    // The request itself: little-endian, protocol 11.0, no credentials.
    const std::vector<uint8_t> want{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Compared after the probe has returned, when the client's end is finished and the server
    // thread can be joined.
    EXPECT_EQ(server.Request(), want);
  }
}

TEST(ProbeXEndpoint, GivesTheSystemsReasonForAMissingSocket) {
  const std::string path = "/tmp/probe-test-no-such-folder/X7";
  const std::string got = ProbeXEndpoint(XEndpoint{path, "", 0});
  EXPECT_EQ(got, path + ": " + std::strerror(ENOENT));
}

// Null and empty variables both count as not set. The third argument is a message that is quoted
// when no X display was probed; for an X display the probe's own reason is given instead, as the
// last case shows.
TEST(WhyNoDisplay, NamesTheDisplayAndTheReason) {
  EXPECT_THAT(WhyNoDisplay(nullptr, nullptr, ""),
              HasSubstr("neither DISPLAY nor WAYLAND_DISPLAY is set"));
  EXPECT_THAT(WhyNoDisplay("", "", "No available video device"),
              HasSubstr("is set (No available video device)"));
  // A Wayland name put into DISPLAY is reported as a bad name, without trying to connect.
  EXPECT_EQ(WhyNoDisplay("wayland-0", nullptr, ""), "DISPLAY='wayland-0' names no X display");
  EXPECT_THAT(WhyNoDisplay(nullptr, "wayland-1", "wayland not available"),
              HasSubstr("Wayland display 'wayland-1' (wayland not available)"));
  // Display 59535 is the highest X allows and nobody runs it.
  EXPECT_EQ(WhyNoDisplay(":59535", nullptr, "x11 not available"),
            std::string("cannot reach the X display ':59535': /tmp/.X11-unix/X59535: ") +
                std::strerror(ENOENT));
}

}  // namespace
}  // namespace karvellon
