// The block reader: JSON text, then the strict reading into the block description.
#include "common.hpp"
#include "failure.hpp"
#include "json.hpp"
#include "user_params.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const telvo::json::value v = telvo::json::parse(telvo::fuzz::text_of(data, size));
        (void)telvo::json::to_string(v);
        const auto r = telvo::user_params::user_params_of_json(v);
        // What was read must write back and read again without trouble.
        if (r.is_ok()) (void)telvo::user_params::user_params_of_json(telvo::user_params::user_params_to_json(r.value()));
    } catch (const telvo::error&) {
    }
    return 0;
}
