// Events per second delivered to 32 receivers: those of one shared system,
// against those of 4 systems of 8 receivers each that take their link from
// a generator's system over loopback; in one run, with manual time (each
// round sends a batch of software events and advances the generator past
// the link's delay, which returns once every linked system has delivered
// them). Prints both rates and their ratio; exits 1 below the target.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "egapi.h"
#include "zelt_sim.h"

namespace {

namespace shared = zelt::sim::shared;
using Clock = std::chrono::steady_clock;

constexpr int BATCH = 2000;
constexpr std::uint64_t DELAY = 1000;
constexpr double TARGET = 0.5;

// Every event the receivers of a system have received, from its status.
std::uint64_t received(const std::string &system) {
  const std::string s = shared::status(system);
  const std::regex line(R"(evr\d+ +\S+ +(\d+) events received)");
  std::uint64_t n = 0;
  for (std::sregex_iterator m(s.begin(), s.end(), line), end; m != end; ++m)
    n += std::stoull((*m)[1]);
  return n;
}

// Sends batches of events on `generator` for about a second; events per
// second delivered to the receivers of `receiving`, -1 when some were lost.
double rate(const std::string &generator, const std::vector<std::string> &receiving,
            int receivers) {
  shared::attach(generator);
  volatile ZeltEgRegs *eg = nullptr;
  const int fd = EvgOpen(&eg, zelt::sim::evg_path().c_str());
  EvgEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  std::uint64_t before = 0;
  for (const std::string &s : receiving) before += received(s);
  std::uint64_t sent = 0;
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(1)) {
    for (int i = 0; i < BATCH; ++i) EvgSendSWEvent(eg, 0x7D);
    shared::advance(generator, DELAY + 1);
    sent += BATCH;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EvgClose(fd);
  std::uint64_t after = 0;
  for (const std::string &s : receiving) after += received(s);
  if (after - before != sent * receivers) return -1;
  return static_cast<double>(after - before) / seconds;
}

bool locked(const std::string &system) {
  for (int i = 0; i < 500; ++i) {
    if (shared::status(system).find(", locked") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

int main() {
  const std::string tag = "bench-net-" + std::to_string(getpid());
  std::vector<std::string> started;
  double one = 0, linked = 0;
  try {
    shared::Options o;
    o.manual_time = true;
    o.receivers = 32;
    shared::start(tag + "-one", o);
    started.push_back(tag + "-one");
    one = rate(tag + "-one", {tag + "-one"}, 32);

    o.receivers = 0;
    o.link_serve = "127.0.0.1:0";
    shared::start(tag + "-gen", o);
    started.push_back(tag + "-gen");
    const std::string s = shared::status(tag + "-gen");
    const std::string port = s.substr(s.find("tcp://127.0.0.1:") + 16, 5);
    std::vector<std::string> hosts;
    for (int n = 0; n < 4; ++n) {
      shared::Options h;
      h.receivers = 8;
      h.link_from = "127.0.0.1:" + std::to_string(std::stoi(port));
      h.link_delay = DELAY;
      hosts.push_back(tag + "-host" + std::to_string(n));
      shared::start(hosts.back(), h);
      started.push_back(hosts.back());
    }
    for (const std::string &h : hosts)
      if (!locked(h)) throw std::runtime_error(h + ": the link does not lock");
    linked = rate(tag + "-gen", hosts, 32);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_net: %s\n", e.what());
  }
  for (const std::string &s : started) shared::stop(s);
  if (one <= 0 || linked <= 0) {
    std::fprintf(stderr, "bench_net: %s\n", one < 0 || linked < 0 ? "events lost" : "no run");
    return 1;
  }
  const double ratio = linked / one;
  std::printf(
      "| Benchmark | Events/s delivered | Ratio | Target | |\n|---|---:|---:|---:|:---:|\n");
  std::printf("| SharedEventsTo32Receivers | %.0f | | | |\n", one);
  std::printf("| LinkedEventsTo4x8Receivers | %.0f | %.2f | >= %.1f | %s |\n", linked, ratio,
              TARGET, ratio >= TARGET ? "met" : "MISSED");
  return ratio >= TARGET ? 0 : 1;
}
