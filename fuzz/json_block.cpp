// The block reader: JSON text, then the strict reading into the block description.
#include "common.hpp"
#include "failure.hpp"
#include "json.hpp"
#include "user_params.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const telvo::json::value v = telvo::json::parse(telvo::fuzz::text_of(data, size));
        const auto r = telvo::user_params::user_params_of_json(v);
        if (!r.is_ok()) return 0;
        // What was read must write back and read again: the written block is accepted.
        const auto again =
            telvo::user_params::user_params_of_json(telvo::user_params::user_params_to_json(r.value()));
        if (!again.is_ok()) std::abort();
    } catch (const telvo::error&) {
    }
    return 0;
}
