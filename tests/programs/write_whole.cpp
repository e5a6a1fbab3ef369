// The file writer on its own, as the build tools call it: writes TEXT as
// PATH's whole contents, a symbolic link refused, the named temporaries
// removed by an ending signal. A failure is one line on stderr and exit 1.
#include "whole_file.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    files::removeTemporariesOnEndingSignals();
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_whole PATH TEXT\n");
        return 2;
    }
    const char* text = argv[2];
    std::string why;
    const auto contents = [text](int fd, std::string& failure) {
        return files::writeAll(fd, text, std::strlen(text), failure);
    };
    if (files::writeWholeFile(argv[1], files::Links::REFUSE, contents, why))
        return 0;
    std::fprintf(stderr, "write_whole: cannot write %s: %s\n", argv[1], why.c_str());
    return 1;
}
