// SPDX-License-Identifier: GPL-2.0-or-later
// The program allocates nothing once it runs: every allocation made while the generator runs on a
// headless machine (no snapshots) is counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "appgen/interview/interview.h"
#include "appgen/shell/program.h"
#include "tests/support/machine_fixture.h"

namespace {

volatile bool Counting = false;
volatile long Allocations = 0;

void Count() {
    if (Counting) Allocations = Allocations + 1;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns malloc and operator new; it reports every allocation to a hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));

namespace {
void OnMalloc(const volatile void*, size_t) {
    Count();
}
void OnFree(const volatile void*) {}
const int HooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
// The C library's allocator under its internal names; operator new and the library itself come
// through these replacements.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size) {
    Count();
    return __libc_realloc(p, size);
}
namespace {
const int HooksInstalled = 1;
}  // namespace
#endif

namespace {

namespace fs = std::filesystem;

class AllocationTest : public vasktest::MachineTest {};

TEST_F(AllocationTest, WholeRunAllocatesNothingAfterStartUp) {
    ASSERT_NE(HooksInstalled, 0);
    struct Case {
        const char* keys;  // a key script of tests/data/e2e
        const char* fileName;
    };
    const Case cases[] = {
        {"full", "NyxRay.APP"},
        {"essay_abandoned", "Kit.APP"},
        {"general_abandoned", ""},
    };
    const fs::path home = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::string dir = vasktest::MakeTempDir(c.keys);
        Boot(vasktest::ReadFile(std::string(VASK_SOURCE_DIR) + "/tests/data/e2e/" + c.keys + ".keys"));
        appgen::ResetInterview();
        fs::current_path(dir);

        Allocations = 0;
        Counting = true;
        const int status = appgen::RunApplicationGenerator().status;
        Counting = false;

        fs::current_path(home);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Allocations, 0);
        if (*c.fileName) {
            EXPECT_TRUE(fs::exists(dir + "/" + c.fileName));
        } else {
            EXPECT_TRUE(fs::is_empty(dir));
        }
    }
}

}  // namespace
