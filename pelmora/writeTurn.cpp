#include "writeTurn.hpp"

#include "awake.hpp"

namespace pelmora {

bool WriteTurn::await(std::size_t number) {
  const auto came = [&] {
    const std::size_t now = turn_.load();  // sequentially consistent with the sleepers' counts
    return now == number || now == STOPPED;
  };
  if (!waitAwake(came)) sleep(turnSleepers_, came);
  return turn_.load(std::memory_order_relaxed) == number;
}

template <class Condition>
void WriteTurn::sleep(std::atomic<int>& sleepers, Condition condition) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Counted before the condition is looked at: a change made after this
  // sees the sleeper and wakes it; one made before is seen here.
  sleepers.fetch_add(1);
  changed_.wait(lock, condition);
  sleepers.fetch_sub(1);
}

void WriteTurn::pass(std::size_t number, bool goOn) { set(goOn ? number + 1 : STOPPED); }

bool WriteTurn::stopped() const { return turn_.load() == STOPPED; }

void WriteTurn::awaitStop() {
  sleep(stopSleepers_, [this] { return stopped(); });
}

void WriteTurn::set(std::size_t turn) {
  turn_.store(turn);
  // Nobody asleep, nobody to wake: most turns pass between two threads that
  // are both awake, and a wake-up costs a system call (under wine a call to
  // its server, too). The thread that waits for the stop sleeps through
  // every other turn.
  if (turnSleepers_.load() == 0 && (turn != STOPPED || stopSleepers_.load() == 0)) return;
  // Taking the mutex waits for a sleeper between its look and its wait.
  { const std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

}  // namespace pelmora
