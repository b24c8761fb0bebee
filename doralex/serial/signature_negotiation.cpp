// Signature negotiation with the phone's loader (module wseril3): the loader
// names the key it trusts, the PC sends the signature made with that key and
// then the hash list, and the loader verifies both before the transfer.
#include <cstdint>

#include "doralex/doralex.h"
#include "doralex/container.h"
#include "doralex/frame/errors.h"
#include "doralex/frame/log.h"
#include "doralex/serial/block_framing.h"
#include "doralex/serial/loader_commands.h"
#include "doralex/serial/loader_exchanges.h"

namespace dlx {
namespace {

// Every loader answer in this exchange is awaited under this MI, with one data byte expected at
// least.
constexpr uint8_t kAnswerMi = 0x61;

// Codes in the first data byte of an answer. 1 to 3 answer the init command, 4 and 5 the
// signature, and 6 to 8 the hash list.
constexpr uint8_t kNeedsNoSignature = 1;
constexpr uint8_t kSignatureRequested = 2;
constexpr uint8_t kSignatureUnsupported = 3;
constexpr uint8_t kSignatureAccepted = 4;
constexpr uint8_t kSignatureRejected = 5;
constexpr uint8_t kHashListAccepted = 6;
constexpr uint8_t kHashListRejected = 7;
constexpr uint8_t kHashListVerified = 8;
constexpr uint8_t kKeyAnswerLength = 6;  // code, unused byte, four key bytes

// Passed as the opaque context to TransmitBlocks. It lives on NegotiateSignature's stack, so it is
// only valid during that call.
struct StreamProgress {
  uint16_t channel;
  uint32_t total;
  const char* what;  // "Signature" or "HashList"
};

void LogStreamProgress(void* context, uint32_t bytesSent) {
  const auto* stream = static_cast<const StreamProgress*>(context);
  // Clamped so a count beyond the total logs 0 instead of wrapping. Example: total 300, sent 256,
  // logs 44.
  const uint32_t left = bytesSent < stream->total ? stream->total - bytesSent : 0;
  LogMessage(stream->channel, 1, kLogUpdate, "%s progress: %u Bytes To Transfer \n", stream->what, left);
}

// A signature request names its key in bytes 2..5; one that stops short of
// them is no usable answer (recorded as for a wait that brought nothing).
bool keyComplete(int port, const LoaderFrame& answer) {
  // Only a signature request needs the key bytes. Any other code passes here even when short and
  // is judged by the switch. A request of length 3 fails.
  if (answer.data[0] != kSignatureRequested || answer.length >= kKeyAnswerLength) return true;
  Failure(port).error(ErrorCode::FrameWaitFailed);
  return false;
}

}  // namespace

// negotiationState ends at 0 if the init command could not be sent. It ends at 1 with no hash
// list, 2 when no signature is needed, 3 during or after a signature request, and 4 when all is
// verified. A return of 1 means the update may go on.
int NegotiateSignature(int port, int* negotiationState) {
  const uint16_t channel = FindChannel(port);
  *negotiationState = 0;
  LogMessage(channel, 1, kLogUpdate, "Sign. Negotiation Init\n");

  const HashList* hashList = GetHashList();
  // With no hash list the phone is never asked at all, and the call succeeds.
  if (!hashList) {
    LogMessage(channel, 1, kLogUpdate, "Attention No Hash Data\n");
    *negotiationState = 1;
    return 1;
  }

  // Init command: code 1, hashByte1, then hashNumber2 and hashNumber1, each low byte first.
  // Example: hashNumber2 0x1234 goes out as 34 12.
  const uint8_t init[6] = {0x01,
                           hashList->hashByte1,
                           static_cast<uint8_t>(hashList->hashNumber2 & 0xFF),
                           static_cast<uint8_t>(hashList->hashNumber2 >> 8),
                           static_cast<uint8_t>(hashList->hashNumber1 & 0xFF),
                           static_cast<uint8_t>(hashList->hashNumber1 >> 8)};
  // The state stays 0 here. The 0xF0 note is only added as a library error, with no Failure, so
  // the caller still sees success.
  if (!SendSignatureCommand(port, init, sizeof init)) {
    // An older loader without the exchange: the update goes on unsigned.
    AddLibraryError(channel, ErrorCode::SignatureNegotiationFailed, {0xF0});
    return 1;
  }

  *negotiationState = 1;
  LogMessage(channel, 1, kLogUpdate, "Signature requested ? \n");
  LoaderFrame answer{};
  // A wait that times out and a request cut short of its key both end as 0xF1 under step 50.
  if (!WaitForAnswer(port, &answer, kAnswerMi, 1, GetLibraryTimings().negotiationInitAnswerMs) ||
      !keyComplete(port, answer)) {
    Failure(port, channel).step(50, Module::wseril3).error(ErrorCode::SignatureNegotiationFailed, {0xF1});
    return 0;
  }

  // Unsupported signatures fail with state 3, while "no signature needed" succeeds with state 2.
  switch (answer.data[0]) {
    case kNeedsNoSignature:
      *negotiationState = 2;
      return 1;
    case kSignatureUnsupported:
      AddLibraryError(channel, ErrorCode::SignatureUnsupported);
      *negotiationState = 3;
      return 0;
    case kSignatureRequested:
      break;
    default:
      LogMessage(channel, 1, kLogUpdate, "Wrong result after Signature request");
      Failure(port, channel)
          .text("Wrong result after Signature request")
          .error(ErrorCode::SignatureNegotiationFailed, {static_cast<int32_t>(answer.data[0])});
      return 0;
  }

  *negotiationState = 3;
  // Byte 1 of the request is skipped; the key occupies bytes 2..5.
  const uint8_t* key = answer.data + 2;
  LogMessage(channel, 1, kLogUpdate, "Signature requested KeyID: %02x-%02x-%02x-%02x \n", key[0], key[1],
             key[2], key[3]);
  LogMessage(channel, 1, kLogUpdate, "Signature selection \n");
  // The key bytes are read big-endian. Example: 01 02 03 04 gives 0x01020304.
  const uint32_t keyId = static_cast<uint32_t>(key[0]) << 24 | static_cast<uint32_t>(key[1]) << 16 |
                         static_cast<uint32_t>(key[2]) << 8 | key[3];
  const SignatureEntry* entry = GetSignatureEntry(keyId);
  if (!entry) {
    LogMessage(channel, 1, kLogUpdate, "No Signature for requested key found !\n");
    Failure(port, channel).text("No Signature Available").error(ErrorCode::SignatureMissing);
    // Tells the loader that no signature follows (sub-code 0) before giving up. Its result is
    // ignored because the failure is already recorded.
    const uint8_t noSignature[2] = {0x02, 0x00};
    SendSignatureCommand(port, noSignature, sizeof noSignature);
    return 0;
  }

  LogMessage(channel, 1, kLogUpdate, "Signature transmission \n");
  // Echoes the key in the order it was received, then sends the signature length low byte first.
  const uint8_t select[8] = {0x02,   0x01,   key[0], key[1], key[2], key[3],
                             static_cast<uint8_t>(entry->signatureLength & 0xFF),
                             static_cast<uint8_t>(entry->signatureLength >> 8)};
  if (!SendSignatureCommand(port, select, sizeof select)) {
    Failure(port, channel).text("Signature trasmission start failed ").error(ErrorCode::SignatureNegotiationFailed, {0xF3});
    return 0;
  }

  StreamProgress signatureProgress{channel, entry->framesLength, "Signature"};
  if (!TransmitBlocks(port, entry->frames, entry->framesLength,
                      GetLibraryTimings().signatureBlockAnswerMs, &signatureProgress,
                      &LogStreamProgress)) {
    Failure(port, channel).text("Signature transmission aborted").error(ErrorCode::SignatureNegotiationFailed, {0xF4});
    return 0;
  }

  if (!WaitForAnswer(port, &answer, kAnswerMi, 1, GetLibraryTimings().signatureAnswerMs)) {
    Failure(port, channel)
        .step(50, Module::wseril3)
        .text("No Acknowledge after signature transmission")
        .error(ErrorCode::SignatureNegotiationFailed, {0xF5});
    return 0;
  }
  if (answer.data[0] == kSignatureRejected) {
    Failure(port, channel).text("Signature rejected").error(ErrorCode::SignatureRejected);
    return 0;
  }
  // An unexpected code is reported offset by 0x20. For example, code 6 here gives the argument
  // 0x26.
  if (answer.data[0] != kSignatureAccepted) {
    Failure(port, channel)
        .text("Wrong response after signature transmission")
        .error(ErrorCode::SignatureNegotiationFailed, {answer.data[0] + 0x20});
    return 0;
  }

  LogMessage(channel, 1, kLogUpdate, "Signature accepted \n");
  LogMessage(channel, 1, kLogUpdate, "Hashlist transmission \n");
  StreamProgress hashProgress{channel, hashList->framesLength, "HashList"};
  if (!TransmitBlocks(port, hashList->frames, hashList->framesLength,
                      GetLibraryTimings().signatureBlockAnswerMs, &hashProgress,
                      &LogStreamProgress)) {
    // Only the additional text is set here. No error code of this function's own is recorded,
    // unlike the aborted signature stream.
    SetAdditionalErrorInfo(port, "Hash list transmission aborted");
    return 0;
  }

  if (!WaitForAnswer(port, &answer, kAnswerMi, 1, GetLibraryTimings().hashListAnswerMs)) {
    Failure(port, channel)
        .step(50, Module::wseril3)
        .text("No Acknowledge after hashlist transmission")
        .error(ErrorCode::HashListAnswerMissing);
    return 0;
  }
  // A rejected hash list reports the same SignatureRejected as a rejected signature.
  if (answer.data[0] == kHashListRejected) {
    Failure(port, channel).text("Hashlist rejected").error(ErrorCode::SignatureRejected);
    return 0;
  }
  // Both "accepted" (6) and "verified" (8) count as success. Other codes are offset by 0x40, so
  // code 5 gives 0x45.
  if (answer.data[0] != kHashListAccepted && answer.data[0] != kHashListVerified) {
    Failure(port, channel)
        .text("Wrong response after hashlist transmission ")
        .error(ErrorCode::SignatureNegotiationFailed, {answer.data[0] + 0x40});
    return 0;
  }

  LogMessage(channel, 1, kLogUpdate, "Hashlist accepted, verification successfully done \n");
  *negotiationState = 4;
  LogMessage(channel, 1, kLogUpdate, "Signature negotiated\n");
  return 1;
}

}  // namespace dlx
