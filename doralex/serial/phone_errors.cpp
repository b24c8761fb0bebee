// The phone's error reports (MI 0x18) turned into library errors.
#include "doralex/serial/phone_errors.h"

#include <cstring>

#include "doralex/frame/errors.h"

namespace dlx {

// Copies at most five report bytes and switches on the first, the error class. For class 0x60 it
// also switches on the second byte, the erase sub-code. Each case gives the Failure a text and a
// library error. The MI argument is never read.
int MapPhoneError(int port, uint8_t /*mi*/, uint8_t length, const uint8_t* data) {
  // Every report sets the number; most add a text and their library error.
  Failure failure(port);
  // Set before the switch, so even an erase sub-code with no text of its own still leaves step 400
  // under wmob_err as the port error number.
  failure.step(400, Module::wmob_err);
  // Bytes the frame did not carry read as 0.
  uint8_t b[5] = {};
  // Copies min(length, 5) bytes. A two-byte report leaves b[2..4] at 0. A null data pointer leaves
  // all five at 0, so it lands in the default case as "unknown Mobile-Error: 00".
  if (data) std::memcpy(b, data, length < sizeof b ? length : sizeof b);
  // The third byte is the block number for the erase cases. It is widened once so the same value
  // feeds both the %d format and the error argument list.
  const int32_t block = b[2];

  switch (b[0]) {
    case 0x11:
      failure.text("Error on RAM-Test with FF ").error(ErrorCode::PhoneRamTestFF);
      break;
    case 0x12:
      failure.text("Error on RAM-Test with pattern").error(ErrorCode::PhoneRamTestPattern);
      break;
    case 0x13:
      failure.text("Error on RAM-Test with 00").error(ErrorCode::PhoneRamTest00);
      break;
    case 0x14:
      failure.text("Unknown Error on RAM-Test").error(ErrorCode::PhoneRamTestUnknown);
      break;
    case 0x60:
      switch (b[1]) {
        case 0x01:
          // Example: for the report 60 01 05 the text reads "Erase-Error Block 5 : Vpp voltage
          // range" and PhoneEraseVoltage carries {5}.
          failure.text("Erase-Error Block %d : Vpp voltage range ", block)
              .error(ErrorCode::PhoneEraseVoltage, {block});
          break;
        case 0x02:
          failure.text("Erase-Error Block %d : Error in the command sequence", block)
              .error(ErrorCode::PhoneEraseSequence, {block});
          break;
        case 0x03:
          failure.text("Erase-Error Block %d : Erase not possible", block)
              .error(ErrorCode::PhoneEraseImpossible, {block});
          break;
        case 0x10:
          failure.text("Erase-Error Block %d : Block does not exist", block)
              .error(ErrorCode::PhoneEraseNoBlock, {block});
          break;
        default:  // an erase sub-code without a text: the port error number alone
          break;
      }
      break;
    case 0x70:
      // Bytes 2..4 print as one address, most significant byte first. Example: 70 03 01 A0 00
      // gives "Nr:  3 on adress 01A000", and the four raw bytes go out as separate arguments.
      failure.text("Byte-Program-Error Nr:  %d on adress %02X%02X%02X\n", b[1], b[2], b[3], b[4])
          .error(ErrorCode::PhoneProgramError,
                 {int32_t{b[1]}, int32_t{b[2]}, int32_t{b[3]}, int32_t{b[4]}});
      break;
    case 0x86:
      failure.text("check-sum-error final test").error(ErrorCode::PhoneFinalChecksum);
      break;
    case 0x87:
      failure.text("unknown flash").error(ErrorCode::PhoneUnknownFlash);
      break;
    case 0xFF:
      failure.text("uuups, function until now not supported")
          .error(ErrorCode::PhoneFunctionUnsupported);
      break;
    default:
      // Any first byte not listed above is printed as two hex digits and also passed as the
      // error's argument.
      failure.text("unknown Mobile-Error: %02X", b[0])
          .error(ErrorCode::PhoneUnknownError, {int32_t{b[0]}});
      break;
  }
  return 0;
}

}  // namespace dlx
