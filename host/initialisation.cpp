/*
 * Runs the host's start-up on its own thread. It starts the update library, reads and verifies the
 * payload embedded in the program, hands the plain container to the library, installs its
 * callbacks and counts the COM ports. Each stage raises the shared progress value so the view can
 * show how far it has got. Every failure goes through fail, which sets the error lines, releases
 * the container once the library has been asked to read it, and posts the failure code with an
 * InitFailure number. Success stores the next update step and then posts the success code after a
 * short wait.
 */
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "doralex/doralex.h"
#include "host/callbacks.h"
#include "host/error_text.h"
#include "host/host_threads.h"
#include "host/host_timings.h"
#include "host/payload_handover.h"
#include "host/payload_loader.h"
#include "host/port_discovery.h"
#include "host/product_variant.h"
#include "host/trace.h"
#include "texts/text_lines.h"

namespace {

// Why the initialisation failed, as the view learns it in lParam.
enum InitFailure : int {
  // The values 1 to 6 are what the view gets as the notification's second value.
  kInitLibraryRefused = 1,
  kPayloadUnreadable = 2,
  kContainerBlockMissing = 3,
  kEnumerationBuffersMissing = 4,
  kNoComPort = 5,
  kContainerRefused = 6,
};

// The plain container as the library reads it in place: alive for the rest of the run.
std::unique_ptr<uint8_t[]> containerBlock;

template <size_t N>
std::string fieldText(const char (&chars)[N]) {
  // The library's text fields may fill their arrays with no terminating zero; strnlen stops at N,
  // so the copy never reads past the array.
  return std::string(chars, strnlen(chars, N));
}

// A relaxed store is enough here because the value only feeds a progress display.
void progress(float value) { progressPercent.store(value, std::memory_order_relaxed); }

// Error lines first, then the release, then the notification, then the trace.
int fail(NotificationSink* view, InitFailure failure, bool release, const char* traceText) {
  // Clears the second error line; the caller has already set the first one (or composed the error
  // text) before calling fail.
  setErrorLine2({});
  if (release) dlx::ReleaseXbiContainer();
  view->postHostNotify(productVariant().initialisationFailedCode, failure);
  HOST_TRACE("%s", traceText);
  return 0;
}

void traceLibraryVersions() {
  static const char* const kParts[] = {"whole wrapper", "serial DLL", "BootStrapLoader-DLL", "MobileSW-Part"};
  dlx::LibraryInfo info{};
  // Tells the library how large the record is before it fills it in.
  info.size = sizeof(dlx::LibraryInfo);
  progress(14);
  for (int part = 0; part < 4; ++part) {
    // A part the library cannot describe is skipped, and the remaining parts are still traced.
    if (dlx::GetLibraryInfo(&info, part) != 1) continue;
    if (traceEnabled()) {
      traceAppend("Library Version (%s)\t%d.%d\r\n", kParts[part], static_cast<int>(info.major),
                  static_cast<int>(info.minor));
    }
  }
}

}  // namespace

void hostSleepMs(unsigned milliseconds) {
  // Zero returns at once without sleeping, so tests can set a timing to 0 to remove a wait.
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string voltageText(unsigned millivolts) {
  char text[32];
  // Splits the value into volts and a three-digit remainder: 3650 gives "3.650 V" and 1005 gives
  // "1.005 V".
  std::snprintf(text, sizeof text, "%u.%03u V", millivolts / 1000, millivolts % 1000);
  return text;
}

int initialisationThread(NotificationSink* view) {
  // Resets the progress and the port state first, so the view shows no ports until this run has
  // counted them.
  progress(0);
  portCount.store(0, std::memory_order_relaxed);
  for (auto& present : portPresent) present.store(false, std::memory_order_relaxed);
  HOST_TRACE("\r\nBegin Initialisation.\r\n");

  // The library is told which interface version the host was built against; any answer other than
  // 1 stops the start-up.
  if (dlx::InitLibrary(dlx::kInterfaceMajor, dlx::kInterfaceMinor) != 1) {
    setErrorLine1(textLine(41));
    return fail(view, kInitLibraryRefused, false, "Error Initialisation (Init Library).\r\n");
  }
  progress(10);
  dlx::SetUpdateMode(1);
  progress(12);
  traceLibraryVersions();

  progress(20);
  size_t length = 0;
  std::unique_ptr<uint8_t[]> loaded;
  if (!LoadEmbeddedPayload(&length, &loaded)) {
    setErrorLine1(textLine(46));
    return fail(view, kPayloadUnreadable, false, "Error Initialisation (Decoding Update File).\r\n");
  }

  progress(65);
  // Calls copyContainerBlock directly instead of handOverPayload, so a failed copy (3) and a
  // refusal by the library (6) can be reported apart.
  if (!copyContainerBlock(loaded.get(), length, &containerBlock)) {
    loaded.reset();
    setErrorLine1(textLine(42));
    return fail(view, kContainerBlockMissing, false, "Error Initialisation (MallocHeap).\r\n");
  }

  progress(70);
  // Frees the loader's buffer once it has been copied; from here on the library reads only
  // containerBlock, which stays alive for the rest of the program.
  loaded.reset();
  // From this point every failure passes release as true, because the library has been asked to
  // read the container.
  if (dlx::ReadXbiContainer(&hostProductInfo, containerBlock.get(), static_cast<uint32_t>(length)) != 1) {
    composeErrorText(0);
    return fail(view, kContainerRefused, true, "Error Initialisation (ReadFileFromHeap).\r\n");
  }

  progress(75);
  if (productVariant().traceSoftwareInformation) {
    HOST_TRACE("\r\nInformation About Software:\r\n");
    HOST_TRACE("Projekt Name %s\r\n", fieldText(hostProductInfo.projectName).c_str());
    HOST_TRACE("Product Type %s\r\n", fieldText(hostProductInfo.productType).c_str());
    HOST_TRACE("Product Version %s\r\n", fieldText(hostProductInfo.version).c_str());
    HOST_TRACE("Compile Date / Time:  %s / %s\r\n", fieldText(hostProductInfo.compileDate).c_str(),
               fieldText(hostProductInfo.compileTime).c_str());
  }

  progress(80);
  // Set after hostProductInfo has been filled in; the release order lets a reader that loads this
  // flag with acquire also see those fields.
  softwareInfoKnown.store(true, std::memory_order_release);
  // The callbacks are installed only after the container has been read successfully.
  dlx::InstallBfbCallbacks(onBfbProgress, onTestProgress);
  progress(85);
  dlx::InstallInfoCallback(onSoftwareInfo, 0);
  HOST_TRACE("\r\nLooking for COM-Ports\r\n");

  int found = 0;
  try {
    progress(90);
    // Allocation failures inside the enumeration arrive as std::bad_alloc and are reported as
    // failure 4.
    found = enumerateComPorts();
  } catch (const std::bad_alloc&) {
    setErrorLine1(textLine(43));
    return fail(view, kEnumerationBuffersMissing, true, "could not allocate memory (59 bytes)!\r\n");
  }
  portCount.store(found, std::memory_order_relaxed);
  progress(95);
  HOST_TRACE("Found %d COM-Port(s).\r\n", found);
  if (found == 0) {
    setErrorLine1(textLine(44));
    return fail(view, kNoComPort, true, "Error Initialisation (No Com-Port in Registry).\r\n");
  }

  // The next step is stored before the success is posted, so the view already finds it when it
  // reacts to the notification.
  UpdateStep.store(stepAfterInitialisation(), std::memory_order_relaxed);
  progress(100);
  // Holds progress at 100 for a moment before the view moves on.
  hostSleepMs(hostTimings().initNotifyDelayMs);
  view->postHostNotify(productVariant().initialisationSucceededCode, 0);
  HOST_TRACE("End Initialisation.\r\n");
  return 0;
}
