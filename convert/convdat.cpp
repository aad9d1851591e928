// Entry point of convdat. Only the build exists so far: the converter itself comes
// with its own piece of work, and until then it says so and fails.
#include <cstdio>

int main() {
    std::fputs("convdat: the converter is not built yet\n", stderr);
    return 1;
}
