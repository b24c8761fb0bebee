/*
 * Wraps sd-bus so one call waits no longer than its own deadline. Call sends the message
 * asynchronously; onReply stores a referenced answer in a Reply on Call's stack. Call then
 * alternates sd_bus_process and sd_bus_wait until that answer arrives, an error occurs or the
 * deadline passes.
 */
#include "platform/linux/system_bus.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform::system_bus {
namespace {

using Clock = std::chrono::steady_clock;

// sd-bus reports failures as negative errno values, so the sign is flipped before strerror.
std::string reasonOf(int negativeErrno) { return std::strerror(-negativeErrno); }

struct Reply {
  bool arrived = false;
  sd_bus_message* message = nullptr;
};

int onReply(sd_bus_message* message, void* userdata, sd_bus_error*) {
  Reply& reply = *static_cast<Reply*>(userdata);
  reply.arrived = true;
  // The extra reference keeps the answer alive after the callback returns, and Call's caller owns
  // it.
  reply.message = sd_bus_message_ref(message);
  return 0;
}

}  // namespace

sd_bus* Open(std::string* reason) {
  sd_bus* bus = nullptr;
  const int r = sd_bus_open_system(&bus);
  if (r < 0) {
    *reason = "no system bus (" + reasonOf(r) + ")";
    return nullptr;
  }
  return bus;
}

sd_bus_message* Call(sd_bus* bus, sd_bus_message* call, uint32_t timeoutMs, std::string* reason) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  sd_bus_slot* slot = nullptr;
  Reply reply;
  // sd-bus takes microseconds: 2000 ms becomes 2,000,000 µs.
  int r = sd_bus_call_async(bus, &slot, call, onReply, &reply, uint64_t{timeoutMs} * 1000);
  while (r >= 0 && !reply.arrived) {
    r = sd_bus_process(bus, nullptr);
    // A positive result means more queued work; a negative one ends the loop through its
    // condition.
    if (r != 0) continue;  // more to do, or failed
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      r = -ETIMEDOUT;
      break;
    }
    // The wait is bounded by the time left, so the loop ends at the deadline.
    r = sd_bus_wait(bus, static_cast<uint64_t>(left.count()));
  }
  // Dropping the slot also drops the pending call, so onReply cannot later write into the Reply on
  // this stack after Call returns.
  sd_bus_slot_unref(slot);
  if (!reply.arrived) *reason = "no answer from the system bus (" + reasonOf(r) + ")";
  return reply.message;
}

std::string ErrorOf(sd_bus_message* answer) {
  const sd_bus_error* error = sd_bus_message_get_error(answer);
  if (error == nullptr) return {};
  return std::string(error->name ? error->name : "error") + ": " + (error->message ? error->message : "");
}

std::string ErrorNameOf(sd_bus_message* answer) {
  const sd_bus_error* error = sd_bus_message_get_error(answer);
  return error != nullptr && error->name != nullptr ? error->name : "";
}

void Close(sd_bus* bus) { sd_bus_close_unref(bus); }

}  // namespace platform::system_bus
