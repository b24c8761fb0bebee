/*
 * Keeps two kinds of failure state in static tables: a record for each COM port and a coded error
 * list for each update channel, with a table that maps channels to ports. The port record holds an
 * error number, module name, caller's line and optional formatted text; Failure::step and MarkStep
 * fill it through SetErrorNumber. Because SetErrorNumber clears the text flag, a failure's text
 * must be set after its number. Failure::error adds to the named channel's list, or else to the
 * channel FindChannel gives for the port. Lists fill their slots in order; once a list is full,
 * each further error rewrites the last slot with the overflow code.
 */
#include "doralex/frame/errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "doralex/frame/error_text_table.h"
#include "doralex/frame/log.h"

namespace dlx {
namespace {

// Static storage starts every key at 0, so port 0 maps to channel 0 before anything is registered.
struct ChannelEntry {
  int32_t portKey;
};

ChannelEntry channelTable[kChannelCount];
PortErrorRecord portErrors[kPortCount];
LibraryErrorList errorLists[kChannelCount];
const LibraryErrorList emptyList{};
const LibraryErrorEntry emptyEntry{};

bool validPort(int port) { return port >= 0 && port < kPortCount; }
bool validChannel(uint16_t channel) { return channel < kChannelCount; }

bool isIntegerLetter(char c) {
  switch (c) {
    case 'd': case 'i': case 'o': case 'u': case 'x':
    case 'D': case 'I': case 'O': case 'U': case 'X':
      return true;
    default:
      return false;
  }
}

bool isTextLetter(char c) { return c == 's' || c == 'S'; }

// Copies at most size - 1 characters and always terminates.
void copyText(char* dest, std::size_t size, const char* src) {
  std::size_t n = strnlen(src, size - 1);
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

void setAdditionalText(int port, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

// The text is cut to the buffer, at most 999 characters. It is logged on the port's channel.
void setAdditionalText(int port, const char* format, va_list args) {
  if (!validPort(port)) return;
  PortErrorRecord& record = portErrors[port];
  std::vsnprintf(record.additionalText, sizeof record.additionalText, format, args);
  record.hasAdditionalText = 1;
  LogMessage(FindChannel(port), 2, kLogUpdate, "Setting Additional Error Info %s\n",
             record.additionalText);
}

}  // namespace

const char* ModuleName(Module module) {
  switch (module) {
    case Module::swupwork: return "swupwork";
    case Module::wbfbstat: return "wbfbstat";
    case Module::wseril1: return "wseril1";
    case Module::wseril2: return "wseril2";
    case Module::wseril3: return "wseril3";
    case Module::wmob_err: return "wmob_err";
  }
  return "";
}

uint16_t FindChannel(int port) {
  for (uint16_t channel = 0; channel < kChannelCount; ++channel) {
    if (channelTable[channel].portKey == port) return channel;
  }
  // Channel 0 is also the fallback, so a miss cannot be told apart from a port registered on
  // channel 0.
  return 0;
}

void RegisterChannel(int port, uint16_t channel) {
  if (!validPort(port) || !validChannel(channel)) return;
  channelTable[channel].portKey = port;
}

void SetErrorNumber(int port, int32_t number, Module module, int32_t line) {
  if (!validPort(port)) return;
  PortErrorRecord& record = portErrors[port];
  record.number = number;
  record.module = ModuleName(module);
  record.line = line;
  // Clears the text flag so that text from an earlier failure is not reported with the new number.
  record.hasAdditionalText = 0;
  LogMessage(FindChannel(port), 2, kLogUpdate, "Setting Error Number %d\n", number);
}

void SetAdditionalErrorInfo(int port, const char* format, ...) {
  va_list args;
  va_start(args, format);
  setAdditionalText(port, format, args);
  va_end(args);
}

const PortErrorRecord* GetPortErrorRecord(int port) {
  return validPort(port) ? &portErrors[port] : nullptr;
}

int32_t GetErrorNumber(int port) { return validPort(port) ? portErrors[port].number : 0; }

const char* GetAdditionalErrorText(int port) {
  if (!validPort(port) || !portErrors[port].hasAdditionalText) return "";
  return portErrors[port].additionalText;
}

void AddLibraryError(uint16_t channel, uint32_t code, const char* descriptor,
                     std::initializer_list<ErrorArg> values) {
  if (!validChannel(channel)) return;
  LibraryErrorList& list = errorLists[channel];
  // The counter is raised before the capacity check, so errors lost to overflow are still counted.
  // Once count reaches 49 it stays there, and the overflow slot is reset each time so that it
  // holds only the overflow code.
  ++list.added;
  if (list.count >= kErrorListCapacity) {
    LibraryErrorEntry& overflow = list.slots[kErrorListSlots - 1];
    overflow = LibraryErrorEntry{};
    overflow.code = kOverflowCode;
    list.overflowed = true;
    return;
  }
  LibraryErrorEntry& entry = list.slots[list.count++];
  entry = LibraryErrorEntry{};
  entry.code = code;
  copyText(entry.descriptor, sizeof entry.descriptor, descriptor ? descriptor : "");

  const ErrorArg* next = values.begin();
  int ints = 0;
  int texts = 0;
  // At most ten letters are looked at; each parameter letter takes the next value.
  for (int i = 0; i < 10 && entry.descriptor[i] != '\0'; ++i) {
    char letter = entry.descriptor[i];
    bool integer = isIntegerLetter(letter);
    if (!integer && !isTextLetter(letter)) continue;
    if (next == values.end()) break;
    const ErrorArg& value = *next++;
    if (integer) {
      if (ints < kErrorIntSlots) entry.intParams[ints++] = value.intValue();
    } else if (texts < kErrorTextSlots) {
      copyText(entry.textParams[texts++], kErrorTextSize, value.textValue());
    }
  }
}

void AddLibraryError(uint16_t channel, ErrorCode code, std::initializer_list<ErrorArg> values) {
  AddLibraryError(channel, CodeOf(code), ErrorDescriptor(code), values);
}

void AppendLibraryErrorEntry(uint16_t channel, const LibraryErrorEntry& entry) {
  if (!validChannel(channel)) return;
  LibraryErrorList& list = errorLists[channel];
  if (list.count >= kErrorListCapacity) {
    // On a full list only the code goes through, with an empty descriptor; the entry's values are
    // lost.
    AddLibraryError(channel, entry.code);  // takes the overflow path
    return;
  }
  ++list.added;
  list.slots[list.count++] = entry;
}

void AddLibraryErrorToAll(uint32_t code, const char* descriptor,
                          std::initializer_list<ErrorArg> values) {
  for (uint16_t channel = 0; channel < kChannelCount; ++channel) {
    // Each channel gets its own copy of the entry, and each channel overflows on its own.
    AddLibraryError(channel, code, descriptor, values);
  }
}

void AddLibraryErrorToAll(ErrorCode code, std::initializer_list<ErrorArg> values) {
  AddLibraryErrorToAll(CodeOf(code), ErrorDescriptor(code), values);
}

Failure& Failure::step(int32_t number, Module module) {
  SetErrorNumber(port_, number, module, line_);
  return *this;
}

Failure& Failure::text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  setAdditionalText(port_, format, args);
  va_end(args);
  return *this;
}

void Failure::error(ErrorCode code, std::initializer_list<ErrorArg> values) {
  // The port's channel is looked up when the error is added, not when the Failure is built.
  AddLibraryError(channel_ ? *channel_ : FindChannel(port_), code, values);
}

void MarkStep(int port, int32_t number, Module module, CallerLine where) {
  SetErrorNumber(port, number, module, where.value);
}

const LibraryErrorList& GetLibraryErrorList(uint16_t channel) {
  return validChannel(channel) ? errorLists[channel] : emptyList;
}

const LibraryErrorEntry& GetLatestLibraryError(uint16_t channel) {
  if (!validChannel(channel)) return emptyEntry;
  const LibraryErrorList& list = errorLists[channel];
  // After an overflow the overflow slot is reported, not the last stored entry. An empty list
  // gives slot 0, the slot the first entry would fill.
  if (list.overflowed) return list.slots[kErrorListSlots - 1];
  if (list.count == 0) return list.slots[0];
  return list.slots[list.count - 1];
}

}  // namespace dlx
