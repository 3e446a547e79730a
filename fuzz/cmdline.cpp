// The command line: the input split into words at line feeds, as argv would give them.
#include "cmdline.hpp"

#include "common.hpp"
#include "driver.hpp"

#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = telvo::fuzz::text_of(data, size);
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // argv words cannot hold a NUL byte.
        std::string w = text.substr(start, end - start);
        words.push_back(w.substr(0, w.find('\0')));
        start = end + 1;
    }
    telvo::main::command_values v;
    const telvo::cmdline::command cmd = telvo::main::make_command(v);
    std::ostringstream out, err;
    (void)telvo::cmdline::parse(cmd, words, "telvo-backend", out, err);
    return 0;
}
