// Test helper: writes the arguments after the first, one per line, to the file named by the first. The
// file appears whole (written aside, then renamed) so a test can wait for it.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string target = argv[1];
    const std::string temporary = target + ".part";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return 1;
    for (int i = 2; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : 1;
}
