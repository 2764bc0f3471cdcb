/*
 * Runs child processes with a time limit, builds network namespaces with their own loopback
 * addresses and hosts file, and provides small servers for tests to talk to. Each `ip` step and
 * each command run inside a namespace goes through runProcess, which gathers the output in a
 * temporary file. NetworkNamespace, SiteServer and HangUpListener are made by static functions
 * that return an owning pointer or an error, and their destructors undo the set-up, also when it
 * stops half-way. The servers answer on threads of their own, so what they share with the test is
 * guarded by a mutex or atomic operations.
 */
#include "netns_testing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/white_space.h"

extern char** environ;

namespace pemberlox::testing {
namespace {

namespace fs = std::filesystem;

// `ip netns exec` binds the files of this folder's <name>/ over /etc for the
// command it runs.
constexpr const char* kEtcNetns = "/etc/netns";
// Every `ip` step of making or removing the namespace is quick.
constexpr auto kIpLimit = std::chrono::seconds(10);
// How often a wait for a server looks again.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// A file that can't be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string joined(const std::vector<std::string>& argv) {
  std::string out;
  for (const std::string& a : argv) out += (out.empty() ? "" : " ") + a;
  return out;
}

// Runs an `ip` step; its output is the error when it fails.
Status runIp(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto end = runProcess(argv, {}, kIpLimit);
  if (!end) return fail(end.error());
  // An unset status is how runProcess reports that the limit passed.
  if (!end->status) return fail(joined(argv) + ": no answer in time");
  if (*end->status != 0) return fail(joined(argv) + ": " + std::string(trimSpace(end->output)));
  return {};
}

}  // namespace

// An error means the child could not be started. A child that ran and failed is still a result,
// with a nonzero status, and one that ran out of time is a result without a status but with the
// output it had written.
Result<ProcessEnd> runProcess(const std::vector<std::string>& argv,
                              const std::vector<std::string>& extraEnv,
                              std::chrono::seconds limit) {
  // mkstemp writes the real name over the X's in this very string, so outPath is the file to read
  // and unlink later. With a file instead of a pipe, a child that prints a lot can't block while
  // the parent only polls.
  std::string outPath = (fs::temp_directory_path() / "pemberlox-child-XXXXXX").string();
  const int outFd = mkstemp(outPath.data());
  if (outFd < 0) return fail(Error::fromErrno("temporary file", errno));

  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (std::string& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  // The pointers in cenv are taken only once env is complete, because growing the vector may move
  // its strings.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  // Both descriptors share one file offset, so output and errors land in the order written and
  // don't overwrite each other.
  posix_spawn_file_actions_adddup2(&fa, outFd, 2);
  posix_spawn_file_actions_addclose(&fa, outFd);
  // A group of its own, so a time-out also ends whatever the child started.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  // posix_spawnp returns the error number instead of setting errno, so rc is what goes into the
  // error below.
  const int rc = posix_spawnp(&pid, cargv[0], &fa, &attr, cargv.data(), cenv.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  close(outFd);
  if (rc != 0) {
    unlink(outPath.c_str());
    return fail(Error::fromErrno(argv[0], rc));
  }

  ProcessEnd end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      // Death by a signal is reported the way a shell does it: SIGKILL, 9, gives 137.
      end.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    // Checked after waitpid, so a child that has already ended keeps its status even when the
    // limit has just passed.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      // Collects the killed child so that no zombie stays behind; end.status is left unset on
      // purpose.
      waitpid(pid, &st, 0);
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  end.output = slurp(outPath);
  unlink(outPath.c_str());
  return end;
}

std::string selfPath() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

Result<std::unique_ptr<NetworkNamespace>> NetworkNamespace::make(const std::string& name,
                                                                 const NamespaceLayout& layout) {
  // If this fails, no object exists yet, so a namespace that already had this name is not deleted.
  if (Status s = runIp({"netns", "add", name}); !s) return fail(s.error());
  // From here on the destructor removes whatever was made.
  std::unique_ptr<NetworkNamespace> ns(new NetworkNamespace(name));

  // The loopback device of a new namespace starts down, and nothing could connect until it is up.
  if (Status s = runIp({"-n", name, "link", "set", "lo", "up"}); !s) return fail(s.error());
  for (const std::string& a : layout.addresses) {
    if (Status s = runIp({"-n", name, "addr", "add", a + "/32", "dev", "lo"}); !s) {
      return fail(s.error());
    }
  }

  std::error_code ec;
  if (!fs::exists(kEtcNetns, ec)) {
    if (!fs::create_directory(kEtcNetns, ec)) {
      return fail(std::string("cannot make ") + kEtcNetns + ": " + ec.message());
    }
    // Set only when this call made the folder, so the destructor leaves one that was there before.
    ns->madeEtcNetns_ = true;
  }
  const fs::path dir = fs::path(kEtcNetns) / name;
  if (!fs::create_directory(dir, ec)) {
    // create_directory returns false without an error code when the folder is already there, hence
    // the second wording.
    return fail("cannot make " + dir.string() + ": " + (ec ? ec.message() : "it exists"));
  }
  // This file hides the machine's own /etc/hosts inside the namespace, so localhost has to be
  // listed again.
  std::string hosts = "127.0.0.1 localhost\n";
  for (const auto& [host, address] : layout.hosts)
    hosts.append(address).append(" ").append(host).append("\n");
  {
    std::ofstream out(dir / "hosts", std::ios::binary | std::ios::trunc);
    out << hosts;
    // Flushing here brings out a failed open or a full disk, which the stream's destructor would
    // swallow.
    if (!out.flush()) return fail("cannot write " + (dir / "hosts").string());
  }

  // Some containers let a namespace be made but not entered.
  if (Status s = runIp({"netns", "exec", name, "true"}); !s) return fail(s.error());
  return ns;
}

NetworkNamespace::~NetworkNamespace() {
  (void)runIp({"netns", "del", name_});
  std::error_code ec;
  fs::remove_all(fs::path(kEtcNetns) / name_, ec);
  // Fails, as it should, while another test's namespace still has files there.
  if (madeEtcNetns_) fs::remove(kEtcNetns, ec);
}

Result<ProcessEnd> NetworkNamespace::run(const std::vector<std::string>& argv,
                                         std::chrono::seconds limit) const {
  std::vector<std::string> full = {"ip", "netns", "exec", name_};
  full.insert(full.end(), argv.begin(), argv.end());
  // The marker variable tells the command which namespace it was started in.
  return runProcess(full, {std::string(kNamespaceMarker) + "=" + name_}, limit);
}

void Gate::open() {
  {
    // Changing the flag under the lock keeps a waiter from missing the notification between its
    // check and its sleep.
    std::lock_guard lock(mu_);
    open_ = true;
  }
  cv_.notify_all();
}

// Returns true at once if the gate is already open, and false if it is still closed when the limit
// passes.
bool Gate::wait(std::chrono::seconds limit) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, limit, [this] { return open_; });
}

Result<std::unique_ptr<SiteServer>> SiteServer::start(const std::string& address, int port) {
  std::unique_ptr<SiteServer> s(new SiteServer());
  // One request per connection: a kept-alive connection would hold a worker,
  // and so the server's shutdown, for seconds.
  s->svr_.set_keep_alive_max_count(1);
  // The object stays where it is when the unique_ptr is handed to the caller, so the lambda can
  // keep this pointer.
  SiteServer* self = s.get();
  s->svr_.Get(".*", [self](const httplib::Request& req, httplib::Response& res) {
    Handler h;
    {
      std::lock_guard lock(self->mu_);
      self->requests_.push_back({req.path, req.get_header_value("Host")});
      // The handler is copied under the lock but called outside it, so a slow one holds up neither
      // other requests nor calls to handle() and requests(). The request is recorded first, even
      // if it ends as a 404.
      if (auto it = self->handlers_.find(req.path); it != self->handlers_.end()) h = it->second;
    }
    if (h) {
      h(req, res);
    } else {
      res.status = 404;
    }
  });
  s->serving_ = std::make_unique<ServingThread>(s->svr_, address, port);
  if (!s->serving_->listening()) {
    return fail("cannot listen on " + address + ":" + std::to_string(port));
  }
  return s;
}

SiteServer::~SiteServer() {
  // Serving ends before the mutex, handlers and request list used by the lambda are destroyed.
  serving_.reset();
}

// May be called while the server runs, since handlers are looked up per request; a second call for
// the same path replaces the first.
void SiteServer::handle(const std::string& path, Handler h) {
  std::lock_guard lock(mu_);
  handlers_[path] = std::move(h);
}

void SiteServer::page(const std::string& path, const std::string& html) {
  handle(path, [html](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_content(html, "text/html; charset=utf-8");
  });
}

void SiteServer::redirect(const std::string& path, const std::string& location) {
  handle(path, [location](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(location, 302);
  });
}

// Returns a copy, so the caller can go through it while more requests arrive.
std::vector<SiteRequest> SiteServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::vector<std::string> SiteServer::paths() const {
  std::vector<std::string> out;
  for (const SiteRequest& r : requests()) out.push_back(r.path);
  return out;
}

Result<std::unique_ptr<HangUpListener>> HangUpListener::start(const std::string& address,
                                                              int port) {
  std::unique_ptr<HangUpListener> l(new HangUpListener());
  l->fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (l->fd_ < 0) return fail(Error::fromErrno("socket", errno));
  const int one = 1;
  // Lets bind succeed while old connections on the same port are still in TIME_WAIT.
  setsockopt(l->fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) return fail("bad address " + address);
  if (bind(l->fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l->fd_, 16) != 0) {
    return fail(Error::fromErrno("listen on " + address + ":" + std::to_string(port), errno));
  }
  HangUpListener* self = l.get();
  l->thread_ = std::thread([self] {
    for (;;) {
      const int c = accept(self->fd_, nullptr, nullptr);
      if (c < 0) {
        // Looked at before errno, because the destructor's shutdown also makes accept fail.
        if (self->stopping_) return;
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      // Counted before the close, so a client that has seen the hang-up is already in the count.
      self->connections_.fetch_add(1);
      close(c);
    }
  });
  return l;
}

// The order matters: the flag is set before accept is woken, and the descriptor is closed only
// after the join, so its number can't be reused while the thread still accepts on it. After a
// failed start there may be no thread or no descriptor, hence the checks.
HangUpListener::~HangUpListener() {
  stopping_ = true;
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);  // wakes the blocked accept
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

}  // namespace pemberlox::testing
