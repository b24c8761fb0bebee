/*
 * Runs a scripted peer on the master side of a pseudo-terminal. A device table maps slot 0 (COM1)
 * to the slave path, so the library opens the pty as its serial port while a script on its own
 * thread reads and writes the master side. Helpers build and parse frames of type, length, type
 * XOR length, then data, and report the line speed the library last set on the pty. The destructor
 * calls stop() and then join(), so a script must watch stopping() or end by itself.
 */
#include "pty_peer.h"

#include <chrono>
#include <stdexcept>

namespace bfbtest {

bool ReadLineSpeed(int fd, uint32_t* speed);

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline, clamped to 0 once it has passed, so callers never get a
// negative wait.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PtyPeer::PtyPeer() : table_({{0, pty_.slavePath()}}) {
  if (!pty_.ok()) throw std::runtime_error("openpty failed");
}

PtyPeer::~PtyPeer() {
  stop();
  join();
}

void PtyPeer::start(std::function<void(PtyPeer&)> script) {
  // The script is moved into the thread and gets this peer by reference, so the peer must outlive
  // the thread; the destructor's join makes sure of that.
  thread_ = std::thread([this, script = std::move(script)] { script(*this); });
}

void PtyPeer::join() {
  if (thread_.joinable()) thread_.join();
}

void PtyPeer::write(const std::vector<uint8_t>& bytes) { pty_.send(bytes); }

void PtyPeer::writeFrame(uint8_t type, const std::vector<uint8_t>& data) {
  // The third byte is the check, type XOR length: type 0x0E with one data byte gives 0E 01 0F.
  std::vector<uint8_t> frame{type, static_cast<uint8_t>(data.size()),
                             static_cast<uint8_t>(type ^ data.size())};
  // Sized once: GCC 12 at -O3 misreads growing a vector made from a list as out of bounds.
  frame.reserve(frame.size() + data.size());
  frame.insert(frame.end(), data.begin(), data.end());
  write(frame);
}

std::vector<uint8_t> PtyPeer::read(std::size_t count, int timeoutMs) {
  return pty_.receive(count, timeoutMs);
}

std::optional<Frame> PtyPeer::readFrame(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<uint8_t> header = read(3, timeoutMs);
  // A short header or a wrong check gives up at once; the bytes already read are consumed, and
  // there is no search for a later frame start.
  if (header.size() < 3 || (header[0] ^ header[1]) != header[2]) return std::nullopt;
  Frame frame;
  frame.type = header[0];
  // The data gets whatever time is left, but at least 50 ms, so a header that arrives just before
  // the deadline can still bring its data.
  frame.data = read(header[1], std::max(remainingMs(deadline), 50));
  if (frame.data.size() != header[1]) return std::nullopt;
  return frame;
}

std::vector<uint8_t> PtyPeer::readUntilQuiet(int quietMs) { return pty_.drain(quietMs); }

uint32_t PtyPeer::speed() const {
  uint32_t speed = 0;
  ReadLineSpeed(pty_.master(), &speed);
  return speed;
}

}  // namespace bfbtest
