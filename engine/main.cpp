#include "engine/enginerun.h"

#include <cstdlib>

int main(int argc, char** argv) {
    EngineOptions options;
#ifdef TARVO_ENGINE_DOUBLE
    options.doublePrecision = true;
#endif
    // Tests point the engine at another solver program.
    if (const char* solver = std::getenv("TARVO_NEC2C")) {
        options.nec2cPath = QString::fromLocal8Bit(solver);
    }
    return engineMain(argc, argv, options);
}
