// PTY: carrier while the first terminal program holds the slave, off for good once it has
// closed it (a later opener gets nothing of the call), and the wait for the first caller; a device
// path on a pty's slave: raw with the format kept, CLOCAL set, HUPCL cleared, every byte passed,
// carrier off when the other side goes.
#include "host/lines/pty_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/lines/tty_line.h"
#include "host/open_line.h"
#include "host/real_clock.h"
#include "line_test_support.h"

namespace {

using namespace line_tests;

// What the line printed on its messages stream.
std::string printed(std::FILE* messages) {
  std::fflush(messages);
  std::rewind(messages);
  std::string text;
  for (int c = 0; (c = std::fgetc(messages)) != EOF;) text += static_cast<char>(c);
  return text;
}

class PtyLineTest : public testing::Test {
 protected:
  void SetUp() override {
    messages_ = std::tmpfile();
    auto opened = host::PtyLine::open({}, "COM2", messages_);
    ASSERT_TRUE(opened.line) << opened.error;
    line_ = std::move(opened.line);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    line_.reset();
    std::fclose(messages_);
  }
  // A terminal program opens the slave.
  void open_slave() {
    slave_ = open(line_->slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave_, 0);
  }
  void close_slave() {
    close(slave_);
    slave_ = -1;
  }
  bool carrier() const { return line_->modem_lines().dcd; }

  std::FILE* messages_ = nullptr;
  std::unique_ptr<host::PtyLine> line_;
  int slave_ = -1;
};

TEST_F(PtyLineTest, PrintsTheSlaveAndHasNoCarrierUntilItIsOpened) {
  EXPECT_EQ(printed(messages_),
            "ompair: COM2 is the pseudo-terminal " + line_->slave_path() + "\n");
  line_->pump();
  EXPECT_FALSE(carrier());
  // What the door sends to no one is dropped, not held.
  EXPECT_EQ(send_text(*line_, "lost"), 4u);
  EXPECT_TRUE(line_->send_drained());
}

TEST_F(PtyLineTest, CarriesTheFirstOpenersCallOnly) {
  open_slave();
  EXPECT_EQ(line_->wait_for_caller(), host::CallerWait::connected);
  EXPECT_TRUE(carrier());
  // The slave starts raw: CR passes, nothing is echoed.
  write_all(slave_, "hi\r");
  EXPECT_EQ(receive_bytes(*line_, 3), "hi\r");
  send_text(*line_, "ok\r\n");
  EXPECT_EQ(read_bytes(slave_, 4, *line_), "ok\r\n");
  // Nobody else opens the slave while the caller has it (except root, whom the kernel
  // lets through): it is exclusive.
  int exclusive = 0;
  ASSERT_EQ(ioctl(slave_, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);

  close_slave();
  EXPECT_TRUE(pump_until(*line_, [&] { return !carrier(); }));

  // Someone opens the slave again (if it is still there): carrier stays off through many
  // idle waits, and nothing passes either way.
  slave_ = open(line_->slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave_ >= 0) write_all(slave_, "me\r");
  int pumps = 0;
  pump_until(*line_, [&] { return ++pumps > 30 || carrier(); });
  EXPECT_FALSE(carrier());
  EXPECT_EQ(take_received(*line_), "");
  send_text(*line_, "secret");
  pumps = 0;
  pump_until(*line_, [&] { return ++pumps > 10; });
  if (slave_ >= 0) {
    std::string got;
    read_available(slave_, got);
    EXPECT_EQ(got.find("secret"), std::string::npos) << got;
  }
  EXPECT_EQ(line_->wait_for_caller(), host::CallerWait::no_caller);
}

TEST_F(PtyLineTest, WaitForCallerEndsWhenWoken) {
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  write_all(wake[1], "!");
  const pc::HostDescriptor descriptor{wake[0], true, false};
  EXPECT_EQ(line_->wait_for_caller({&descriptor, 1}), host::CallerWait::interrupted);
  EXPECT_FALSE(carrier());
  close(wake[0]);
  close(wake[1]);
}

// A device path: here the slave of a pty the test holds the master of.
class TtyLineTest : public testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    path_ = ptsname(master_);
    // As the BBS left it: 2400 bit/s, two stop bits, HUPCL (a pty keeps no character size
    // or parity but 8N).
    const int slave = open(path_.c_str(), O_RDWR | O_NOCTTY);
    termios modes{};
    tcgetattr(slave, &modes);
    cfsetspeed(&modes, B2400);
    modes.c_cflag |= CSTOPB | HUPCL;
    tcsetattr(slave, TCSANOW, &modes);
    bbs_slave_ = slave;  // the BBS keeps the port open
  }
  void TearDown() override {
    line_.reset();
    if (bbs_slave_ >= 0) close(bbs_slave_);
    if (master_ >= 0) close(master_);
  }
  termios modes() const {
    termios now{};
    tcgetattr(bbs_slave_, &now);
    return now;
  }

  host::RealClock clock_;
  int master_ = -1;
  int bbs_slave_ = -1;
  std::string path_;
  std::unique_ptr<host::HostLine> line_;
};

TEST_F(TtyLineTest, RawWithTheFormatKeptAndGivenBackWithoutHupcl) {
  line_ = host::open_line(path_, clock_, "COM1", stderr);
  const termios raw = modes();
  EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B2400));
  EXPECT_TRUE(raw.c_cflag & CSTOPB);
  EXPECT_TRUE(raw.c_cflag & CLOCAL);
  EXPECT_FALSE(raw.c_cflag & HUPCL);
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
  EXPECT_FALSE(raw.c_oflag & OPOST);

  line_.reset();
  const termios back = modes();
  EXPECT_TRUE(back.c_lflag & ICANON);
  EXPECT_FALSE(back.c_cflag & HUPCL);  // closing must not hang up the BBS's modem
  EXPECT_EQ(cfgetospeed(&back), static_cast<speed_t>(B2400));
}

TEST_F(TtyLineTest, PassesEveryByteAndLosesCarrierWithTheOtherSide) {
  line_ = host::open_line(path_, clock_, "COM1", stderr);
  // A pty has no modem lines: on while it is open.
  EXPECT_EQ(line_->modem_lines(), (pc::ModemLines{true, true, true, false}));
  line_->set_dtr(false);  // goes nowhere on a pty, and breaks nothing
  write_all(master_, "a\r\nb\r" + bytes({0}));
  EXPECT_EQ(receive_bytes(*line_, 6), "a\r\nb\r" + bytes({0}));
  send_text(*line_, "\xFF\n");
  EXPECT_EQ(read_bytes(master_, 2, *line_), "\xFF\n");

  close(master_);
  master_ = -1;
  EXPECT_TRUE(pump_until(*line_, [&] { return !line_->modem_lines().dcd; }));
}

// A serial device keeps its character times; a new pseudo-terminal's pacing is the host's.
TEST_F(TtyLineTest, ADeviceIsNotHostPacedAPseudoTerminalIs) {
  line_ = host::open_line(path_, clock_, "COM1", stderr);
  EXPECT_FALSE(line_->host_paced());
  auto pty = host::PtyLine::open({}, "COM2", stderr);
  ASSERT_TRUE(pty.line) << pty.error;
  EXPECT_TRUE(pty.line->host_paced());
}

}  // namespace
