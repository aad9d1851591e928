// Entry point of dormek.ovl. Only the build exists so far: the menu program itself comes
// with its own piece of work, and until then it says so and fails.
#include <cstdio>

int main() {
    std::fputs("dormek.ovl: the menu program is not built yet\n", stderr);
    return 1;
}
