/* The least an archiver of chunks must do: read the file in chunks and
 * compress each with libdeflate at the given level, on the given number of
 * threads, keeping nothing. The archiver's time is compared with this.
 *
 *     deflate_floor FILE LEVEL CHUNK_BYTES THREADS
 *
 * Prints the compressed bytes, so that the work cannot be left out. */
#include <libdeflate.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static int source;
static int level;
static size_t chunk_bytes;
static off_t file_size;
static atomic_long next_chunk;
static atomic_ullong compressed;

static void *compress_chunks(void *unused) {
  (void)unused;
  struct libdeflate_compressor *compressor = libdeflate_alloc_compressor(level);
  size_t room = libdeflate_deflate_compress_bound(compressor, chunk_bytes);
  unsigned char *input = malloc(chunk_bytes);
  unsigned char *output = malloc(room);
  if (compressor == NULL || input == NULL || output == NULL) {
    fprintf(stderr, "deflate_floor: no memory\n");
    exit(1);
  }
  for (;;) {
    off_t start = (off_t)atomic_fetch_add(&next_chunk, 1) * (off_t)chunk_bytes;
    if (start >= file_size) break;
    size_t filled = 0;
    while (filled < chunk_bytes) {
      ssize_t got = pread(source, input + filled, chunk_bytes - filled, start + (off_t)filled);
      if (got < 0) {
        perror("deflate_floor: read");
        exit(1);
      }
      if (got == 0) break;
      filled += (size_t)got;
    }
    atomic_fetch_add(&compressed, libdeflate_deflate_compress(compressor, input, filled, output, room));
  }
  libdeflate_free_compressor(compressor);
  free(input);
  free(output);
  return NULL;
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: deflate_floor FILE LEVEL CHUNK_BYTES THREADS\n");
    return 2;
  }
  source = open(argv[1], O_RDONLY);
  struct stat status;
  if (source < 0 || fstat(source, &status) != 0) {
    perror(argv[1]);
    return 1;
  }
  file_size = status.st_size;
  level = atoi(argv[2]);
  chunk_bytes = (size_t)strtoul(argv[3], NULL, 10);
  int threads = atoi(argv[4]);
  if (threads < 1 || threads > 256 || chunk_bytes == 0) return 2;
  pthread_t workers[256];
  for (int i = 1; i < threads; ++i) pthread_create(&workers[i], NULL, compress_chunks, NULL);
  compress_chunks(NULL);
  for (int i = 1; i < threads; ++i) pthread_join(workers[i], NULL);
  printf("%llu\n", (unsigned long long)compressed);
  return 0;
}
