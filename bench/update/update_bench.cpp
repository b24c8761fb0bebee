// Whole updates against the simulated phone, in a build without sanitizers:
//
//   build/bench/bench/update/update_bench
//
// Transfer: the host's threads update a phone with a 256 KiB software image;
// the transfer phase (the screen's transfer step, from its start to the test
// step) is set against its floor, the loader's mandated 10 ms pause per
// 64-byte block. Counters: transfer_s, floor_s, transfer_over_floor (target
// at most 1.03).
//
// Start-up: the real program file carrying a 4 MiB payload is started in the
// terminal; the time from the process start to the language step (the
// agreement it prints next) less the fixed 750 ms wait. Counter:
// startup_beyond_wait_ms (target at most 300).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/host_threads.h"
#include "host/host_timings.h"
#include "host/shared_state.h"
#include "phonesim/simulator.h"
#include "texts/text_lines.h"
#include "tools/mkpayload/key_set.h"
#include "tools/mkpayload/payload_writer.h"
#include "xbi_builder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// The loader's block size and its pause after each block, from which the transfer's floor is
// computed.
constexpr uint32_t kBlockBytes = 64;
constexpr double kBlockPauseS = 0.010;
// Subtracted from each measured start-up, so the counter holds only what the program spends beyond
// this wait.
constexpr double kFixedStartWaitMs = 750;

// The process id keeps apart the files of benchmark processes running side by side.
std::string scratch(const std::string& name) { return "/tmp/update-bench-" + std::to_string(getpid()) + "-" + name; }

// A program file carrying a container whose image has `imageBytes` bytes.
std::string wrappedProgram(const std::string& program, uint32_t imageBytes, const std::string& name) {
  // The header records are fixed; only the image's length is set below, so both benchmarks build
  // the same container apart from its size.
  nlohmann::json description = nlohmann::json::parse(R"({
    "header": {"records": [
      {"type": 23, "text": "BENCH"}, {"type": 40, "text": "R10"}, {"type": 52, "value": 3},
      {"type": 18, "date": "12/11/26", "time": "12:00:00"}, {"type": 29, "value": "0x60"},
      {"type": 17, "value": 230}]},
    "heap": {"image": {"address": 0}}})");
  description["heap"]["image"]["pattern_length"] = imageBytes;
  const xbitool::BuiltContainer container = xbitool::BuildContainer(description);
  const std::string containerPath = scratch(name + ".xbi");
  std::ofstream(containerPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(container.bytes.data()), static_cast<std::streamsize>(container.bytes.size()));
  mkpayload::KeySet keys;
  std::string error;
  const std::string out = scratch(name);
  // Either failure ends the whole benchmark process with status 1, because nothing can be measured
  // without the wrapped program.
  if (!mkpayload::readKeySet(UPDATETOOL_BENCH_KEY_DIR, keys, error) ||
      !mkpayload::wrapProgram(keys, containerPath, program, out, 1700000000, error)) {
    std::fprintf(stderr, "update_bench: %s\n", error.c_str());
    std::exit(1);
  }
  // The container is only an input to the wrapping; the caller runs and later removes the wrapped
  // program file at `out`.
  std::remove(containerPath.c_str());
  return out;
}

std::string serialTable(const std::string& device) {
  const std::string path = scratch("serialcomm");
  // The path reaches the host through UPDATETOOL_SERIALCOMM: set in this process for the transfer,
  // and put into the child's environment for the start-up.
  std::ofstream(path) << "\\Device\\Serial0 COM1 " << device << "\n";
  return path;
}

class Sink : public NotificationSink {
 public:
  // Called from the host's threads; the atomic lets the polling loop read the latest notification
  // while the worker writes it.
  void postHostNotify(uintptr_t wParam, intptr_t) override { last = static_cast<int>(wParam); }
  std::atomic<int> last{-1};
};

void BM_TransferAgainstItsFloor(benchmark::State& state) {
  const uint32_t imageBytes = 256 * 1024;
  const std::string program = wrappedProgram(UPDATETOOL_PROGRAM, imageBytes, "transfer");
  for (auto _ : state) {
    std::string error;
    // A fresh simulated phone for each iteration, with its default behaviour.
    auto phone = phonesim::Simulator::OnPty("{}", &error);
    if (!phone) {
      state.SkipWithError(error.c_str());
      break;
    }
    const std::string table = serialTable(phone->slave_path());
    setenv("UPDATETOOL_SERIALCOMM", table.c_str(), 1);
    // Cleared before each session so nothing from an earlier iteration carries over, and pointed
    // at the wrapped program just built.
    resetSharedState();
    setProgramPath(program);
    // A default-built HostTimings, so every member not set here takes its default, not a value
    // installed earlier.
    HostTimings fast;
    fast.initNotifyDelayMs = 0;
    fast.finalStepWaitMs = 0;
    fast.updatePollMs = 50;
    setHostTimings(fast);
    setCodePage(1252);
    loadLanguageTable(139);
    Sink sink;
    // The initialisation runs to its end before the worker is started; its own notification is not
    // inspected here.
    std::thread(initialisationThread, &sink).join();
    std::thread worker(workerThread, &sink);
    Clock::time_point transferStart{};
    Clock::time_point transferEnd{};
    // Polls every millisecond until a notification of 3 or more arrives; the phase runs from the
    // first sighting of StepTransferSW to the first of any step at or past StepTestSW, so each end
    // is accurate to about a millisecond plus the sleep's overshoot.
    while (sink.last.load() < 3) {
      const int step = UpdateStep.load();
      // A default time_point means "not yet seen", so each end is recorded once.
      if (step == StepTransferSW && transferStart == Clock::time_point{}) transferStart = Clock::now();
      if (step >= StepTestSW && transferStart != Clock::time_point{} && transferEnd == Clock::time_point{}) {
        transferEnd = Clock::now();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    phone->Stop();
    std::remove(table.c_str());
    // Success needs the final notification 8 and a recorded end of the transfer.
    if (sink.last.load() != 8 || transferEnd == Clock::time_point{}) {
      state.SkipWithError("the update did not succeed");
      break;
    }
    const double seconds = std::chrono::duration<double>(transferEnd - transferStart).count();
    // The integer division comes first: 262144 / 64 = 4096 blocks, times 0.010 s gives 40.96 s.
    const double floor = (imageBytes / kBlockBytes) * kBlockPauseS;
    state.SetIterationTime(seconds);
    state.counters["transfer_s"] = seconds;
    state.counters["floor_s"] = floor;
    // A transfer of 41.37 s against 40.96 s gives about 1.01.
    state.counters["transfer_over_floor"] = seconds / floor;
  }
  // Reached after a break too, so the wrapped program is removed when a run fails as well.
  std::remove(program.c_str());
}
BENCHMARK(BM_TransferAgainstItsFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Process start to the agreement the language step shows, less the fixed wait.
double startupMs(const std::string& program, const std::string& table) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // The child must not hold the read end, and the parent closes the write end after spawning, so
  // the read loop meets end of file once the child has exited.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back("UPDATETOOL_SERIALCOMM=" + table);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string argument = "--cli";
  char* argv[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};
  pid_t pid = -1;
  // The clock starts before the spawn, so creating the process and loading the program with its
  // payload are counted.
  const Clock::time_point start = Clock::now();
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return -1;
  }
  const std::string marker = "License agreements";
  std::string output;
  double ms = -1;
  char buffer[4096];
  ssize_t n = 0;
  // Reads to end of file rather than stopping at the marker, so the child never blocks on a full
  // pipe; because the output accumulates, a marker split across two reads is still found.
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
    output.append(buffer, static_cast<size_t>(n));
    if (ms < 0 && output.find(marker) != std::string::npos) {
      // A marker seen 980 ms after the start gives 230 ms.
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() - kFixedStartWaitMs;
    }
  }
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  // -1 when the spawn failed or the marker never appeared; the caller treats that as a failure.
  return ms;
}

void BM_StartUpWithAFourMiBPayload(benchmark::State& state) {
  const std::string program = wrappedProgram(UPDATETOOL_PROGRAM, 4 * 1024 * 1024, "startup");
  std::string error;
  auto phone = phonesim::Simulator::OnPty("{}", &error);
  // When the simulated phone cannot start, the table points at /dev/null instead and the runs go
  // on.
  const std::string table = serialTable(phone ? phone->slave_path() : "/dev/null");
  double worst = 0;
  for (auto _ : state) {
    const double ms = startupMs(program, table);
    if (ms < 0) {
      state.SkipWithError("the program did not reach the language step");
      break;
    }
    worst = std::max(worst, ms);
    // Each of the five runs reports its own time, and the counter keeps the worst.
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["startup_beyond_wait_ms_worst"] = worst;
  std::remove(table.c_str());
  std::remove(program.c_str());
}
BENCHMARK(BM_StartUpWithAFourMiBPayload)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
