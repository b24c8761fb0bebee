// The soak: 200 whole updates in a row of the demo container's small image
// against the simulated phone, in a build without sanitizers:
//
//   build/bench/bench/soak/soak_bench            (UPDATETOOL_SOAK_RUNS=N for fewer)
//
// The two benchmarks mostly wait on the phone; they may run side by side
// (--benchmark_filter=ProgramRuns and =HostSessions in two processes).
//
// ProgramRuns: the real program file in the terminal front end, one process
// per update. Each run must end in success with the phone's flash holding the
// container's image; this process (the phones, the spawning) must hold as many
// descriptors and threads after the last run as after the first, and the
// program's peak resident memory must not climb from run to run.
//
// HostSessions: the host's threads in this process, one session after the
// other as a front end would run them. A leak of the host or the library
// stays in this process, so descriptors and threads must come back to their
// count after the first session and the heap in use must not grow.
//
// Only waits that are pauses for a real phone or its cable, or time-outs a
// healthy simulated phone never reaches, are shortened; the loader's pause
// after each block stays.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/soak/process_usage.h"
#include "host/host_threads.h"
#include "app/timings_from_environment.h"
#include "host/host_timings.h"
#include "host/shared_state.h"
#include "phonesim/simulator.h"
#include "texts/text_lines.h"
#include "xbi_builder.h"

extern char** environ;

namespace {

constexpr const char* kHostWaits =
    "initNotifyDelayMs=0,probeAnswerWaitMs=300,probeOpenFailWaitMs=50,manualPreCheckWaitMs=100,"
    "searchResultWaitMs=50,updatePollMs=20,finalStepWaitMs=0";
// The pause before each step of the new-software test stays at its product
// value: it is what gives the restarted phone its time.
constexpr const char* kLibraryWaits =
    "settleBeforeVoltageMs=100,atAnswerMs=100,bfbOpenSettleMs=20,bfbSpeedSettleMs=20";
// The phone's own pauses (reboot, announcements, restart), shortened alike.
constexpr const char* kPhone =
    R"({"timing": {"customer_reboot_ms": 100, "announce_interval_ms": 50, "restart_after_update_ms": 50}})";

// Runs after which the counts are taken as settled (first allocations of the
// libraries, the allocator's arenas for the threads).
constexpr int kWarmUpRuns = 10;
// The heap may move by a little between runs (buffers sized by timing); a
// leak of one container per run would be 3000 bytes a run.
constexpr long kHeapSlackBytes = 64 * 1024;
constexpr long kPeakRssSlackKb = 1024;

int soakRuns() {
  const char* text = std::getenv("UPDATETOOL_SOAK_RUNS");
  const int runs = text != nullptr ? std::atoi(text) : 200;
  return runs > kWarmUpRuns ? runs : kWarmUpRuns + 1;
}

std::string scratch(const std::string& name) { return "/tmp/soak-bench-" + std::to_string(getpid()) + "-" + name; }

xbitool::DescribedImage containerImage() {
  std::ifstream in(UPDATETOOL_CONTAINER_JSON);
  return xbitool::DescribedHeapImage(nlohmann::json::parse(in));
}

bool flashHolds(const phonesim::Simulator& phone, const xbitool::DescribedImage& image) {
  const phonesim::FlashImage flash = phone.Flash();
  return !image.bytes.empty() && flash.bytes().size() >= image.address + image.bytes.size() &&
         std::equal(image.bytes.begin(), image.bytes.end(), flash.bytes().begin() + image.address);
}

void writeTable(const std::string& path, const std::string& device) {
  std::ofstream(path) << "\\Device\\Serial0 COM1 " << device << "\n";
}

struct ChildEnd {
  int status = -1;  // exit status, -1 for a signal or a failed start
  long peakRssKb = 0;
};

// The program in the terminal, output thrown away, in `directory`.
ChildEnd runProgram(const std::string& directory, const std::string& table) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back("UPDATETOOL_SERIALCOMM=" + table);
  env.push_back(std::string("UPDATETOOL_HOST_TIMINGS=") + kHostWaits);
  env.push_back(std::string("UPDATETOOL_LIBRARY_TIMINGS=") + kLibraryWaits);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{UPDATETOOL_PROGRAM, "--cli", "--accept-agreement", "--yes"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, UPDATETOOL_PROGRAM, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ChildEnd end;
  if (spawned != 0) return end;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return end;
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.peakRssKb = usage.ru_maxrss;
  return end;
}

void setUsageCounters(benchmark::State& state, const std::string& prefix, const ProcessUsage& settled,
                      const ProcessUsage& last) {
  state.counters[prefix + "fds_settled"] = settled.fds;
  state.counters[prefix + "fds_last"] = last.fds;
  state.counters[prefix + "threads_settled"] = settled.threads;
  state.counters[prefix + "threads_last"] = last.threads;
  state.counters[prefix + "rss_kb_settled"] = static_cast<double>(settled.rssKb);
  state.counters[prefix + "rss_kb_last"] = static_cast<double>(last.rssKb);
  state.counters[prefix + "heap_settled"] = static_cast<double>(settled.heapBytes);
  state.counters[prefix + "heap_last"] = static_cast<double>(last.heapBytes);
}

// Descriptors and threads back to their settled counts, the heap within its slack.
std::string growth(const ProcessUsage& settled, const ProcessUsage& last) {
  if (last.fds != settled.fds || last.threads != settled.threads ||
      static_cast<long>(last.heapBytes) - static_cast<long>(settled.heapBytes) > kHeapSlackBytes) {
    return "grew from " + Describe(settled) + " to " + Describe(last);
  }
  return {};
}

void BM_ProgramRuns(benchmark::State& state) {
  const xbitool::DescribedImage image = containerImage();
  const std::string directory = scratch("dir");
  const std::string table = scratch("serialcomm");
  mkdir(directory.c_str(), 0700);
  const int runs = soakRuns();
  for (auto _ : state) {
    ProcessUsage settled;
    ProcessUsage last;
    long settledPeakKb = 0;
    long worstPeakKb = 0;
    std::string failure;
    for (int run = 1; run <= runs && failure.empty(); ++run) {
      std::string error;
      auto phone = phonesim::Simulator::OnPty(kPhone, &error);
      if (!phone) {
        failure = "phonesim: " + error;
        break;
      }
      writeTable(table, phone->slave_path());
      std::ofstream(directory + "/QuorTest.txt").close();  // each run traces, anew
      const ChildEnd end = runProgram(directory, table);
      phone->Stop();
      if (end.status != 0) failure = "run " + std::to_string(run) + " ended with " + std::to_string(end.status);
      else if (!flashHolds(*phone, image)) failure = "run " + std::to_string(run) + ": the flash differs";
      if (!failure.empty()) {
        // Kept for the diagnosis: the program's trace and what the phone saw.
        std::ofstream(directory + "/phone-report.json") << phone->Report().dump(1);
        failure += " (trace and phone report in " + directory + ")";
      }
      phone.reset();
      last = CurrentUsage();
      if (run == kWarmUpRuns) {
        settled = last;
        settledPeakKb = end.peakRssKb;
      }
      if (run % 25 == 0) {
        std::fprintf(stderr, "run %d: %s, program peak RSS %ld KiB\n", run, Describe(last).c_str(), end.peakRssKb);
      }
      if (run > kWarmUpRuns) worstPeakKb = std::max(worstPeakKb, end.peakRssKb);
    }
    if (failure.empty()) failure = growth(settled, last);
    if (failure.empty() && worstPeakKb > settledPeakKb + kPeakRssSlackKb) {
      failure = "the program's peak RSS climbed from " + std::to_string(settledPeakKb) + " to " +
                std::to_string(worstPeakKb) + " KiB";
    }
    setUsageCounters(state, "bench_", settled, last);
    state.counters["program_peak_rss_kb_settled"] = static_cast<double>(settledPeakKb);
    state.counters["program_peak_rss_kb_worst"] = static_cast<double>(worstPeakKb);
    state.counters["runs"] = runs;
    if (!failure.empty()) state.SkipWithError(failure.c_str());
  }
  std::remove(table.c_str());
  if (state.error_occurred()) return;
  std::remove((directory + "/QuorTest.txt").c_str());
  rmdir(directory.c_str());
}
BENCHMARK(BM_ProgramRuns)->Iterations(1)->Unit(benchmark::kSecond);

class Sink : public NotificationSink {
 public:
  void postHostNotify(uintptr_t wParam, intptr_t) override { last = static_cast<int>(wParam); }
  std::atomic<int> last{-1};
};

// One session as the terminal front end runs it; the worker's final
// notification (8: the update succeeded), or the initialisation's when it failed.
int hostSession(const std::string& device, const std::string& table) {
  writeTable(table, device);
  resetSharedState();
  setProgramPath(UPDATETOOL_PROGRAM);
  Sink sink;
  std::thread(initialisationThread, &sink).join();
  if (sink.last.load() != 1) return sink.last.load();
  std::thread(workerThread, &sink).join();
  return sink.last.load();
}

void BM_HostSessions(benchmark::State& state) {
  const xbitool::DescribedImage image = containerImage();
  const std::string table = scratch("serialcomm-host");
  setenv("UPDATETOOL_SERIALCOMM", table.c_str(), 1);
  setenv("UPDATETOOL_HOST_TIMINGS", kHostWaits, 1);
  setenv("UPDATETOOL_LIBRARY_TIMINGS", kLibraryWaits, 1);
  std::string error;
  if (!applyTimingsFromEnvironment(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  setCodePage(1252);
  loadLanguageTable(139);
  const int runs = soakRuns();
  for (auto _ : state) {
    ProcessUsage settled;
    ProcessUsage last;
    std::string failure;
    for (int run = 1; run <= runs && failure.empty(); ++run) {
      auto phone = phonesim::Simulator::OnPty(kPhone, &error);
      if (!phone) {
        failure = "phonesim: " + error;
        break;
      }
      const int notification = hostSession(phone->slave_path(), table);
      phone->Stop();
      if (notification != 8) {
        failure = "session " + std::to_string(run) + " ended with notification " + std::to_string(notification) +
                  " (\"" + errorLine1() + "\"); the phone saw: " +
                  phone->Report().dump();
      }
      else if (!flashHolds(*phone, image)) failure = "session " + std::to_string(run) + ": the flash differs";
      phone.reset();
      last = CurrentUsage();
      if (run == kWarmUpRuns) settled = last;
      if (run % 25 == 0) std::fprintf(stderr, "session %d: %s\n", run, Describe(last).c_str());
    }
    if (failure.empty()) failure = growth(settled, last);
    setUsageCounters(state, "", settled, last);
    state.counters["runs"] = runs;
    if (!failure.empty()) state.SkipWithError(failure.c_str());
  }
  std::remove(table.c_str());
}
BENCHMARK(BM_HostSessions)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
