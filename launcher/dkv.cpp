// Entry point of dkv. Only the build exists so far: the launcher itself comes
// with its own piece of work, and until then it says so and fails.
#include <cstdio>

int main() {
    std::fputs("dkv: the launcher is not built yet\n", stderr);
    return 1;
}
