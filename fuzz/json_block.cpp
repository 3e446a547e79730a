// The block reader: JSON text, then the strict reading into the block description.
#include "common.hpp"
#include "failure.hpp"
#include "json.hpp"
#include "user_params.hpp"

#include <cstdlib>
#include <optional>

namespace up = telvo::user_params;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<up::user_params> read;
    try {
        const auto r = up::user_params_of_json(telvo::json::parse(telvo::fuzz::text_of(data, size)));
        if (r.is_ok()) read = r.value();
    } catch (const telvo::error&) {
    }
    if (!read) return 0;
    // What was read must write back and read again, through its text too: a failure
    // here is a finding, not an input error.
    try {
        const std::string written = telvo::json::to_string(up::user_params_to_json(*read));
        if (!up::user_params_of_json(telvo::json::parse(written)).is_ok()) std::abort();
    } catch (const telvo::error&) {
        std::abort();
    }
    return 0;
}
