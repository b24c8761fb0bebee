// The simulator's end of the pty: at which speed the PC's waiting bytes count
// when the simulator reads them late.
#include <gtest/gtest.h>

#include <poll.h>

#include <memory>
#include <string>

#include "line.h"
#include "pc_port.h"

namespace phonesim_test {
namespace {

class LineSpeed : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    line_ = phonesim::Line::OpenPty(&slave_, &error);
    ASSERT_TRUE(line_) << error;
  }
  // What the simulator's loop does on waking: notifications, then the bytes;
  // returns the speed the bytes count at.
  uint32_t TakeInput(size_t count) {
    pollfd p{line_->read_fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 2000), 1) << "the PC's bytes never arrived";
    line_->UpdatePeerOpen();
    uint8_t buffer[16];
    EXPECT_EQ(line_->Read(buffer, sizeof buffer), static_cast<ssize_t>(count));
    return line_->InputSpeed();
  }

  std::string slave_;
  std::unique_ptr<phonesim::Line> line_;
};

// The loader's last acknowledgement: written at 115200, then the port closed
// and opened again at 57600 for the next step, all before the simulator read.
TEST_F(LineSpeed, BytesWrittenBeforeACloseCountAtTheSpeedTheyWereSentAt) {
  auto loader = std::make_unique<PcPort>(slave_, 115200);
  line_->Look();
  loader->Write(Bytes{0x06});
  loader.reset();
  PcPort next(slave_, 57600);
  EXPECT_EQ(TakeInput(1), 115200u);
  line_->Look();

  next.Write(Bytes{0x02, 0x01, 0x03, 0x14});
  EXPECT_EQ(TakeInput(4), 57600u) << "the new opening's bytes count at its speed";
}

// Read in time, then closed and opened again at another speed: the new
// bytes are at the new speed, whatever the order of the notifications.
TEST_F(LineSpeed, ACloseAfterEverythingWasReadLeavesTheNewSpeed) {
  auto probe = std::make_unique<PcPort>(slave_, 19200);
  probe->Write(std::string("AT\r"));
  EXPECT_EQ(TakeInput(3), 19200u);
  line_->Look();
  probe.reset();
  PcPort next(slave_, 115200);
  next.Write(std::string("AT\r"));
  EXPECT_EQ(TakeInput(3), 115200u);
}

// A speed change without a close: the bytes after it are at the new speed.
TEST_F(LineSpeed, ASpeedChangeWithinOneOpeningCountsAtOnce) {
  PcPort pc(slave_, 19200);
  line_->Look();
  pc.SetSpeed(115200);
  pc.Write(std::string("AT\r"));
  EXPECT_EQ(TakeInput(3), 115200u);
}

}  // namespace
}  // namespace phonesim_test
