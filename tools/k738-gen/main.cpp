// k738-gen: writes a made-up index of an office file server (CP932, CR LF).
//   k738-gen --lines N --seed S [--out FILE]
// The same N and S always give the same bytes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "Generator.h"
#include "platform/SystemPlatform.h"

namespace {

int Usage() {
    std::fputs("usage: k738-gen --lines N --seed S [--out FILE]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long long lines = -1;
    unsigned long long seed = 0;
    bool haveSeed = false;
    const char* outPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--lines" && i + 1 < argc) {
            char* end = nullptr;
            lines = std::strtoll(argv[++i], &end, 10);
            if (!end || *end || lines < 0) return Usage();
        } else if (arg == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            seed = std::strtoull(argv[++i], &end, 10);
            if (!end || *end) return Usage();
            haveSeed = true;
        } else if (arg == "--out" && i + 1 < argc) {
            outPath = argv[++i];
        } else {
            return Usage();
        }
    }
    if (lines < 0 || !haveSeed) return Usage();

    try {
        auto platform = k738::CreateSystemPlatform();
        std::FILE* out = outPath ? std::fopen(outPath, "wb") : stdout;
        if (!out) {
            std::fprintf(stderr, "k738-gen: %s: cannot create\n", outPath);
            return 2;
        }
        if (!k738::gen::GenerateIndex(*platform, lines, seed, out) || (outPath && std::fclose(out) != 0)) {
            std::fprintf(stderr, "k738-gen: %s: write error\n", outPath ? outPath : "standard output");
            return 2;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "k738-gen: %s\n", e.what());
        return 2;
    }
}
