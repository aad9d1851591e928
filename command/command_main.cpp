// Entry point of command.com. Only the build exists so far: the command processor itself comes
// with its own piece of work, and until then it says so and fails.
#include <cstdio>

int main() {
    std::fputs("command.com: the command processor is not built yet\n", stderr);
    return 1;
}
