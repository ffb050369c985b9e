#include "writeTurn.hpp"

#include <thread>

namespace pelmora {

bool WriteTurn::await(std::size_t number) {
  const auto came = [&] {
    const std::size_t now = turn_.load(std::memory_order_acquire);
    return now == number || now == STOPPED;
  };
  const auto giveUp = std::chrono::steady_clock::now() + AWAKE;
  while (!came() && std::chrono::steady_clock::now() <= giveUp) std::this_thread::yield();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, came);
  return turn_.load(std::memory_order_relaxed) == number;
}

void WriteTurn::pass(std::size_t number, bool goOn) { set(goOn ? number + 1 : STOPPED); }

bool WriteTurn::stopped() const { return turn_.load(std::memory_order_acquire) == STOPPED; }

void WriteTurn::awaitStop() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return turn_.load(std::memory_order_relaxed) == STOPPED; });
}

void WriteTurn::set(std::size_t turn) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    turn_.store(turn, std::memory_order_release);
  }
  changed_.notify_all();
}

}  // namespace pelmora
