#pragma once
// A thread starter that starts the first `allowed` threads and then refuses every further one:
// the way std::thread does when the system will not make a thread (a process limit reached),
// with std::system_error, or with some other exception. Counts the threads it started that are
// still running.

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace testsupport {

class RefusingStarter {
 public:
  enum class Refusal { System, Other };

  explicit RefusingStarter(int allowed, Refusal refusal = Refusal::System)
      : allowed_(allowed), refusal_(refusal) {}

  std::thread operator()(std::function<void()> work) const {
    if (state_->started >= allowed_) {
      if (refusal_ == Refusal::Other) throw std::runtime_error("not the system's refusal");
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    ++state_->started;
    ++state_->running;
    return std::thread([state = state_, work = std::move(work)] {
      work();
      --state->running;
    });
  }

  int Started() const { return state_->started; }
  int Running() const { return state_->running.load(); }

 private:
  // Shared, so that the copy a pool keeps and the test's own copy count together.
  struct State {
    int started = 0;
    std::atomic<int> running{0};
  };
  int allowed_;
  Refusal refusal_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testsupport
