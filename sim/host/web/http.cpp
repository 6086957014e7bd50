// The HTTP side of the web view (libzelt-sim-web.so): the page, the JSON
// of the system's state, and a stream of Server-Sent Events that pushes the
// overview, a board's page and the waveform strip's edges a few times a
// second. Only GET is served; nothing it does writes to a board.
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "host/web/assets.h"
#include "host/web/host.h"

namespace zelt::sim::web {

namespace {

constexpr auto PUSH_EVERY = std::chrono::milliseconds(250);
constexpr int MAX_STREAMS = 8;  // pages watching at once; the pool keeps threads for the rest
constexpr std::size_t THREADS = MAX_STREAMS + 4;

class HttpServer : public Server {
 public:
  explicit HttpServer(Source &source) : source_(source) {}
  ~HttpServer() override;
  bool start(const std::string &address, int port, std::string &why);

 private:
  void routes();
  bool push(std::size_t offset, httplib::DataSink &sink, std::uint64_t &cursor,
            const std::string &board);
  bool wait_a_while();

  Source &source_;
  httplib::Server http_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<int> streams_{0};
};

void no_cache(httplib::Response &res) {
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Content-Type-Options", "nosniff");
}

bool send_event(httplib::DataSink &sink, const char *name, const std::string &data) {
  const std::string text = std::string("event: ") + name + "\ndata: " + data + "\n\n";
  return sink.write(text.data(), text.size());
}

bool HttpServer::wait_a_while() {
  std::unique_lock<std::mutex> hold(mutex_);
  return !wake_.wait_for(hold, PUSH_EVERY, [&] { return stopping_; });
}

bool HttpServer::push(std::size_t offset, httplib::DataSink &sink, std::uint64_t &cursor,
                      const std::string &board) {
  if (offset > 0 && !wait_a_while()) return false;
  if (!sink.is_writable()) return false;
  if (!send_event(sink, "status", source_.status())) return false;
  if (!board.empty()) {
    const std::string page = source_.board(board);
    if (!page.empty() && !send_event(sink, "board", page)) return false;
  }
  return send_event(sink, "edges", source_.edges(cursor));
}

void HttpServer::routes() {
  for (std::size_t i = 0; i < ASSET_COUNT; ++i) {
    const Asset &a = ASSETS[i];
    http_.Get(a.path, [&a](const httplib::Request &, httplib::Response &res) {
      no_cache(res);
      res.set_content(reinterpret_cast<const char *>(a.data), a.size, a.type);
    });
  }
  http_.Get("/api/status", [this](const httplib::Request &, httplib::Response &res) {
    no_cache(res);
    res.set_content(source_.status(), "application/json");
  });
  http_.Get(R"(/api/boards/([a-z0-9]+))",
            [this](const httplib::Request &req, httplib::Response &res) {
              no_cache(res);
              const std::string page = source_.board(req.matches[1]);
              if (page.empty()) {
                res.status = 404;
                res.set_content("{\"error\":\"no such board\"}", "application/json");
              } else {
                res.set_content(page, "application/json");
              }
            });
  http_.Get("/api/events", [this](const httplib::Request &req, httplib::Response &res) {
    no_cache(res);
    if (++streams_ > MAX_STREAMS) {
      --streams_;
      res.status = 503;
      res.set_content("too many pages watch this system at once\n", "text/plain");
      return;
    }
    source_.watch(true);
    const std::string board = req.get_param_value("board");
    auto cursor = std::make_shared<std::uint64_t>(Source::FROM_NOW);
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, cursor, board](std::size_t offset, httplib::DataSink &sink) {
          return push(offset, sink, *cursor, board);
        },
        [this](bool) {
          source_.watch(false);
          --streams_;
        });
  });
  // The view only reads: every other method is refused as such.
  const auto read_only = [](const httplib::Request &, httplib::Response &res) {
    res.status = 405;
    res.set_header("Allow", "GET, HEAD");
    res.set_content("the view only reads: GET\n", "text/plain");
  };
  http_.Post(".*", read_only);
  http_.Put(".*", read_only);
  http_.Patch(".*", read_only);
  http_.Delete(".*", read_only);
}

bool HttpServer::start(const std::string &address, int port, std::string &why) {
  http_.new_task_queue = [] { return new httplib::ThreadPool(THREADS); };
  http_.set_keep_alive_max_count(100);
  http_.set_keep_alive_timeout(1);  // an idle connection holds a stop up this long at most
  // The port is this system's alone: no SO_REUSEPORT, which would let a
  // second system listen on it too and get half of the connections.
  http_.set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  routes();
  if (!http_.bind_to_port(address, port)) {
    why = "the web view cannot listen on " + address + ":" + std::to_string(port) + ": " +
          std::strerror(errno);
    return false;
  }
  // The view's threads take no signal: the server's stop signals and the
  // boards' SIGIO go to the server's own thread.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  thread_ = std::thread([this] { http_.listen_after_bind(); });
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return true;
}

HttpServer::~HttpServer() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  http_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace

}  // namespace zelt::sim::web

extern "C" __attribute__((visibility("default"))) zelt::sim::web::Server *zelt_sim_web_serve(
    zelt::sim::web::Source &source, const std::string &address, int port, std::string &why) {
  auto server = std::make_unique<zelt::sim::web::HttpServer>(source);
  if (!server->start(address, port, why)) return nullptr;
  return server.release();
}

static_assert(std::is_same_v<decltype(zelt_sim_web_serve), zelt::sim::web::ServeFn>);
