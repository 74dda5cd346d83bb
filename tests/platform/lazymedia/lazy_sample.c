/* A library the lazy stub tests open: calls of every shape the stubs must pass on untouched. */
#include <stdarg.h>
#include <stdio.h>

long lazy_weighted(long a, long b, long c, long d, long e, long f, long g, long h)
{
    /* Each argument has its own weight, so swapping two unequal ones changes the sum; 1 to 8 in
       order give 204. */
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}

double lazy_doubles(double a, double b, double c, double d, double e, double f, double g,
                    double h, int scale)
{
    return (a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h) * scale;
}

int lazy_format(char* out, int size, const char* format, ...)
{
    va_list list;
    va_start(list, format);
    /* n is the untruncated length, so it can reach or exceed size. */
    int n = vsnprintf(out, (size_t)size, format, list);
    va_end(list);
    return n;
}

/* Four longs don't fit x86-64 Linux's return registers, so callers pass a hidden result address. */
struct LazyQuad {
    long v[4];
};

struct LazyQuad lazy_quad(long first)
{
    struct LazyQuad q = {{first, first + 1, first + 2, first + 3}};
    return q;
}

int lazy_opened = 0;
/* Runs while the library loads, before dlopen returns. */
__attribute__((constructor)) static void lazy_mark_open(void) { lazy_opened = 1; }

int lazy_was_opened(void) { return lazy_opened; }
