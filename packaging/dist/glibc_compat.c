// SPDX-License-Identifier: GPL-2.0-or-later
// GCC 12's static C++ library reads this flag of glibc 2.32 and newer to skip atomic operations in a
// program with one thread. The archives' programs also run on glibc 2.31, which lacks it: here it
// always says "not single-threaded", which is always safe (the atomic operations are simply kept).
char __libc_single_threaded = 0;

// The static C++ library's random_device asks for arc4random (glibc 2.36). Older hosts get the same
// kernel randomness through getrandom (glibc 2.25).
#include <stdint.h>
#include <sys/random.h>

uint32_t arc4random(void) {
    uint32_t value;
    while (getrandom(&value, sizeof value, 0) != (ssize_t)sizeof value) {
    }
    return value;
}
