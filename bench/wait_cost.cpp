// wait_cost [ROUNDS]: what a wait costs on this system, for the stream's two
// lanes: two threads pass a turn back and forth, ROUNDS times each way,
//   - asleep: each waits on a condition variable, and each pass wakes it;
//   - awake: each looks at the turn and yields until it comes (the stream's
//     awake wait);
// and the median time of one pass, in microseconds. Built for Linux and for
// Windows, it shows what a sleep costs under wine (whose waits go through
// its server) against the same code on Linux.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds a pass takes when player(0) on this thread and player(1) on
// another pass a turn back and forth, rounds times each.
template <class Player>
double perPass(int rounds, Player player) {
  const auto start = Clock::now();
  std::thread other(player, 1);
  player(0);
  other.join();
  const std::chrono::duration<double, std::micro> took = Clock::now() - start;
  return took.count() / (2.0 * rounds);
}

// Microseconds a pass takes when both threads sleep until their turn.
double asleep(int rounds) {
  std::mutex mutex;
  std::condition_variable changed;
  int turn = 0;
  const auto player = [&](int me) {
    for (int r = 0; r < rounds; ++r) {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return turn == me; });
      turn = 1 - me;
      changed.notify_one();
    }
  };
  return perPass(rounds, player);
}

// Microseconds a pass takes when both threads wait awake.
double awake(int rounds) {
  std::atomic<int> turn{0};
  const auto player = [&](int me) {
    for (int r = 0; r < rounds; ++r) {
      while (turn.load() != me) std::this_thread::yield();
      turn.store(1 - me);
    }
  };
  return perPass(rounds, player);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (rounds <= 0) {
    std::fputs("usage: wait_cost [ROUNDS]\n", stderr);
    return 2;
  }
  std::vector<double> slept;
  std::vector<double> woke;
  for (int k = 0; k < 5; ++k) {
    slept.push_back(asleep(rounds));
    woke.push_back(awake(rounds));
  }
  std::printf("  a pass to a sleeping thread %7.1f us\n", median(slept));
  std::printf("  a pass to an awake thread   %7.1f us\n", median(woke));
  return 0;
}
