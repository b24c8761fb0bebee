#include "cli/terminal_front_end.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "cli/event_queue.h"
#include "host/run_status.h"
#include "cli/information_commands.h"
#include "cli/language_choice.h"
#include "cli/signal_guard.h"
#include "cli/terminal_output.h"
#include "doralex/doralex.h"
#include "host/composed_lines.h"
#include "host/front_end_steps.h"
#include "host/host_threads.h"
#include "host/host_timings.h"
#include "host/platform_trace.h"
#include "host/product_variant.h"
#include "host/port_trouble.h"
#include "host/program_path.h"
#include "host/screen_progress.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "platform/port_lock.h"
#include "platform/serial_device_table.h"
#include "platform/session_inhibitor.h"
#include "texts/text_lines.h"

namespace {

constexpr auto kTick = std::chrono::milliseconds(100);

using Out = TerminalOutput;

class TerminalFrontEnd {
 public:
  explicit TerminalFrontEnd(const CliOptions& options)
      : options_(options), out_(stdout), stdinIsTerminal_(isatty(STDIN_FILENO) == 1) {}

  int run();

 private:
  // Waits for the host's next notification, keeping the screen, the
  // progress and the session inhibitor up to date meanwhile.
  FrontEndEvent waitForNotification();
  void tick();
  void showStep(int step);
  std::vector<std::string> stepLines(int step) const;
  // Runs the initialisation thread to its notification; true when it succeeded.
  bool initialise(FrontEndEvent* notice);
  bool askAgreement();
  // A question answered with Enter (the first choice) or "2" (the second):
  // --yes and a standard input that is not a terminal answer `unattended`.
  bool askContinue(const std::string& question, bool unattended);
  std::optional<std::string> askPort();
  int finish(const FrontEndEvent& notice);
  // --port: takes the port for this run; false (with the message printed) when another run has it.
  bool holdPort();
  void showPortTroubles();
  void onSignal(int signal);
  void traceStart();

  const CliOptions& options_;
  TerminalOutput out_;
  bool stdinIsTerminal_;
  EventQueue events_;
  platform::SessionInhibitor inhibitor_;
  std::unique_ptr<platform::PortLock> portLock_;
  bool inhibitWanted_ = false;
  int shownStep_ = -1;
  int shownCheckingPort_ = -1;
};

// Only the guard's thread and the front end's loop meet here.
std::atomic<TerminalFrontEnd*> activeFrontEnd{nullptr};

std::vector<std::string> textLines(std::initializer_list<int> numbers) {
  std::vector<std::string> lines;
  for (int n : numbers) lines.push_back(Out::text(n));
  return lines;
}

// A screen row marked E shows the error lines in place of its own while the first is not empty.
std::vector<std::string> orError(std::vector<std::string> own) {
  const std::string first = errorLine1();
  if (first.empty()) return own;
  return {Out::utf8(first), Out::utf8(errorLine2())};
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string readAnswer(bool* ended) {
  std::string answer;
  *ended = !std::getline(std::cin, answer);
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  return answer;
}

}  // namespace

std::vector<std::string> TerminalFrontEnd::stepLines(int step) const {
  switch (step) {
    case StepInitialisation: return orError(textLines({15, 16, 17}));
    case StepConnect: return orError(textLines({18, 19, 20, 21, 22}));
    case StepLookingForMobile: return {Out::text(23), Out::utf8(portCountLine(rightToLeft()))};
    case StepMobileFound:
      return orError({Out::utf8(phoneFoundLine(rightToLeft())), Out::text(27), Out::text(28), Out::text(14)});
    case StepEraseFlash: return orError(textLines({29, 30, 31}));
    case StepTransferSW: return orError(textLines({32, 33, 34}));
    case StepTestSW: return orError(textLines({35, 36, 37}));
    case StepReady: return orError(textLines({38, 39, 40}));
    case StepNoMobileFound: return orError(textLines({56, 57, 58, 59}));
    case StepManualStart: return orError(textLines({60, 61, 62, 63}));
    case StepManualPreCheck: return orError(textLines({15, 16, 17}));
    case StepManualOnOff: return orError(textLines({64, 65}));
    default: return {};
  }
}

void TerminalFrontEnd::showStep(int step) {
  shownStep_ = step;
  if (step == StepTestSW) progressPercent.store(98.0f, std::memory_order_relaxed);
  out_.endProgress();
  out_.line("");
  out_.lines(stepLines(step));
}

void TerminalFrontEnd::tick() {
  const int step = UpdateStep.load(std::memory_order_relaxed);
  const bool critical = isCriticalStep(step);
  if (critical != inhibitWanted_) {
    inhibitWanted_ = critical;
    if (critical) {
      std::string status;
      inhibitor_.acquire("UpdateTool", "The phone's software is being written", &status);
      if (traceEnabled()) traceLine(("Session inhibitor: " + status).c_str());
    } else {
      inhibitor_.release();
    }
  }
  if (step != shownStep_) showStep(step);
  showPortTroubles();
  if (step == StepLookingForMobile) {
    const int port = portIndex.load(std::memory_order_relaxed);
    if (port != shownCheckingPort_) {
      shownCheckingPort_ = port;
      out_.line(Out::utf8(checkingPortLine(rightToLeft())));
    }
  }
  out_.progress(tickProgressPercent(step));
}

FrontEndEvent TerminalFrontEnd::waitForNotification() {
  for (;;) {
    tick();
    const std::optional<FrontEndEvent> event = events_.next(kTick);
    if (!event) continue;
    if (event->kind == FrontEndEvent::kNotification) {
      tick();
      return *event;
    }
    // A signal in a critical step: refused, as the window refuses to close.
    out_.line("");
    out_.lines(textLines({6, 7, 8}));
  }
}

void TerminalFrontEnd::onSignal(int signal) {
  const int step = UpdateStep.load(std::memory_order_relaxed);
  if (traceEnabled()) traceTimedLine(closeTraceText(step));
  if (isCriticalStep(step)) {
    events_.postSignal(signal);
    return;
  }
  std::fputc('\n', stdout);
  std::fflush(stdout);
  _exit(kExitInterrupted);
}

bool TerminalFrontEnd::askAgreement() {
  out_.line("");
  out_.line(Out::text(3));
  out_.line("");
  const ProductVariant& variant = productVariant();
  for (int n = kAgreementFirstLine; n <= variant.tableLineCount; ++n) out_.line(Out::text(n));
  out_.line("");
  if (options_.acceptAgreement) {
    out_.line(Out::text(4));
    return true;
  }
  if (!stdinIsTerminal_) {
    out_.line("The agreement needs an answer: run again with --accept-agreement.");
    return false;
  }
  const std::string agree = Out::text(4);
  const std::string disagree = Out::text(5);
  for (;;) {
    std::printf("1 = %s, 2 = %s: ", agree.c_str(), disagree.c_str());
    std::fflush(stdout);
    bool ended = false;
    const std::string answer = lower(readAnswer(&ended));
    if (ended) return false;
    if (answer == "1" || answer == lower(agree)) return true;
    if (answer == "2" || answer == lower(disagree)) return false;
  }
}

bool TerminalFrontEnd::askContinue(const std::string& question, bool unattended) {
  if (options_.yes || !stdinIsTerminal_) return unattended;
  std::printf("%s ", question.c_str());
  std::fflush(stdout);
  bool ended = false;
  const std::string answer = lower(readAnswer(&ended));
  if (ended) return false;
  return answer.empty() || answer == "1" || answer == lower(Out::text(11));
}

std::optional<std::string> TerminalFrontEnd::askPort() {
  const std::vector<std::string> ports = presentPortNames();
  std::string list;
  for (const std::string& port : ports) list += (list.empty() ? "" : ", ") + port;
  out_.line("  " + list);
  if (options_.port) {
    const int wanted = portIndexFromName(*options_.port);
    const std::string name = "COM" + std::to_string(wanted + 1);
    if (std::find(ports.begin(), ports.end(), name) == ports.end()) {
      out_.line(name + " is not among the ports found (" + list + ").");
      return std::nullopt;
    }
    return name;
  }
  if (!stdinIsTerminal_ || ports.empty()) return std::nullopt;
  for (;;) {
    std::printf("[%s]: ", ports.front().c_str());
    std::fflush(stdout);
    bool ended = false;
    const std::string answer = readAnswer(&ended);
    if (ended) return std::nullopt;
    if (answer.empty()) return ports.front();
    const int index = portIndexFromName(answer);
    const std::string name = "COM" + std::to_string(index + 1);
    if (index >= 0 && std::find(ports.begin(), ports.end(), name) != ports.end()) return name;
  }
}

int TerminalFrontEnd::finish(const FrontEndEvent& notice) {
  if (UpdateStep.load(std::memory_order_relaxed) != shownStep_) tick();
  const int status = exitStatusForNotification(notice.wParam, notice.lParam);
  // The update library opens the port itself: if that is what failed, the device says why.
  if (status != kExitSuccess && options_.port) notePortOpenFailure(portIndexFromName(*options_.port));
  showPortTroubles();
  out_.endProgress();
  inhibitor_.release();
  return status;
}

void TerminalFrontEnd::showPortTroubles() {
  const std::vector<std::string> troubles = takeNewPortTroubles();
  if (troubles.empty()) return;
  out_.endProgress();
  for (const std::string& trouble : troubles) out_.line(trouble);
}

bool TerminalFrontEnd::holdPort() {
  const int port = portIndexFromName(*options_.port);
  const std::string name = "COM" + std::to_string(port + 1);
  const std::optional<std::string> path = platform::SerialDevicePath(port);
  if (!path) return true;  // the search for the port says it is missing
  std::string holder;
  portLock_ = platform::PortLock::tryAcquire(*path, &holder);
  if (portLock_) return true;
  std::fprintf(stderr,
               "UpdateTool: %s (%s) is in use by another UpdateTool run%s. Wait until it has ended, or "
               "start this run on another port.\n",
               name.c_str(), path->c_str(), holder.empty() ? "" : (", " + holder).c_str());
  return false;
}

void TerminalFrontEnd::traceStart() {
  if (!traceEnabled()) return;
  traceLine(programPath().c_str());
  tracePlatformVersion();
}

bool TerminalFrontEnd::initialise(FrontEndEvent* notice) {
  UpdateStep.store(StepInitialisation, std::memory_order_relaxed);
  progressPercent.store(0.0f, std::memory_order_relaxed);
  // Shown before the thread starts: a quick initialisation may be over before the first tick.
  showStep(StepInitialisation);
  std::thread initialisation(initialisationThread, &events_);
  *notice = waitForNotification();
  initialisation.join();
  const int step = applyHostNotification(notice->wParam, notice->lParam);
  return notice->wParam == productVariant().initialisationSucceededCode && step == stepAfterInitialisation();
}

int TerminalFrontEnd::run() {
  std::string error;
  if (!applyHostTimingsFromEnvironment(&error) || !applyLibraryTimingsFromEnvironment(&error)) {
    std::fprintf(stderr, "UpdateTool: %s\n", error.c_str());
    return kExitUsage;
  }
  if (options_.port && !holdPort()) return kExitPortInUse;
  startTrace();
  setProgramPath(ownProgramFile());
  traceStart();
  if (!chooseLanguage(options_.language, &error)) {
    std::fprintf(stderr, "UpdateTool: %s\n", error.c_str());
    return kExitUsage;
  }

  activeFrontEnd = this;
  SignalGuard guard([](int signal) {
    if (TerminalFrontEnd* frontEnd = activeFrontEnd.load()) frontEnd->onSignal(signal);
  });

  // R10 initialises first and then asks for the agreement; R05 the other way round.
  FrontEndEvent notice{};
  if (firstStep() == StepInitialisation && !initialise(&notice)) return finish(notice);

  UpdateStep.store(StepLanguage, std::memory_order_relaxed);
  shownStep_ = StepLanguage;
  if (!askAgreement()) {
    inhibitor_.release();
    return kExitAgreementDeclined;
  }
  if (acceptAgreement() == StepInitialisation && !initialise(&notice)) return finish(notice);
  tick();
  if (!askContinue("[" + Out::text(11) + "]", true)) return kExitInterrupted;

  std::optional<std::string> manualPort;
  if (!options_.port) {
    beginSearch();
    std::thread search(workerThread, &events_);
    notice = waitForNotification();
    search.join();
    if (applyHostNotification(notice.wParam, notice.lParam) != StepNoMobileFound) return finish(notice);
    tick();
    if (!options_.port && !askContinue("[1 = " + Out::text(11) + ", 2 = " + Out::text(12) + "]", false)) {
      dlx::ReleaseXbiContainer();
      return finish(notice);
    }
  }
  offerManualStart();
  tick();
  manualPort = askPort();
  if (!manualPort) {
    dlx::ReleaseXbiContainer();
    return options_.port ? kExitUsage : finish(notice);
  }
  beginManualStart(&*manualPort);
  std::thread manual(workerThread, &events_);
  notice = waitForNotification();
  manual.join();
  applyHostNotification(notice.wParam, notice.lParam);
  return finish(notice);
}

int runTerminalFrontEnd(const CliOptions& options) {
  if (options.listPorts) return printPortList(options.json, stdout);
  if (options.info) return printCarriedSoftware(options.json, stdout);
  TerminalFrontEnd frontEnd(options);
  const int status = frontEnd.run();
  activeFrontEnd = nullptr;
  return status;
}
