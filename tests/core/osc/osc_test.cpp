/*
 * Checks how OSC messages become queued records, first by calling the handler with texts, then
 * with real datagrams between two loopback sockets. A line is queued at the record clock or,
 * inside a sequence, at the sequence's own running time. The UDP tests pass datagrams through
 * udp_receive to a handler, and later through the receive loop and the shutdown. The receiving
 * socket has one owner at a time: a test that copies its record into the global one sets its own
 * handle to -1. The last test covers reading a file in blocks.
 */
#include "core/osc/osc.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/core/script/script_fixture.h"

namespace {

// Resets the OSC state before and after each test, so an open sequence or an enabled receiver does
// not reach the next one.
class Osc : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    osc_reset();
  }
  void TearDown() override {
    osc_reset();
    ScriptTest::TearDown();
  }
  // osc_handler takes writable texts.
  static void handle(const char* address, const char* argument) {
    std::string a = address, b = argument;
    osc_handler(a.data(), b.data());
  }
};

TEST_F(Osc, QueuesEngineLinesLowerCasedAtTheRecordClock) {
  rec_clock = 4000;
  handle("/LumenVortex", "Mixer,Cross_Fade,10");
  // Another address queues nothing, while the engine's own matched above in mixed case.
  handle("/other", "mixer,cross_fade,20");
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{4000, "mixer", "cross_fade,10", 0}}));
}

TEST_F(Osc, ASequenceQueuesItsLinesFromItsStart) {
  rec_clock = 1000;
  handle("/lumenvortex", "osc_seq_start");
  EXPECT_EQ(osc.osc_seq_time, 1000);
  rec_clock = 1700;  // the lines arrive later; they count from the start
  handle("/lumenvortex", "+100,nop");
  handle("/lumenvortex", "+100,nop");
  handle("/lumenvortex", "OSC_SEQ_END");
  EXPECT_EQ(osc.osc_seq_time, -1);
  handle("/lumenvortex", "nop");
  // Each +100 moves the sequence time on, from 1000 to 1100 and then 1200. After the end, a plain
  // line falls back to the record clock, 1700.
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{1100, "nop", "-", 0}, {1200, "nop", "-", 0}, {1700, "nop", "-", 0}}));
}

TEST_F(Osc, SequenceEndWithoutASequenceAndOtherAddressesChangeNothing) {
  rec_clock = 500;
  handle("/lumenvortex", "osc_seq_end");
  EXPECT_EQ(osc.osc_seq_time, -1);
  handle("/lumenvortex", "osc_seq_start");
  handle("/elsewhere", "osc_seq_end");
  handle("/elsewhere", "osc_seq_start");
  EXPECT_EQ(osc.osc_seq_time, 500);
  EXPECT_TRUE(list_rows().empty());
}

// Datagrams over the loopback interface into a receiver record of the test.
class OscUdp : public Osc {
 protected:
  void SetUp() override {
    Osc::SetUp();
    // A receive gives up after 300 ms: a lost datagram fails it, not the run.
    rx_ = udp_bind("127.0.0.1", 0, 300);
    tx_ = udp_bind("127.0.0.1", 0, 2000);
    ASSERT_GE(rx_, 0);
    ASSERT_GE(tx_, 0);
    // Binding to port 0 lets the system pick a free port, so the sender has to ask which one it
    // was.
    port_ = udp_local_port(rx_);
    sock_ = udp_socket{rx_, 64, 1, buffer_, {}, 0, 0, {}};
  }
  void TearDown() override {
    // A test that closed the socket or gave it away leaves -1 here, which prevents a second close.
    if (sock_.socket >= 0) udp_close_socket(sock_.socket);
    udp_close_socket(tx_);
    Osc::TearDown();
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(udp_send_to(tx_, "127.0.0.1", port_, bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
  }
  static std::string padded(const char* address, const char* argument) {
    std::string d(address);
    // The argument starts at byte 16: the 12 characters of "/lumenvortex" are followed by 4 zero
    // bytes. With the 19 characters of "mixer,cross_fade,10" the datagram is 35 bytes long.
    d.resize(16, '\0');
    return d + argument;
  }
  int rx_ = -1, tx_ = -1;
  uint16_t port_ = 0;
  uint8_t buffer_[65];
  udp_socket sock_{};
};

std::vector<std::string> handled;
void record_call(char* address, char* argument) { handled.push_back(std::string(address) + "|" + argument); }

TEST_F(OscUdp, ADatagramQueuesItsLineAtTheRecordClock) {
  rec_clock = 2500;
  send(padded("/lumenvortex", "mixer,cross_fade,10"));
  EXPECT_EQ(udp_receive(&sock_, osc_handler), 1);
  EXPECT_EQ(sock_.received, 35);
  EXPECT_STREQ(sock_.sender_text, "127.0.0.1");
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{2500, "mixer", "cross_fade,10", 0}}));
}

TEST_F(OscUdp, ShortAndEmptyDatagrams) {
  handled.clear();
  send("/lumenvort");  // 10 bytes: the argument lies in the cleared part
  EXPECT_EQ(udp_receive(&sock_, osc_handler), 1);
  send("");
  // An empty datagram counts as a successful receive, yet the handler is not called.
  EXPECT_EQ(udp_receive(&sock_, record_call), 1);
  EXPECT_EQ(sock_.received, 0);
  EXPECT_TRUE(handled.empty());
  EXPECT_TRUE(list_rows().empty());
}

TEST_F(OscUdp, TheArgumentIsEmptyWhenTheBufferEndsBeforeIt) {
  handled.clear();
  // Only the 12 address bytes fit, so the argument's place at byte 16 lies outside the buffer and
  // the handler gets an empty text.
  sock_.buffer_size = 12;  // shorter than a sender address
  send(padded("/lumenvortex", "nop"));
  EXPECT_EQ(udp_receive(&sock_, record_call), 1);
  EXPECT_EQ(handled, std::vector<std::string>{"/lumenvortex|"});
}

TEST_F(OscUdp, AClosedSocketFailsTheReceive) {
  udp_close_socket(rx_);
  EXPECT_EQ(udp_receive(&sock_, osc_handler), 0);
  EXPECT_EQ(sock_.running, 0);
  EXPECT_EQ(sock_.received, -1);
  sock_.socket = -1;
}

TEST_F(OscUdp, TheLoopRunsWhileEnabledUntilAReceiveFails) {
  osc.receiver = sock_;
  sock_.socket = -1;  // the record owns it now
  send(padded("/lumenvortex", "nop"));
  EXPECT_EQ(osc_receive_loop(), 0);  // not enabled: nothing is read
  EXPECT_TRUE(list_rows().empty());
  osc.osc_enabled = 1;
  // The datagram was still waiting in the socket, as the disabled loop had not read it.
  EXPECT_EQ(osc_receive_loop(), 0);  // the datagram, then the receive times out
  EXPECT_EQ(osc.receiver.running, 0);
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{0, "nop", "-", 0}}));
  // A failed receive clears running but leaves the socket open, so the test closes it.
  udp_close_socket(osc.receiver.socket);
  osc.receiver.socket = -1;
}

TEST_F(OscUdp, ClosingClearsRunningAndReleasesTheSocket) {
  osc.receiver = sock_;
  sock_.socket = -1;
  osc_shutdown();
  EXPECT_EQ(osc.receiver.running, 0);
  EXPECT_EQ(osc.receiver.socket, -1);
  EXPECT_EQ(udp_receive(&osc.receiver, osc_handler), 0);
}

class OscFile : public ScratchScriptTest {};

TEST_F(OscFile, GetFileContentStopsEachBlockAtItsZeroByte) {
  std::string text(5000, 'a');
  text[10] = '\0';      // the rest of the first block is lost
  text[4096] = 'b';     // the second block begins here
  std::ofstream("z.txt", std::ios::binary) << text;
  std::ofstream("empty.txt", std::ios::binary);
  std::string out = "old";
  EXPECT_EQ(get_file_content("z.txt", out), 0);
  // The second block holds 5000 - 4096 = 904 bytes: the b and 903 times a. Reading goes on after
  // the first block's zero byte, and the old text is replaced.
  EXPECT_EQ(out, std::string(10, 'a') + "b" + std::string(903, 'a'));
  EXPECT_EQ(get_file_content("empty.txt", out), -1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(get_file_content("missing.txt", out), -1);
}

}  // namespace
