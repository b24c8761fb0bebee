#include "cli/terminal_front_end.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/check_report.h"
#include "cli/event_queue.h"
#include "cli/information_commands.h"
#include "cli/json_lines.h"
#include "cli/language_choice.h"
#include "cli/run_log.h"
#include "cli/run_record.h"
#include "cli/terminal_output.h"
#include "doralex/doralex.h"
#include "host/composed_lines.h"
#include "host/error_text.h"
#include "host/ending_signal.h"
#include "host/front_end_steps.h"
#include "host/host_threads.h"
#include "host/host_timings.h"
#include "host/phone_change.h"
#include "host/phone_check.h"
#include "host/platform_trace.h"
#include "host/port_claim.h"
#include "host/port_discovery.h"
#include "host/product_variant.h"
#include "host/port_trouble.h"
#include "host/program_path.h"
#include "host/run_status.h"
#include "host/screen_progress.h"
#include "host/session_guard.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "platform/program_end.h"
#include "platform/ending_signals.h"
#include "platform/printable_text.h"
#include "platform/serial_device.h"
#include "platform/serial_device_table.h"
#include "platform/terminal.h"
#include "texts/text_lines.h"

namespace {

constexpr auto kTick = std::chrono::milliseconds(100);

using Out = TerminalOutput;

// An answer at a prompt; the end of standard input is no answer.
enum class Answer { kYes, kNo, kNoInput };

class TerminalFrontEnd {
 public:
  explicit TerminalFrontEnd(const CliOptions& options)
      : options_(options),
        // Standard output carries only JSON with --progress json and --check --json.
        humanOut_(options.progressJson || (options.check && options.json) ? stderr : stdout),
        out_(humanOut_),
        stdinIsTerminal_(platform::StandardInputIsTerminal()),
        record_(options.check) {
    if (options.progressJson) {
      progress_ = std::make_unique<ProgressJson>(stdout);
      out_.setLineListener([this](const std::string& text) { progress_->message(text); });
    }
  }

  int run();
  // The run's last words: the JSON progress's end event and the --log line
  // (once, from any thread). The status they carry, the first one given.
  int conclude(int status);
  // An ending signal, on the watcher's thread.
  void onSignal(int signal);

 private:
  // Waits for the host's next notification, keeping the screen, the
  // progress and the session guard up to date meanwhile.
  FrontEndEvent waitForNotification();
  void tick();
  void showStep(int step);
  std::vector<std::string> stepLines(int step) const;
  // Runs the initialisation thread to its notification; true when it succeeded.
  bool initialise(FrontEndEvent* notice);
  // Runs the worker thread (search or manual start) to its notification.
  FrontEndEvent runWorker();
  bool askAgreement();
  // A question answered with Enter (the first choice) or "2" (the second):
  // --yes and a standard input that is not a terminal answer `unattended`.
  Answer askContinue(const std::string& question, bool unattended);
  // The port for a manual start: --port's, or asked at a terminal.
  std::optional<std::string> manualStartPort(bool* noInput);
  int finish(const FrontEndEvent& notice);
  // --check: the search and the reading BFB session; the verdict's status.
  int runCheck();
  // The JSON progress's events for this tick.
  void reportProgress(int step, int percent);
  // --port: its device exists and is held for this run; otherwise the status to end with.
  std::optional<int> takeOwnPort();
  void showPortTroubles();
  void traceStart();
  void tellOnce();
  // Ends the program at once with `status`, from any thread.
  [[noreturn]] void endNow(int status);

  const CliOptions& options_;
  std::FILE* humanOut_;
  TerminalOutput out_;
  bool stdinIsTerminal_;
  RunRecord record_;
  std::unique_ptr<ProgressJson> progress_;
  bool logUsable_ = false;  // --log named a file that may take the line
  std::mutex concludeMutex_;
  bool concluded_ = false;
  int concludedStatus_ = 0;
  EventQueue events_;
  SessionGuard session_;
  int shownStep_ = -1;
  int shownCheckingPort_ = -1;
};

// Only the watcher's thread and the front end's run meet here.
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
  *ended = !platform::ReadStandardInputLine(&answer);
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  return answer;
}

std::string portName(int port) { return "COM" + std::to_string(port + 1); }

// The output streams only: standard input's lock may be held by nobody else
// (prompts read it without the C library), but flushing every stream would
// wait on it all the same.
void flushOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
}

std::string joined(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list.empty() ? "none" : list;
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
  record_.stepShown(step);
  if (progress_) {
    std::string first;
    for (const std::string& line : stepLines(step)) {
      if (first.empty()) first = line;
    }
    progress_->step(step, first);
  }
  if (step == StepTestSW) progressPercent.store(98.0f, std::memory_order_relaxed);
  out_.endProgress();
  out_.line("");
  out_.lines(stepLines(step));
}

void TerminalFrontEnd::tick() {
  const int step = UpdateStep.load(std::memory_order_relaxed);
  session_.follow(step);
  if (step != shownStep_) showStep(step);
  showPortTroubles();
  if (step == StepLookingForMobile) {
    const int port = portIndex.load(std::memory_order_relaxed);
    if (port != shownCheckingPort_) {
      shownCheckingPort_ = port;
      out_.line(Out::utf8(checkingPortLine(rightToLeft())));
    }
  }
  const int percent = tickProgressPercent(step);
  out_.progress(percent);
  if (progress_) reportProgress(step, percent);
}

void TerminalFrontEnd::reportProgress(int step, int percent) {
  // The phone is worth an event once it has said something.
  const nlohmann::json facts = record_.phoneFacts();
  if (!facts["product_type"].is_null() || !facts["voltage_mv"].is_null()) progress_->phone(facts);
  switch (step) {
    case StepEraseFlash:
      progress_->progress(percent, eraseDone.load(std::memory_order_relaxed), eraseTotal.load(std::memory_order_relaxed));
      break;
    case StepReady:
      // The result screen shows a full bar whatever the outcome; only a success is 100 percent.
      if (!updateSucceeded.load(std::memory_order_acquire)) break;
      [[fallthrough]];
    case StepTransferSW:
    case StepTestSW:
      progress_->progress(percent, transferDone.load(std::memory_order_relaxed),
                          transferTotal.load(std::memory_order_relaxed));
      break;
    default: break;
  }
}

int TerminalFrontEnd::conclude(int status) {
  std::lock_guard lock(concludeMutex_);
  if (concluded_) return concludedStatus_;
  concluded_ = true;
  concludedStatus_ = status;
  if (progress_) {
    const nlohmann::json facts = record_.phoneFacts();
    if (!facts["product_type"].is_null() || !facts["voltage_mv"].is_null()) progress_->phone(facts);
    progress_->end(record_.endEvent(status));
  }
  if (options_.log && logUsable_) {
    std::string error;
    if (!appendRunLogLine(*options_.log, jsonLine(record_.logLine(status)), &error)) {
      std::fprintf(stderr, "UpdateTool: %s\n", error.c_str());
    }
  }
  return status;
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
    tellOnce();
  }
}

void TerminalFrontEnd::tellOnce() {
  // The refusal the window shows as its dialog, and what happens instead.
  out_.line("");
  out_.lines(textLines({6, 7, 8}));
  std::fprintf(stderr, "%s\n", kSignalRefusedNote);
}

void TerminalFrontEnd::onSignal(int signal) {
  const EndingSignalVerdict verdict = judgeEndingSignal(signal);
  switch (verdict) {
    case EndingSignalVerdict::kDeferFirst: events_.postSignal(signal); return;
    case EndingSignalVerdict::kDefer: return;
    case EndingSignalVerdict::kEndNow:
    case EndingSignalVerdict::kEndAfter: endNow(endingStatus(verdict));
  }
}

void TerminalFrontEnd::endNow(int status) {
  // Once the end event and the log line are out, their status is the run's.
  status = conclude(status);
  std::fputc('\n', humanOut_);
  flushOutput();
  // No waiting for a host thread that may be probing a port: the kernel closes
  // the ports and drops the locks, the program-end handlers the rest.
  platform::EndProgramNow(status);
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
    std::fprintf(humanOut_, "1 = %s, 2 = %s: ", agree.c_str(), disagree.c_str());
    std::fflush(humanOut_);
    bool ended = false;
    const std::string answer = lower(readAnswer(&ended));
    if (ended) return false;
    if (answer == "1" || answer == lower(agree)) return true;
    if (answer == "2" || answer == lower(disagree)) return false;
  }
}

Answer TerminalFrontEnd::askContinue(const std::string& question, bool unattended) {
  if (options_.yes || !stdinIsTerminal_) return unattended ? Answer::kYes : Answer::kNo;
  std::fprintf(humanOut_, "%s ", question.c_str());
  std::fflush(humanOut_);
  bool ended = false;
  const std::string answer = lower(readAnswer(&ended));
  if (ended) return Answer::kNoInput;
  return answer.empty() || answer == "1" || answer == lower(Out::text(11)) ? Answer::kYes : Answer::kNo;
}

std::optional<std::string> TerminalFrontEnd::manualStartPort(bool* noInput) {
  *noInput = false;
  if (options_.port) return portName(portIndexFromName(*options_.port));
  // Adapters plugged in since the search count too.
  refreshComPorts();
  const std::vector<std::string> ports = presentPortNames();
  out_.line("  " + joined(ports));
  if (ports.empty()) return std::nullopt;
  for (;;) {
    std::fprintf(humanOut_, "[%s]: ", ports.front().c_str());
    std::fflush(humanOut_);
    bool ended = false;
    const std::string answer = readAnswer(&ended);
    if (ended) {
      *noInput = true;
      return std::nullopt;
    }
    if (answer.empty()) return ports.front();
    const int index = portIndexFromName(answer);
    if (index >= 0 && std::find(ports.begin(), ports.end(), portName(index)) != ports.end()) return portName(index);
  }
}

int TerminalFrontEnd::finish(const FrontEndEvent& notice) {
  if (UpdateStep.load(std::memory_order_relaxed) != shownStep_) tick();
  const int status = runExitStatus(notice.wParam, notice.lParam);
  // The update library opens the port itself: if that is what failed, the device says why.
  if (status != kExitSuccess && options_.port) notePortOpenFailure(portIndexFromName(*options_.port));
  showPortTroubles();
  out_.endProgress();
  if (status == kExitDeviceChanged) {
    if (const auto change = platform::ChangedDevice(portIndex.load(std::memory_order_relaxed))) {
      std::fprintf(stderr, "UpdateTool: %s\n", change->c_str());
    }
  }
  session_.letGo();
  return status;
}

void TerminalFrontEnd::showPortTroubles() {
  const std::vector<std::string> troubles = takeNewPortTroubles();
  if (troubles.empty()) return;
  out_.endProgress();
  for (const std::string& trouble : troubles) out_.line(trouble);
}

std::optional<int> TerminalFrontEnd::takeOwnPort() {
  const int port = portIndexFromName(*options_.port);
  const std::string name = portName(port);
  const std::optional<std::string> path = platform::SerialDevicePath(port);
  if (!path || !platform::SerialDevicePresent(*path)) {
    std::vector<std::string> names;
    for (const platform::SerialTableEntry& entry : platform::RunPorts()) names.push_back(entry.portName);
    if (!path) {
      std::fprintf(stderr, "UpdateTool: --port %s names no port of this machine (its ports: %s; see --list-ports).\n",
                   name.c_str(), joined(names).c_str());
    } else {
      std::fprintf(stderr, "UpdateTool: --port %s names %s, which does not exist: is the cable plugged in?\n",
                   name.c_str(), platform::PrintableText(*path).c_str());
    }
    return kExitUsage;
  }
  platform::PortHolder holder;
  if (holdPortForRun(port, *path, &holder)) return std::nullopt;
  std::fprintf(stderr, "UpdateTool: %s (%s) is in use by %s. Wait until it has ended, or start this run on another port.\n",
               name.c_str(), platform::PrintableText(*path).c_str(), describePortHolder(holder).c_str());
  return kExitPortInUse;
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

FrontEndEvent TerminalFrontEnd::runWorker() {
  std::thread worker(workerThread, &events_);
  const FrontEndEvent notice = waitForNotification();
  worker.join();
  applyHostNotification(notice.wParam, notice.lParam);
  return notice;
}

int TerminalFrontEnd::runCheck() {
  FrontEndEvent notice{};
  if (!initialise(&notice)) return finish(notice);
  beginSearch(options_.port ? portIndexFromName(*options_.port) : -1);
  PhoneCheckResult result;
  constexpr uintptr_t kCheckEnded = 0;  // the notice of the check's own thread
  std::thread worker([&] {
    result = checkPhone();
    events_.postHostNotify(kCheckEnded, 0);
  });
  waitForNotification();
  worker.join();
  out_.endProgress();
  session_.letGo();
  // The refusal in the owner's language, as the update would have shown it.
  if (result.status == kExitSoftwareRefused) composeErrorText(0);
  if (options_.json) {
    printCheckJson(result, stdout);
  } else {
    printCheckText(result, out_);
  }
  return result.status;
}

int TerminalFrontEnd::run() {
  std::string error;
  if (!applyTimingOverrides(&error)) {
    std::fprintf(stderr, "UpdateTool: %s\n", error.c_str());
    return kExitUsage;
  }
  if (options_.log) {
    const std::string refusal = runLogRefusal(*options_.log);
    if (!refusal.empty()) {
      std::fprintf(stderr, "UpdateTool: %s\n", refusal.c_str());
      return kExitUsage;
    }
    logUsable_ = true;
  }
  if (const std::string refusal = portLockRefusal(); !refusal.empty()) {
    std::fprintf(stderr, "UpdateTool: %s\n", refusal.c_str());
    return kExitLockFolder;
  }
  if (options_.port) {
    record_.ownPort(portIndexFromName(*options_.port));
    if (const std::optional<int> refused = takeOwnPort()) return *refused;
  }
  startTrace();
  setProgramPath(ownProgramFile());
  traceStart();
  if (!chooseLanguage(options_.language, &error)) {
    std::fprintf(stderr, "UpdateTool: %s\n", error.c_str());
    return kExitUsage;
  }

  // A check reads the phone only: no agreement is needed for it.
  if (options_.check) return runCheck();

  // R10 initialises first and then asks for the agreement; R05 the other way round.
  FrontEndEvent notice{};
  if (firstStep() == StepInitialisation && !initialise(&notice)) return finish(notice);

  UpdateStep.store(StepLanguage, std::memory_order_relaxed);
  shownStep_ = StepLanguage;
  if (!askAgreement()) return kExitAgreementDeclined;
  if (acceptAgreement() == StepInitialisation && !initialise(&notice)) return finish(notice);
  tick();
  std::string continuePrompt = "[";  // appended: GCC 12 misreads "[" + std::string&& (-Wrestrict)
  continuePrompt.append(Out::text(11)).append("]");
  if (askContinue(continuePrompt, true) != Answer::kYes) return kExitContinueDeclined;

  // --port limits the search to that port: the same probe, checks and refusals.
  beginSearch(options_.port ? portIndexFromName(*options_.port) : -1);
  notice = runWorker();
  if (UpdateStep.load(std::memory_order_relaxed) != StepNoMobileFound || endingSignalDue()) return finish(notice);
  tick();

  // No phone answered: a manual start is made only when asked for.
  if (!options_.manual) {
    const Answer answer = askContinue("[1 = " + Out::text(11) + ", 2 = " + Out::text(12) + "]", false);
    if (answer != Answer::kYes) {
      dlx::ReleaseXbiContainer();
      return answer == Answer::kNoInput ? kExitContinueDeclined : finish(notice);
    }
  }
  offerManualStart();
  tick();
  bool noInput = false;
  const std::optional<std::string> port = manualStartPort(&noInput);
  if (!port) {
    dlx::ReleaseXbiContainer();
    return noInput ? kExitContinueDeclined : finish(notice);
  }
  beginManualStart(&*port);
  return finish(runWorker());
}

int runTerminalFrontEnd(const CliOptions& options) {
  if (options.listPorts) return printPortList(options.json, stdout);
  if (options.info) return printCarriedSoftware(options.json, stdout);
  // Heard before the first thread starts (the front end's own included), to
  // the end of the run; stopped before the front end goes.
  auto watcher = std::make_unique<platform::EndingSignalWatcher>([](int signal) {
    if (TerminalFrontEnd* running = activeFrontEnd.load()) {
      running->onSignal(signal);
      return;
    }
    // Before the run or after it: nothing of the phone's is at stake.
    const EndingSignalVerdict verdict = onEndingSignal();
    flushOutput();
    platform::EndProgramNow(endingStatus(verdict));
  });
  TerminalFrontEnd frontEnd(options);
  activeFrontEnd = &frontEnd;
  const int status = frontEnd.conclude(frontEnd.run());
  watcher.reset();
  activeFrontEnd = nullptr;
  return status;
}
