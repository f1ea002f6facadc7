/* The floor for trund's report outcome: the least a correct program must
 * do to give it. It reads "trund.cfg" (limit, watched file, archive
 * directory; lines end in CR LF), finds the watched file's DOS name on the
 * host through TRUND_DRIVES (unset or empty: C=/), takes its length and
 * writes the report line. It matches names exactly (no case folding) and
 * reads the limit as a plain decimal number: enough for the benchmark's
 * own directory, and nothing more, so that it costs as little as possible.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { config_capacity = 4096, path_capacity = 4096 };

static int fail(const char *why) {
  fprintf(stderr, "floor: %s\n", why);
  return 1;
}

/* Cuts the next line (ended by CR LF, CR or the end) off *text. */
static char *next_line(char **text) {
  char *line = *text;
  char *end = line + strcspn(line, "\r\n");
  if (*end == '\r' && end[1] == '\n') {
    *end = '\0';
    *text = end + 2;
  } else if (*end != '\0') {
    *end = '\0';
    *text = end + 1;
  } else {
    *text = end;
  }
  return line;
}

/* The host directory of a drive letter in TRUND_DRIVES ("X=DIR;..."), or
 * NULL; its length goes to *length. */
static const char *drive_directory(char letter, size_t *length) {
  const char *map = getenv("TRUND_DRIVES");
  if (map == NULL || *map == '\0') map = "C=/";
  while (*map != '\0') {
    const size_t entry = strcspn(map, ";");
    if (entry >= 2 && map[1] == '=' && (map[0] | 0x20) == (letter | 0x20)) {
      *length = entry - 2;
      return map + 2;
    }
    map += entry;
    if (*map == ';') ++map;
  }
  return NULL;
}

/* The host path of a full DOS name "X:\REST" in path. */
static int host_path(const char *dos_name, char *path) {
  if (dos_name[0] == '\0' || dos_name[1] != ':') return 0;
  size_t directory_length = 0;
  const char *directory = drive_directory(dos_name[0], &directory_length);
  const size_t rest_length = strlen(dos_name + 2);
  if (directory == NULL || directory_length + 1 + rest_length >= path_capacity) return 0;
  memcpy(path, directory, directory_length);
  path[directory_length] = '/';
  for (size_t i = 0; i <= rest_length; ++i) {
    const char byte = dos_name[2 + i];
    path[directory_length + 1 + i] = byte == '\\' ? '/' : byte;
  }
  return 1;
}

int main(void) {
  char config[config_capacity];
  const int fd = open("trund.cfg", O_RDONLY);
  if (fd < 0) return fail("cannot open trund.cfg");
  const ssize_t got = read(fd, config, sizeof config - 1);
  close(fd);
  if (got < 0) return fail("cannot read trund.cfg");
  config[got] = '\0';
  config[strcspn(config, "\x1a")] = '\0';

  char *rest = config;
  const char *limit_text = next_line(&rest);
  const char *watched = next_line(&rest);
  char *end = NULL;
  const float limit = strtof(limit_text, &end);
  if (end == limit_text) return fail("no limit");

  char path[path_capacity];
  struct stat status;
  if (!host_path(watched, path) || stat(path, &status) != 0) return fail("watched file not found");
  if ((float)status.st_size > limit) return fail("larger than the limit: not a report outcome");

  char line[128];
  const int length = snprintf(line, sizeof line, "\r\nCheck  %.7g  against  %.7g \r\n",
                              (double)(float)status.st_size, (double)limit);
  if (length < 0 || write(STDOUT_FILENO, line, (size_t)length) != length) return fail("cannot write");
  return 0;
}
