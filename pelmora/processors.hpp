// How many processors this process may run on (its affinity, which a user
// can narrow with taskset or start /affinity): with one, a second converting
// thread would only take turns with the first. The platform answers it
// (processors_posix.cpp, processors_win32.cpp).
#ifndef PELMORA_PROCESSORS_HPP
#define PELMORA_PROCESSORS_HPP

namespace pelmora {

// At least 1.
unsigned usableProcessors();

}  // namespace pelmora

#endif
