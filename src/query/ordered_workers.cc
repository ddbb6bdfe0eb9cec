#include "query/ordered_workers.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace librix {
namespace {

// The bytes a task may hold before the writer reaches it: with one task a
// worker, workers times this is the most output held at once.
constexpr size_t kHeldBytesPerTask = 256 * 1024;

struct Piece {
  TaskStream stream;
  std::string bytes;
};

struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  struct Task {
    std::deque<Piece> pieces;
    size_t heldBytes = 0;
    bool done = false;
  };
  std::vector<Task> tasks;
  size_t head = 0;  // the task whose output is being delivered
  size_t next = 0;  // the next task a worker takes
  bool stopped = false;
};

class QueuedSink final : public TaskSink {
 public:
  QueuedSink(Shared& shared, size_t task) : shared_(shared), task_(task) {}

  bool Put(TaskStream stream, std::string_view bytes) override {
    std::unique_lock lock(shared_.mutex);
    Shared::Task& t = shared_.tasks[task_];
    // The task being delivered never waits: its bytes go straight on.
    shared_.changed.wait(lock, [&] {
      return shared_.stopped || shared_.head == task_ || t.heldBytes < kHeldBytesPerTask;
    });
    if (shared_.stopped) return false;
    t.pieces.push_back({stream, std::string(bytes)});
    t.heldBytes += bytes.size();
    shared_.changed.notify_all();
    return true;
  }

 private:
  Shared& shared_;
  size_t task_;
};

}  // namespace

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

void RunInOrder(
    size_t tasks, unsigned workers,
    const std::function<void(size_t task, unsigned worker, TaskSink& sink)>& work,
    const std::function<bool(size_t task, TaskStream stream, std::string_view bytes)>& deliver,
    const std::function<void(size_t task)>& finished) {
  Shared shared;
  shared.tasks.resize(tasks);
  const auto worker = [&](unsigned self) {
    for (;;) {
      size_t task = 0;
      {
        std::lock_guard lock(shared.mutex);
        if (shared.stopped || shared.next >= tasks) return;
        task = shared.next++;
      }
      QueuedSink sink(shared, task);
      work(task, self, sink);
      std::lock_guard lock(shared.mutex);
      shared.tasks[task].done = true;
      shared.changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  // As few threads as take the tasks in as many rounds as `workers` would:
  // 20 catalogs on 15 processors take two rounds either way, and 10 threads
  // contend less for the file cache than 15.
  size_t count = std::min<size_t>(std::max(1u, workers), tasks);
  if (count > 0) {
    const size_t rounds = (tasks + count - 1) / count;
    count = (tasks + rounds - 1) / rounds;
  }
  threads.reserve(count);
  for (size_t k = 0; k < count; ++k) threads.emplace_back(worker, static_cast<unsigned>(k));

  std::deque<Piece> taken;
  for (size_t i = 0; i < tasks; ++i) {
    bool done = false;
    bool ok = true;
    while (ok && !done) {
      {
        std::unique_lock lock(shared.mutex);
        Shared::Task& t = shared.tasks[i];
        shared.changed.wait(lock, [&] { return t.done || !t.pieces.empty(); });
        taken.swap(t.pieces);
        t.heldBytes = 0;
        done = t.done && taken.empty();
        // The task may go on putting without waiting (it is the head now).
        shared.changed.notify_all();
      }
      for (Piece& piece : taken) {
        if (ok && !deliver(i, piece.stream, piece.bytes)) ok = false;
      }
      taken.clear();
      if (!ok) break;
      if (done) break;
      // Pieces put after the swap and the task's end are taken by the next round.
    }
    if (!ok) {
      std::lock_guard lock(shared.mutex);
      shared.stopped = true;
      shared.changed.notify_all();
      break;
    }
    finished(i);
    std::lock_guard lock(shared.mutex);
    shared.head = i + 1;
    shared.tasks[i].pieces.clear();
    shared.changed.notify_all();
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace librix
