// copy_blocks IN OUT: a plain copy through the C library's streams in 1 MiB
// blocks, the peer that a benchmark measures pelmora against when both are
// built with the same toolchain (the I/O limit of that build and system).
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: copy_blocks IN OUT\n", stderr);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  std::FILE* out = std::fopen(argv[2], "wb");
  if (in == nullptr || out == nullptr) {
    std::perror("copy_blocks");
    return 1;
  }
  constexpr std::size_t BLOCK = std::size_t{1} << 20;
  const std::unique_ptr<char[]> buffer(new char[BLOCK]);
  for (std::size_t got; (got = std::fread(buffer.get(), 1, BLOCK, in)) > 0;) {
    if (std::fwrite(buffer.get(), 1, got, out) != got) {
      std::perror("copy_blocks");
      return 1;
    }
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (std::fclose(out) != 0 || failed) {
    std::perror("copy_blocks");
    return 1;
  }
  return 0;
}
