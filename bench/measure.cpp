// Runs a command and prints its wall time in seconds and its peak resident memory in KiB:
//   measure [-oFILE] COMMAND...  ->  "SECONDS KIB"
// The command's standard output goes to FILE (to /dev/null without -o), its standard
// error to /dev/null.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* output = "/dev/null";
  int first = 1;
  if (argc > 1 && std::strncmp(argv[1], "-o", 2) == 0) {
    output = argv[1] + 2;
    first = 2;
  }
  if (argc <= first) return 2;
  const int out_fd = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null_fd = open("/dev/null", O_WRONLY);
  if (out_fd < 0 || null_fd < 0) return 2;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(out_fd, 1);
    dup2(null_fd, 2);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%.4f %ld\n", elapsed.count(), usage.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
