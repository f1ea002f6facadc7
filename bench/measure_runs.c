/* Runs programs many times, interleaved, and prints the wall time, the
 * processor time (user and system) and the peak resident size of every
 * run, one line each:
 *
 *     PROGRAM_INDEX WALL_NANOSECONDS CPU_NANOSECONDS MAX_RSS_KIB EXIT_STATUS
 *
 * Usage: measure_runs REPETITIONS INPUT OUTPUT PROGRAM...
 *        measure_runs --once INPUT OUTPUT PROGRAM [ARGUMENT...]
 *
 * The second form runs one program with its arguments once and prints its
 * line (index 0).
 *
 * Each run has INPUT as standard input and OUTPUT (truncated) as standard
 * output, in a new session, so without a controlling terminal wherever the
 * benchmark is started. Round r runs the programs in order when r is even
 * and in reverse order when it is odd, so neither program always follows
 * the other.
 *
 * The runs are started from this small process, not from the script:
 * Linux counts the peak resident size of the image an exec replaces in the
 * new program's peak, so a child forked from Python would carry Python's.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long long timeval_ns(struct timeval t) { return (long long)t.tv_sec * 1000000000LL + t.tv_usec * 1000LL; }

static int run_once(char *const argv[], int input, int output, long long *wall_ns, long long *cpu_ns,
                    long *max_rss_kib) {
  const long long start = now_ns();
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setsid();
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0) _exit(126);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return -1;
  *wall_ns = now_ns() - start;
  *cpu_ns = timeval_ns(usage.ru_utime) + timeval_ns(usage.ru_stime);
  *max_rss_kib = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/* Runs argv with the given input and (truncated) output and prints its
 * line under the index; answers 0, or 1 when it could not be run. */
static int measured(int index, char *const argv[], const char *input_path, const char *output_path) {
  const int input = open(input_path, O_RDONLY | O_CLOEXEC);
  const int output = open(output_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (input < 0 || output < 0) {
    perror("measure_runs: open");
    return 1;
  }
  long long wall_ns = 0;
  long long cpu_ns = 0;
  long max_rss_kib = 0;
  const int status = run_once(argv, input, output, &wall_ns, &cpu_ns, &max_rss_kib);
  close(input);
  close(output);
  if (status < 0) {
    perror("measure_runs: run");
    return 1;
  }
  printf("%d %lld %lld %ld %d\n", index, wall_ns, cpu_ns, max_rss_kib, status);
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: measure_runs REPETITIONS INPUT OUTPUT PROGRAM...\n"
                    "       measure_runs --once INPUT OUTPUT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  if (strcmp(argv[1], "--once") == 0) return measured(0, argv + 4, argv[2], argv[3]);
  const long repetitions = strtol(argv[1], NULL, 10);
  const int programs = argc - 4;
  for (long round = 0; round < repetitions; ++round) {
    for (int i = 0; i < programs; ++i) {
      const int index = round % 2 == 0 ? i : programs - 1 - i;
      char *const argv_of_one[] = {argv[4 + index], NULL};
      if (measured(index, argv_of_one, argv[2], argv[3]) != 0) return 1;
    }
  }
  return 0;
}
