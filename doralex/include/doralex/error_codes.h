// Every library error code with its name, in one table: the code, the
// user-level summary the host shows for it (0 or 0xF00..0xF07, 0xFFF), the
// descriptor letters its values are stored under (one per placeholder of the
// message, in order) and the message. The enum below and the library's message
// table are both made from this list, so a name, its code and its message
// cannot drift apart. Messages are kept exactly as the phone owners' support
// documents know them, typos included.
#pragma once

#include <cstdint>

// X(name, code, alternate, descriptor, message)
#define DORALEX_ERROR_CODES(X)                                                                     \
  /* Serial port layer */                                                                          \
  X(ComPortAlreadyOpen, 0x100, 0xF00, "", "ComPort is alrady open")                                \
  X(ComCreateFileFailed, 0x101, 0xF00, "", "ComOpen : error on CreateFile")                        \
  X(ComStateRefused, 0x102, 0xF01, "", "Error on Changing Com-State")                              \
  X(ComPortNotOpen, 0x103, 0xF00, "", "ComPort is not open")                                       \
  X(ComTimeoutRefused, 0x104, 0xF00, "", "Error on Changing Timeout")                              \
  X(ComSpeedUnreadable, 0x105, 0xF00, "", "Error on getting baudrate")                             \
  X(ComSpeedWrong, 0x106, 0xF00, "", "Error on configuring, false baudrate")                       \
  X(ComWriteFailed, 0x107, 0xF00, "", "Error on WriteFile")                                        \
  X(ComReadFailed, 0x108, 0xF00, "", "Error on ReadFile")                                          \
  X(ComNoDevice, 0x109, 0xF00, "", "Invalid Handle for Com-Port")                                  \
  /* Block framing */                                                                              \
  X(SerialVersionMissing, 0x200, 0, "", "No version number of Serial Low-DLL available")           \
  X(FrameHandlingFailed, 0x201, 0xF01, "", "Error in HandleDefaultCmdBlocks")                      \
  X(FrameWaitFailed, 0x202, 0xF01, "", "Error on waiting for CMD-Block")                           \
  X(BlockTooLong, 0x203, 0xF01, "", "Maximum Bin-length reached")                                  \
  X(UnknownAnswerByte, 0x204, 0xF01, "x", "Unknown Byte %02X received")                            \
  X(AnswerTimeOut, 0x205, 0xF01, "", "Receive-Timeout, nothing received")                          \
  X(UnknownCharacter, 0x206, 0xF01, "", "Unknown character received, now flushing inbuf")          \
  X(UnknownReceiveStatus, 0x207, 0xF01, "dx",                                                      \
    "Unknown retval %d from ReceiveValue Value received = %02Xh")                                  \
  X(TransmissionAborted, 0x208, 0xF01, "", "Aborting due to transmission-error")                   \
  X(FrameChecksumWrong, 0x209, 0xF01, "", "Check sum error")                                       \
  X(UnexpectedFrame, 0x20A, 0xF01, "", "Unexpected Cmd-Block received")                            \
  X(SerialLineFailed, 0x20B, 0xF01, "", "Error on serial interface")                               \
  X(FrameUnreadable, 0x20C, 0xF01, "", "Error on read CMD-Block")                                  \
  X(PreambleTimeOut, 0x20D, 0xF01, "", "Timeout on waiting for FF")                                \
  /* Erasing and signature negotiation */                                                          \
  X(EraseReadyMissing, 0x300, 0xF01, "", "Error on waiting for FlashBlock-EraseReady")             \
  X(EraseBlockNotSent, 0x301, 0xF01, "", "Error on sending Erase-Flash-Block-CMD")                 \
  X(EraseAddressWrong, 0x302, 0xF02, "xx", "Wrong Erase-Address, not possible from %lXh to %lXh")  \
  X(EraseAreasNoMemory, 0x303, 0, "", "No memory on malloc for Flash-Areas")                       \
  X(EraseAreaAnswerUnknown, 0x304, 0xF01, "",                                                      \
    "Unknown Answer from Mobile on request for Erase-Area")                                        \
  X(EraseAreaTimeOut, 0x305, 0xF01, "", "Timeout-Error waiting for Test-Area-ACK")                 \
  X(SignatureUnsupported, 0x306, 0, "",                                                            \
    "Mobile requested signature, but software doesn't support it")                                 \
  X(SignatureMissing, 0x307, 0, "",                                                                \
    "Mobile requested signature, but signature data are not available")                            \
  X(SignatureRejected, 0x308, 0, "", "Software signature was rejected")                            \
  X(SignatureNegotiationFailed, 0x309, 0, "X", "Software signature negotiation failure (%02X)")    \
  /* Errors reported by the phone */                                                               \
  X(PhoneRamTestFF, 0x400, 0xF05, "", "Error on RAM-Test with FF")                                 \
  X(PhoneRamTestPattern, 0x401, 0xF05, "", "Error on RAM-Test with pattern")                       \
  X(PhoneRamTest00, 0x402, 0xF05, "", "Error on RAM-Test with 00")                                 \
  X(PhoneRamTestUnknown, 0x403, 0xF05, "", "Unknown Error on RAM-Test")                            \
  X(PhoneEraseVoltage, 0x404, 0, "d", "Erase-Error Block %d : Vpp voltage range")                  \
  X(PhoneEraseSequence, 0x405, 0, "d", "Erase-Error Block %d : Error in the command sequence")     \
  X(PhoneEraseImpossible, 0x406, 0, "d", "Erase-Error Block %d : Erase not possible")              \
  X(PhoneEraseNoBlock, 0x407, 0, "d", "Erase-Error Block %d : Block does not exist")               \
  X(PhoneProgramError, 0x408, 0, "dxxx", "Byte-Program-Error Nr:  %d on adress %02X%02X%02X")      \
  X(PhoneFinalChecksum, 0x409, 0, "", "Check-sum-error final test")                                \
  X(PhoneUnknownFlash, 0x40A, 0, "", "Unknown flash")                                              \
  X(PhoneFunctionUnsupported, 0x40B, 0, "", "Function not supported until now in Mobile")          \
  X(PhoneUnknownError, 0x40C, 0, "x", "Unknown Mobile-Error: %02X")                                \
  /* BFB session */                                                                                \
  X(BfbNoCallbacks, 0x500, 0, "", "No CallBackFunctions for BFB-Lib installed")                    \
  X(BfbPortNotOpened, 0x501, 0, "", "Could not open Comport for BFB-Lib, maybe Comport is in use") \
  X(BfbSwitchOnFailed, 0x502, 0, "", "Could not switch on Mobile")                                 \
  X(BfbPingFailed, 0x503, 0xF00, "", "Could not Ping Mobile")                                      \
  X(BfbFileNotForNewConcept, 0x504, 0, "", "This file can't be updated with new concept")          \
  X(BfbNewConceptNoAnswer, 0x505, 0, "",                                                           \
    "No answer from Mobile, maybe not with new Update-Concept ?")                                  \
  X(BfbNotReady, 0x506, 0, "", "BFB : ready and false")                                            \
  X(BfbRebootRequestFailed, 0x507, 0, "", "Error on requesting customer reboot")                   \
  X(BfbPutCountRequestFailed, 0x508, 0, "", "Error on requesting put count")                       \
  /* Update sequence and consistency checks */                                                     \
  X(DiffNoDateTime, 0x600, 0xF02, "", "No Date/Time-Info available, impossible to DIFF-Swup")      \
  X(DiffDateTimeWrong, 0x601, 0xF02, "",                                                           \
    "Wrong Date/Time for DIFF-SWUP ! XDI must fit exactly to SW in Mobile")                        \
  X(HashListAnswerMissing, 0x602, 0xF01, "", "No Request for Update-SW after Bootstraploader")     \
  X(UpdateSoftwareRequestFailed, 0x603, 0, "", "Error on requesting update-sw")                    \
  X(UpdatePortNotOpened, 0x604, 0xF01, "dd", "Opening Comport %d with Speed %d Baud not possible") \
  X(FlashCodeMissing, 0x605, 0xF01, "", "Error on waiting for Flash-Code")                         \
  X(FlashCodeUnknown, 0x606, 0, "XX", "Unknown Flashcode %02X%02X")                                \
  X(FlashSizeMissing, 0x607, 0xF01, "", "Error on Requesting Flash-Size")                          \
  X(FlashTooSmall, 0x608, 0xF02, "dd",                                                             \
    "Error : you are trying to update a SW for %ld Bytes into a Mobile with only space for %ld "   \
    "Bytes !")                                                                                     \
  X(ProductMismatch, 0x60A, 0xF02, "ss", "Error : Update of %s SW not possible into a %s !")       \
  X(DateAndVersionIncompatible, 0x60B, 0xF02, "ssss",                                              \
    "Error : SW-Date and Version are incompatible, Mobile : %s  Date : %s  <=>  File : %s  "       \
    "Date : %s !")                                                                                 \
  X(VersionIncompatible, 0x60C, 0xF02, "ss",                                                       \
    "Error : SW-Version is incompatible, Mobile: %s <=> File: %s !")                               \
  X(SplitIdMissing, 0x60D, 0, "", "Error on waiting for Split-ID-Answer")                          \
  X(SplitIdWrong, 0x60E, 0, "", "Wrong Split-ID, SW and LanguageGroup dont fit together")          \
  X(UpdateNoMemory, 0x60F, 0, "", "Malloc error")                                                  \
  X(FlashBlockNotEnabled, 0x610, 0, "", "Error on enabling flash block")                           \
  X(CompressionAnswerMissing, 0x611, 0, "", "Error on waiting for Compression-Answer")             \
  X(LanguageGroupAnswerMissing, 0x612, 0, "", "Error on waiting for LanguageGroup-Answer")         \
  X(SplitInfoAnswerMissing, 0x613, 0, "", "Error on waiting for Splitinfo answer")                 \
  X(StatDataMissing, 0x614, 0, "", "Error on waiting for Stat-Data")                               \
  X(NoUpdateForProject, 0x615, 0, "sxs",                                                           \
    "No Update-SW found for Project : %s SVN %2X %s Relaydock")                                    \
  X(LoaderNotReached, 0x616, 0xF00, "d", "Cant connect to Mobile with BootstrapLoader on Com %d")  \
  X(NotStarted, 0x617, 0, "", "Library and Executable have different Interface-Versions !")        \
  X(UpdateMutexFailed, 0x618, 0, "d", "Error opening Mutex. Update Nr: %d")                        \
  X(CompressionUnsupported, 0x619, 0, "", "Error : Compression/ Algorithm not supported")          \
  X(TransmissionFailed, 0x61A, 0xF01, "", "Error on Transmission")                                 \
  X(LoaderCallMissing, 0x61B, 0xF01, "", "Error on waiting for Ack EOT")                           \
  X(BgjNotWritten, 0x61C, 0, "", "Unable to write BGJ")                                            \
  X(SoftwareVersionMissing, 0x61D, 0xF01, "", "Error on waiting for SW-Version")                   \
  X(NoBootCore, 0x61E, 0, "", "No Bootcore detected")                                              \
  X(BootCoreSpeedUnsupported, 0x61F, 0, "", "Bootcore does't support selected baudrate")           \
  /* Project scan and loading (nothing in this system raises them) */                              \
  X(ProjectScanFailed, 0x700, 0, "", "Error on ScanDirectoryForAvailableProjects")                 \
  X(LibraryPackageOutOfDate, 0x701, 0xF02, "", "DLL is out of date, get a new package !")          \
  X(LoadFailed, 0x702, 0, "s", "Load failed : %s")                                                 \
  /* Container read operation */                                                                   \
  X(ReadBeforeStart, 0x800, 0, "",                                                                 \
    "Library and Executable have different Interface-Versions, Executable must be compiled new !") \
  X(ContainerAlreadyRead, 0x801, 0xF06, "", "Alread a file read ! Please release first !")         \
  X(ReadInitFailed, 0x802, 0xF06, "d", "Error occured Initialization for READ : %d")               \
  X(HeaderChecksumWrong, 0x803, 0xF06, "", "ChecksummError in HEADER of XBI-File")                 \
  X(HeapNotInitialised, 0x804, 0xF06, "", "HeapLib not initialized !")                             \
  X(HeapEmpty, 0x805, 0xF06, "", "Data len in heap zero, HeapLib initialized ?")                   \
  X(HeaderUnreadable, 0x806, 0xF06, "d", "Strange Error :-)) Number %d !")                         \
  X(ProjectTypeUnsupported, 0x807, 0xF06, "", "Currently only RAVED-Projects supported !")         \
  X(NoUpdateSoftware, 0x808, 0xF06, "", "No Update-SW found !")                                    \
  X(ContainerDataWrong, 0x809, 0xF06, "d", "Some Error : %d occured on reading XBI-Data")          \
  X(LibraryOutdated, 0x80A, 0xF06, "",                                                             \
    "Your version of DORALEX/LIBRARY is outdated ! Software-Update not possible ! Get a new "      \
    "version !")                                                                                   \
  X(FileNotOpened, 0x80B, 0xF06, "s", "Can't open file %s")                                        \
  X(ContainerLengthZero, 0x80C, 0xF06, "", "XBI-Length 0 !")                                       \
  X(NotAContainer, 0x80D, 0xF03, "", "Not a Quorvex-Mobile-Phones-File")                           \
  X(FileSizeUnknown, 0x80E, 0xF06, "d", "Error occured during FileSize-Detection : %d")            \
  X(ContainerNoMemory, 0x80F, 0xF07, "u", "Could not allocate %lu Bytes for XBI-File")             \
  /* Container parser and memory checks */                                                         \
  X(EraseInfoNoMemory, 0x900, 0xF06, "", "Can't add element for erase info!")                      \
  X(EraseInfoIncomplete, 0x901, 0xF06, "", "Could not copy element to list!")                      \
  X(MapInfoNoMemory, 0x902, 0xF06, "", "Can't malloc heap for add. map info!")                     \
  X(MapInfoTooLong, 0x903, 0xF06, "", "More map info in xbi header than expected!")                \
  X(LocaterNoMemory, 0x904, 0xF07, "", "Error mallocing heap for locater entry!")                  \
  X(SplitElementNotInserted, 0x905, 0xF07, "", "SplitElementInsert returns error!")                \
  X(HeapDataCorrupt, 0x906, 0xF06, "d", "Heap data corrupt at location %d")                        \
  X(HeapCheckNoMemory, 0x907, 0xF06, "", "Heapchk: no memory allocated!")                          \
  X(HeapCheckInconsistent, 0x908, 0xF06, "", "Heapchk: detected inconsistency!")                   \
  X(DataAccessFailed, 0x909, 0xF06, "", "Error on data access")                                    \
  X(FileReadFailed, 0x90A, 0xF06, "s", "Read error in file %s!")                                   \
  X(DataFileDestroyed, 0x90B, 0xF06, "u", "Data file destroyed at %lu")                            \
  X(FileAccessFailed, 0x90C, 0xF06, "", "Error on file access")                                    \
  X(IdentifierUnreadable, 0x90D, 0xF06, "d", "ReadKennung returned: %d")                           \
  X(HeaderBytesUncounted, 0x90E, 0xF06, "d", "Error: CountXbiHeaderBytes returnes %d")             \
  X(FileNotReadable, 0x90F, 0xF06, "s", "No read access to file %s")                               \
  X(FileNotFound, 0x910, 0xF06, "s", "Can't find file %s")                                         \
  X(FileDataAccessFailed, 0x911, 0xF06, "", "Error on data access")                                \
  /* Boot-core loader connection; the manual start's port opening uses 0xA00 */                    \
  X(ConnectPortNotOpened, 0xA00, 0xF00, "dd",                                                      \
    "Opening Comport %d with Speed %d Baud not possible")                                          \
  X(BootBlock1Silent, 0xA01, 0xF01, "", "Nothing received after BOT-Block1")                       \
  X(BootBlock1WrongChar, 0xA02, 0xF01, "x", "Wrong Char %02X received after BOT-Block1")           \
  X(BootBlock2Silent, 0xA03, 0xF01, "", "Nothing received after BOT-Block2")                       \
  X(BootBlock2WrongChar, 0xA04, 0xF01, "x", "Wrong Char %02X received after BOT-Block2")           \
  X(BootBlock3Silent, 0xA05, 0xF01, "", "Nothing received after BOT-Block3")                       \
  X(BootBlock3WrongChar, 0xA06, 0xF01, "x", "Wrong Char %02X received after BOT-Block3")           \
  X(BootBlock4Silent, 0xA07, 0xF01, "", "Nothing received after BOT-Block4")                       \
  X(BootBlock4WrongChar, 0xA08, 0xF01, "x", "Wrong Char %02X received after BOT-Block4")           \
  X(SpeedBlockSilent, 0xA09, 0xF01, "", "Nothing received after Baud-BOT-Block")                   \
  X(SpeedBlockWrongChar, 0xA0A, 0xF01, "x", "Wrong Char %02X received after Baud-BOT-Block")       \
  X(SpeedChangeRefused, 0xA0B, 0xF01, "dd",                                                        \
    "Changing Speed on Comport %d to %d Baud not possible, possible errors: wrong Baudrate / not " \
    "installed driver/ wrong serialcard ?")                                                        \
  X(SpeedPingSilent, 0xA0C, 0xF01, "", "Nothing received after Baud-Ping")                         \
  X(SpeedPingWrongChar, 0xA0D, 0xF01, "x", "Wrong char %02X received after Baud-Ping")             \
  X(FallbackSilent, 0xA0E, 0xF01, "", "Nothing received after fallback to 57kBaud")                \
  X(FallbackWrongChar, 0xA0F, 0xF01, "x", "Wrong char %02X after fallback to 57kBaud")             \
  X(SyncByteSilent, 0xA10, 0xF01, "", "Nothing received after synch-byte")                         \
  X(SyncByteWrongChar, 0xA11, 0xF01, "x", "Wrong char %02X after synch-byte")                      \
  X(BootBlock5kSilent, 0xA12, 0xF01, "", "Nothing received after BOT-Block 5k")                    \
  X(BootBlock5kWrongChar, 0xA13, 0xF01, "x", "Wrong char %02X after BOT-Block 5k")                 \
  /* User-level summaries (the alternate codes themselves) and the overflow entry */               \
  X(SummaryCannotConnectPort, 0xF00, 0, "",                                                        \
    "Cant connect mobile !\nCheck if attached correctly or switch baudrate or comport")            \
  X(SummaryCannotConnect, 0xF01, 0, "", "Cant connect mobile !\nCheck if attached correctly")      \
  X(SummaryWrongSoftware, 0xF02, 0, "", "Update not possible !\nWrong SW-version")                 \
  X(SummaryWrongPhone, 0xF03, 0, "", "Update not possible !\nWrong mobile")                        \
  X(SummarySoftwareDefect, 0xF04, 0, "", "Update not possible !\nSW defect")                       \
  X(SummaryPhoneDefect, 0xF05, 0, "", "Mobile defect")                                             \
  X(SummaryReadFailed, 0xF06, 0, "", "Error on reading new Mobile-SW")                             \
  X(SummaryReadNoMemory, 0xF07, 0, "", "Error on reading new Mobile-SW, not enough memory")        \
  X(ListOverflow, 0xFFF, 0, "", "Overflow on error list")

namespace dlx {

// The library error codes by name; the value is the code stored in an entry.
enum class ErrorCode : uint32_t {
// Expands one row of the table into one enumerator, keeping only the name and code and dropping
// the alternate, descriptor and message. For example, the row X(ComPortAlreadyOpen, 0x100, 0xF00,
// "", "ComPort is alrady open") becomes ComPortAlreadyOpen = 0x100,. The comma after the last row
// is legal in an enum. The #undef right after the expansion keeps this helper name from reaching
// any file that includes the header.
#define DORALEX_ERROR_CODE_NAME(name, code, alternate, descriptor, message) name = code,
  // Every enumerator gets its value written out from the table, not counted from the one before
  // it. A code absent from the table, such as the step from 0x608 to 0x60A, leaves a gap with no
  // enumerator. The summary codes 0xF00..0xF07 and the overflow code 0xFFF are enumerators too, so
  // an entry's alternate code can be compared against a name. A name used twice in the table stops
  // the build. Two rows may share a message, as DataAccessFailed and FileDataAccessFailed do, and
  // still keep their own codes.
  DORALEX_ERROR_CODES(DORALEX_ERROR_CODE_NAME)
#undef DORALEX_ERROR_CODE_NAME
};

// An enum class does not turn into an integer by itself, so this gives the raw code as it is
// stored in an entry and as ErrorTextRow::code holds it. Being constexpr, it also works where a
// constant is required, such as a case label. For example, CodeOf(ErrorCode::NotStarted) yields
// 0x617, and CodeOf(ErrorCode::ListOverflow) yields 0xFFF.
constexpr uint32_t CodeOf(ErrorCode code) { return static_cast<uint32_t>(code); }

}  // namespace dlx
