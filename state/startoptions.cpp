#include "state/startoptions.h"

StartOptions& startOptions() {
    static StartOptions options;
    return options;
}

void resetStartOptions() {
    startOptions() = StartOptions{};
}
