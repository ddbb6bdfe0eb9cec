// Catalogs searched at the same time by worker threads, their output handed
// on in the order the catalogs are listed, as one thread would write it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace librix {

// Where a task's output goes: standard output or standard error.
enum class TaskStream { kOut, kErrors };

// A task's way to hand on its output. Put blocks while the task is ahead of
// the writer by more than a bounded share of bytes, so that the workers'
// memory stays bounded whatever they find; false once the run has stopped
// (the output failed): the task should end.
class TaskSink {
 public:
  virtual ~TaskSink() = default;
  virtual bool Put(TaskStream stream, std::string_view bytes) = 0;
};

// The processors this process may run on (its affinity mask), at least 1.
unsigned UsableProcessors();

// Runs work(i, worker, sink) for i = 0 .. tasks - 1 on at most `workers`
// threads (taken in order, one task a worker at a time; `worker`, below
// `workers`, tells which thread runs it), and calls deliver(i, stream, bytes)
// on the calling thread with each task's output in the order it was put,
// task after task; then finished(i) once task i has ended and all its output
// was delivered. A false deliver stops the run: no further task starts, the
// running ones see Put fail, and nothing more is delivered or finished.
void RunInOrder(
    size_t tasks, unsigned workers,
    const std::function<void(size_t task, unsigned worker, TaskSink& sink)>& work,
    const std::function<bool(size_t task, TaskStream stream, std::string_view bytes)>& deliver,
    const std::function<void(size_t task)>& finished);

}  // namespace librix
