// The library's two failure records: the port error record of each COM port
// and the coded error list of each update channel.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "doralex/doralex.h"
#include "doralex/error_codes.h"

namespace dlx {

// Source modules recorded with every port error number.
enum class Module { swupwork, wbfbstat, wseril1, wseril2, wseril3, wmob_err };
const char* ModuleName(Module module);

constexpr int kAdditionalTextSize = 1000;  // 999 characters and the terminating zero
constexpr int kErrorListSlots = 50;        // slots 0..48 take entries, 49 is the overflow slot
constexpr int kErrorListCapacity = 49;
constexpr uint32_t kOverflowCode = CodeOf(ErrorCode::ListOverflow);

struct PortErrorRecord {
  int32_t number;
  const char* module;
  int32_t line;
  char additionalText[kAdditionalTextSize];
  int32_t hasAdditionalText;
};

struct LibraryErrorList {
  uint8_t count;
  bool overflowed;
  LibraryErrorEntry slots[kErrorListSlots];
  uint32_t added;  // entries ever added, those lost to the overflow included
};

// One parameter value of a library error. The descriptor letter decides what
// is stored: an integer letter takes an integer value, a text letter a text;
// a value of the other kind is stored as 0 or as an empty text.
class ErrorArg {
 public:
  ErrorArg(int32_t value) : isText_(false), int_(value) {}           // NOLINT: implicit by design
  ErrorArg(uint32_t value) : isText_(false), int_(static_cast<int32_t>(value)) {}  // NOLINT
  ErrorArg(const char* text) : isText_(true), text_(text ? text : "") {}           // NOLINT
  ErrorArg(const std::string& text) : isText_(true), text_(text.c_str()) {}        // NOLINT

  bool isText() const { return isText_; }
  int32_t intValue() const { return isText_ ? 0 : int_; }
  const char* textValue() const { return isText_ ? text_ : ""; }

 private:
  bool isText_;
  int32_t int_ = 0;
  const char* text_ = "";
};

// Channel of the update that serves a port: the first channel whose key is the
// port, 0 when none is (and for ports outside 0..11).
uint16_t FindChannel(int port);
// Ports outside 0..11 and channels outside 0..3 are ignored.
void RegisterChannel(int port, uint16_t channel);

// Ports outside 0..11 have no record: the calls below do nothing for them.
void SetErrorNumber(int port, int32_t number, Module module, int32_t line);
void SetAdditionalErrorInfo(int port, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
const PortErrorRecord* GetPortErrorRecord(int port);  // nullptr outside 0..11

// Appends a coded error to the channel's list (channels outside 0..3 are
// ignored). Values are taken in descriptor order; missing ones stay zero.
void AddLibraryError(uint16_t channel, uint32_t code, const char* descriptor = "",
                     std::initializer_list<ErrorArg> values = {});
// The same for a named error: its values are stored under the error's own
// descriptor letters (error_codes.h).
void AddLibraryError(uint16_t channel, ErrorCode code, std::initializer_list<ErrorArg> values = {});
// Appends a copy of an entry (as AddLibraryError does, overflow included).
void AppendLibraryErrorEntry(uint16_t channel, const LibraryErrorEntry& entry);
void AddLibraryErrorToAll(uint32_t code, const char* descriptor = "",
                          std::initializer_list<ErrorArg> values = {});
void AddLibraryErrorToAll(ErrorCode code, std::initializer_list<ErrorArg> values = {});
// An always-empty list for channels outside 0..3.
const LibraryErrorList& GetLibraryErrorList(uint16_t channel);

// Whether a step added errors to a channel's list, told apart from the
// list's length: a full list still shows that something was added.
class ErrorListMark {
 public:
  explicit ErrorListMark(uint16_t channel)
      : channel_(channel), added_(GetLibraryErrorList(channel).added) {}
  bool grew() const { return GetLibraryErrorList(channel_).added != added_; }

 private:
  uint16_t channel_;
  uint32_t added_;
};

// The line of a call, taken where a default argument is evaluated: at the
// caller (std::source_location would do, but the clang of the fuzz build
// does not have it).
struct CallerLine {
  static constexpr CallerLine here(int32_t line = __builtin_LINE()) { return CallerLine{line}; }
  int32_t value;
};

// One failure, recorded in one statement the way the library records every
// failure: the port error number of the failing step (with the module that
// owns the step and the caller's line), then the additional text when there is
// one, then the library error with its values:
//
//   Failure(port).step(7, Module::wseril2).error(ErrorCode::BlockTooLong);
//
// Each part is recorded when it is named, so they are named in this order; a
// failure leaves out what it does not have. The error goes to the port's
// channel unless the caller names the channel it serves.
class Failure {
 public:
  explicit Failure(int port, CallerLine where = CallerLine::here())
      : port_(port), line_(where.value) {}
  Failure(int port, uint16_t channel, CallerLine where = CallerLine::here())
      : port_(port), channel_(channel), line_(where.value) {}

  Failure& step(int32_t number, Module module);
  Failure& text(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void error(ErrorCode code, std::initializer_list<ErrorArg> values = {});

 private:
  int port_;
  std::optional<uint16_t> channel_;  // empty: the port's channel when the error is added
  int32_t line_;
};

// Sets the port error number of a step before the step runs, so that a
// failure deep below it leaves the step's number (module and caller's line)
// behind.
void MarkStep(int port, int32_t number, Module module,
              CallerLine where = CallerLine::here());

}  // namespace dlx
