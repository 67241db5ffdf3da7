/* The bare reference walk of the benchmarks: readdir and fstatat of every entry, links
 * never followed, other file systems not entered, on one thread or several sharing a
 * stack of directories still to read. It adds up sizes and stamps so no stat is idle.
 *
 *   zv_barewalk DIR [THREADS]
 *
 * Prints "entries directories bytes seconds".
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* Walks a directory tree from a shared stack: main pushes the root, and each worker pops a
   directory, reads it and pushes the subdirectories it finds. Paths are heap strings that pass
   from the pusher through the stack to the worker, which frees them. The walk ends when the count
   of unfinished directories reaches zero, not when the stack is merely empty. The mutex guards the
   stack, that count and the final totals. */
struct work {
    char *path;
    struct work *next;
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER;
static struct work *stack;
static long outstanding; /* directories pushed and not yet read */
static dev_t device;
static long long entries, directories, bytes, stamps;

static void push(char *path)
{
    struct work *w = malloc(sizeof *w);
    w->path = path;
    pthread_mutex_lock(&lock);
    w->next = stack;
    stack = w;
    ++outstanding;
    pthread_cond_signal(&more);
    pthread_mutex_unlock(&lock);
}

/* An unreadable directory is skipped without a message, though its parent has already counted it.
   The slots of counts are entries, directories, bytes and stamps. */
static void readDirectory(char *path, long long *counts)
{
    DIR *d = opendir(path);
    if (!d)
        return;
    const int fd = dirfd(d);
    const size_t length = strlen(path);
    struct dirent *e;
    while ((e = readdir(d)) != NULL) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        ++counts[0];
        counts[2] += st.st_size;
        counts[3] += st.st_mtime;
        /* A directory on another device still counts as an entry, but not as a directory, and is
           not pushed. */
        if (S_ISDIR(st.st_mode) && st.st_dev == device) {
            ++counts[1];
            const size_t n = strlen(e->d_name);
            /* Two extra bytes hold the slash and the terminator: "/a" and "bc" need 2 + 2 + 2 = 6
               for "/a/bc". */
            char *sub = malloc(length + n + 2);
            memcpy(sub, path, length);
            sub[length] = '/';
            memcpy(sub + length + 1, e->d_name, n + 1);
            push(sub);
        }
    }
    closedir(d);
}

static void *worker(void *unused)
{
    (void)unused;
    /* Counting per thread keeps the lock out of the loop over entries. */
    long long counts[4] = {0, 0, 0, 0};
    for (;;) {
        pthread_mutex_lock(&lock);
        /* An empty stack is not the end while another worker is still reading, since that one may
           push more. */
        while (!stack && outstanding > 0)
            pthread_cond_wait(&more, &lock);
        if (!stack) {
            pthread_mutex_unlock(&lock);
            break;
        }
        struct work *w = stack;
        stack = w->next;
        pthread_mutex_unlock(&lock);
        readDirectory(w->path, counts);
        free(w->path);
        free(w);
        pthread_mutex_lock(&lock);
        /* Lowered only after the subdirectories are pushed, so zero means nothing can follow; the
           broadcast then lets every waiting worker leave. */
        if (--outstanding == 0)
            pthread_cond_broadcast(&more);
        pthread_mutex_unlock(&lock);
    }
    pthread_mutex_lock(&lock);
    entries += counts[0];
    directories += counts[1];
    bytes += counts[2];
    stamps += counts[3];
    pthread_mutex_unlock(&lock);
    return NULL;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s DIR [THREADS]\n", argv[0]);
        return 2;
    }
    const int threads = argc > 2 ? atoi(argv[2]) : 1;
    struct stat root;
    if (lstat(argv[1], &root) != 0 || !S_ISDIR(root.st_mode)) {
        fprintf(stderr, "%s: not a directory\n", argv[1]);
        return 1;
    }
    device = root.st_dev;
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    /* Copied because the worker frees each path it pops. */
    push(strdup(argv[1]));
    if (threads <= 1) {
        worker(NULL);
    } else {
        pthread_t *ids = calloc((size_t)threads, sizeof *ids);
        for (int i = 0; i < threads; ++i)
            pthread_create(&ids[i], NULL, worker, NULL);
        for (int i = 0; i < threads; ++i)
            pthread_join(ids[i], NULL);
        free(ids);
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    printf("%lld %lld %lld %.4f\n", entries, directories, bytes,
        (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9);
    /* Using the sum in the exit status keeps the stamps from being idle. */
    return stamps == -1;
}
